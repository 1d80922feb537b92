#pragma once
#include <cstdint>
#include <memory>
#include <type_traits>

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace Base {

// How a modifier's value acts on an attribute. The number is also the default order,
// so flat additions act first, then percentage multipliers, then percentage additions.
enum class AT_AttributeModifierType : std::int32_t { Flat = 100, PercentMult = 200, PercentAdd = 300 };

// Who applied a modifier, compared by identity only: it is never dereferenced. A source
// that is a scene object or component stops matching once that object is destroyed,
// so a later object that happens to reuse its address is not mistaken for it.
class AtModifierSource {
 public:
  AtModifierSource() = default;
  AtModifierSource(std::nullptr_t) {}
  template <class T>
  AtModifierSource(const T* source) : address_(static_cast<const void*>(source)) {
    if constexpr (std::is_base_of_v<engine::Object, T>) {
      if (source) {
        alive_ = engine::Ref<engine::Object>(const_cast<engine::Object*>(static_cast<const engine::Object*>(source)));
        tracked_ = true;
      }
    }
  }
  template <class T>
  AtModifierSource(const engine::Ref<T>& source) : AtModifierSource(source.get()) {}
  template <class T>
    requires std::is_class_v<T>
  AtModifierSource(const T& source) : AtModifierSource(&source) {}

  bool IsNothing() const { return address_ == nullptr; }
  // The same object, still alive; nothing is the same as nothing.
  friend bool operator==(const AtModifierSource& a, const AtModifierSource& b) {
    if (a.address_ != b.address_) return false;
    return a.Alive() && b.Alive();
  }

 private:
  bool Alive() const { return !tracked_ || static_cast<bool>(alive_); }
  const void* address_ = nullptr;
  engine::Ref<engine::Object> alive_;
  bool tracked_ = false;
};

// One modifier of an attribute. Attributes hold modifiers by shared reference: the
// caller keeps the same object to remove it later, and may change its fields (which
// the attribute notices at its next change).
class AtModifier {
 public:
  AtModifier(float value, AT_AttributeModifierType type, std::int32_t order, AtModifierSource source)
      : Order(order), Value(value), Type(type), Source(source) {}
  AtModifier(float value, AT_AttributeModifierType type) : AtModifier(value, type, static_cast<std::int32_t>(type), nullptr) {}
  AtModifier(float value, AT_AttributeModifierType type, std::int32_t order) : AtModifier(value, type, order, nullptr) {}
  AtModifier(float value, AT_AttributeModifierType type, AtModifierSource source)
      : AtModifier(value, type, static_cast<std::int32_t>(type), source) {}

  // Lower acts earlier.
  std::int32_t Order;
  // Added for Flat; a fraction (0.1 for 10 %) for the percentage types.
  float Value;
  AT_AttributeModifierType Type;
  AtModifierSource Source;
};

}  // namespace Base
