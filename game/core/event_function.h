#pragma once
#include <cstdint>
#include <memory>
#include <type_traits>

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace Base {

// A callable without arguments bound to a target object, or to none for a static
// function. Two functions are the same when both the target and the method are the
// same: that identity is what subscription tables are keyed on.
//   EventFunction::Bind<&Foo::OnStart>(foo)   EventFunction::Static<&Reset>()
// A function bound to a scene object or component is not called once that object has
// been destroyed: a subscription that outlives its target must not touch freed memory.
class EventFunction {
 public:
  EventFunction() = default;

  template <auto Method, class T>
  static EventFunction Bind(T& target) {
    EventFunction f;
    f.target_ = &target;
    f.thunk_ = &MemberThunk<Method, T>;
    if constexpr (std::is_base_of_v<engine::Object, T>) f.alive_ = engine::Ref<T>(&target);
    f.tracked_ = std::is_base_of_v<engine::Object, T>;
    return f;
  }

  template <auto Function>
  static EventFunction Static() {
    EventFunction f;
    f.thunk_ = &StaticThunk<Function>;
    return f;
  }

  // A function identified by an explicit target and thunk, for callers that have
  // neither a member nor a free function (tests, adapters).
  static EventFunction Raw(void* target, void (*thunk)(void*)) {
    EventFunction f;
    f.target_ = target;
    f.thunk_ = thunk;
    return f;
  }

  explicit operator bool() const { return thunk_ != nullptr; }
  bool TargetAlive() const { return !tracked_ || static_cast<bool>(alive_); }

  void operator()() const {
    if (thunk_ && TargetAlive()) thunk_(target_);
  }

  friend bool operator==(const EventFunction& a, const EventFunction& b) {
    return a.target_ == b.target_ && a.thunk_ == b.thunk_;
  }
  std::size_t Hash() const {
    return std::hash<const void*>()(target_) ^ (std::hash<const void*>()(reinterpret_cast<const void*>(thunk_)) << 1);
  }

 private:
  template <auto Method, class T>
  static void MemberThunk(void* target) {
    (static_cast<T*>(target)->*Method)();
  }
  template <auto Function>
  static void StaticThunk(void*) {
    Function();
  }

  void* target_ = nullptr;
  void (*thunk_)(void*) = nullptr;
  engine::Ref<engine::Object> alive_;
  bool tracked_ = false;
};

}  // namespace Base
