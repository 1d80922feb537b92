#pragma once
#include <cstddef>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"

// A parameterless multicast action of the player: the root invokes it every frame, so an
// invocation must not touch the heap. Handlers are identified by target and method, so a
// module removes exactly what it added. A handler whose target has been destroyed is
// skipped. Changes made by a handler take effect from the next invocation.
class ModuleAction {
 public:
  class Handler {
   public:
    Handler() = default;
    explicit operator bool() const { return thunk_ != nullptr; }
    void operator()() const {
      if (thunk_ && (!tracked_ || alive_)) thunk_(target_);
    }
    friend bool operator==(const Handler& a, const Handler& b) { return a.target_ == b.target_ && a.thunk_ == b.thunk_; }

   private:
    friend class ModuleAction;
    void* target_ = nullptr;
    void (*thunk_)(void*) = nullptr;
    engine::Ref<engine::Object> alive_;
    bool tracked_ = false;
  };

  // Binds a member function; a virtual one dispatches to the target's override. A result
  // (an asynchronous task that is started and not awaited) is dropped.
  template <auto Method, class T>
  static Handler Bind(T& target) {
    Handler h;
    h.target_ = &target;
    h.thunk_ = [](void* t) { (void)(static_cast<T*>(t)->*Method)(); };
    if constexpr (std::is_base_of_v<engine::Object, T>) {
      h.alive_ = engine::Ref<engine::Object>(static_cast<engine::Object*>(&target));
      h.tracked_ = true;
    }
    return h;
  }

  void Add(const Handler& handler) {
    if (handler) handlers_.push_back(handler);
  }
  // Removes the latest subscription of this handler; false when there was none.
  bool Remove(const Handler& handler) {
    for (std::size_t i = handlers_.size(); i-- > 0;)
      if (handlers_[i] == handler) {
        handlers_.erase(handlers_.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    return false;
  }
  void Clear() { handlers_.clear(); }

  bool HasSubscribers() const { return !handlers_.empty(); }
  std::size_t SubscriberCount() const { return handlers_.size(); }
  bool Contains(const Handler& handler) const {
    for (auto& h : handlers_)
      if (h == handler) return true;
    return false;
  }

  void Invoke() {
    if (handlers_.empty()) return;
    // The list as it stands is copied into a buffer kept between calls, so handlers may
    // subscribe or unsubscribe while it runs; a nested invocation gets its own copy.
    if (invoking_) {
      const std::vector<Handler> copy = handlers_;
      for (const Handler& h : copy) h();
      return;
    }
    invoking_ = true;
    scratch_.assign(handlers_.begin(), handlers_.end());
    struct Reset {
      ModuleAction& a;
      ~Reset() {
        a.scratch_.clear();
        a.invoking_ = false;
      }
    } reset{*this};
    for (const Handler& h : scratch_) h();
  }

 private:
  std::vector<Handler> handlers_;
  std::vector<Handler> scratch_;
  bool invoking_ = false;
};
