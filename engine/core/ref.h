#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>

#include "engine/core/object.h"

namespace engine {

// A non-owning handle to an Object that turns empty when its target is destroyed:
// `if (ref)` is false from then on, and get() returns nullptr. Keep one wherever a
// reference to a scene object must survive the current call.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : life_(target ? static_cast<const Object*>(target)->life_ : nullptr), ptr_(target) {}
  Ref(T& target) : Ref(&target) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : life_(other.life_), ptr_(other.ptr_) {}

  T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() {
    life_.reset();
    ptr_ = nullptr;
  }

  // Dynamic downcast; empty when the target is not a U (or is gone).
  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  template <class U>
  friend class Ref;
  std::shared_ptr<detail::Life> life_;
  T* ptr_ = nullptr;
};

}  // namespace engine
