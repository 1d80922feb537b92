#pragma once
#include <cstddef>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace Base {

// A callback field that any number of functions subscribe to, as a component offers
// to its collaborators (`ScoreAdd`, `OverrideStopCombo`).
//   action.Add(Action<int>::Bind<&Foo::OnValue>(foo));  action.Invoke(3);
// Two handlers are the same when both the target and the method are the same, so
// removing a handler built the same way removes what was added. A handler bound to a
// scene object or component is skipped once that object has been destroyed.
template <class... Args>
class Action {
 public:
  class Handler {
   public:
    Handler() = default;
    explicit operator bool() const { return thunk_ != nullptr; }
    bool TargetAlive() const { return !tracked_ || static_cast<bool>(alive_); }
    void operator()(Args... args) const {
      if (thunk_ && TargetAlive()) thunk_(target_, args...);
    }
    friend bool operator==(const Handler& a, const Handler& b) { return a.target_ == b.target_ && a.thunk_ == b.thunk_; }

    template <auto Method, class T>
    static Handler Bind(T& target) {
      Handler h;
      h.target_ = &target;
      // A result (an asynchronous task started and not awaited) is dropped.
      h.thunk_ = [](void* t, Args... args) { (void)(static_cast<T*>(t)->*Method)(args...); };
      if constexpr (std::is_base_of_v<engine::Object, T>) {
        h.alive_ = engine::Ref<engine::Object>(static_cast<engine::Object*>(&target));
        h.tracked_ = true;
      }
      return h;
    }
    // A free or static function: no target.
    template <auto Function>
    static Handler Static() {
      Handler h;
      h.thunk_ = [](void*, Args... args) { (void)Function(args...); };
      return h;
    }
    // A handler identified by an explicit target and function, for callers with neither a
    // member function nor a bound object (tests, adapters). The target is not tracked.
    static Handler Raw(void* target, void (*function)(void*, Args...)) {
      Handler h;
      h.target_ = target;
      h.thunk_ = function;
      return h;
    }

   private:
    void* target_ = nullptr;
    void (*thunk_)(void*, Args...) = nullptr;
    engine::Ref<engine::Object> alive_;
    bool tracked_ = false;
  };

  template <auto Method, class T>
  static Handler Bind(T& target) {
    return Handler::template Bind<Method>(target);
  }
  static Handler Raw(void* target, void (*function)(void*, Args...)) { return Handler::Raw(target, function); }

  // Subscribing twice means being called twice, and needs two removals.
  // The call's buffer gets its room here, when subscribing (at set-up), rather than in
  // the first call (a level's first frame); never while a call walks it.
  void Add(const Handler& handler) {
    if (!handler) return;
    handlers_.push_back(handler);
    if (!invoking_ && scratch_.capacity() < handlers_.size()) scratch_.reserve(handlers_.capacity());
  }
  // Removes the most recent subscription of this handler; false when there was none.
  bool Remove(const Handler& handler) {
    for (std::size_t i = handlers_.size(); i-- > 0;)
      if (handlers_[i] == handler) {
        handlers_.erase(handlers_.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    return false;
  }
  void Clear() { handlers_.clear(); }

  // Calls the subscribers in subscription order; does nothing without any. Changes to
  // the subscriptions made by a handler take effect from the next call. The list is
  // copied into a buffer kept between calls, so a call allocates nothing once warmed up
  // (the player's actions run every frame); a nested call takes a copy of its own.
  void Invoke(Args... args) {
    if (handlers_.empty()) return;
    if (invoking_) {
      const std::vector<Handler> copy = handlers_;
      for (const Handler& h : copy) h(args...);
      return;
    }
    invoking_ = true;
    scratch_.assign(handlers_.begin(), handlers_.end());
    struct Reset {
      Action& a;
      ~Reset() {
        a.scratch_.clear();
        a.invoking_ = false;
      }
    } reset{*this};
    for (const Handler& h : scratch_) h(args...);
  }

  bool HasSubscribers() const { return !handlers_.empty(); }
  std::size_t SubscriberCount() const { return handlers_.size(); }
  bool Contains(const Handler& handler) const {
    for (auto& h : handlers_)
      if (h == handler) return true;
    return false;
  }

 private:
  std::vector<Handler> handlers_;
  std::vector<Handler> scratch_;
  bool invoking_ = false;
};

}  // namespace Base
