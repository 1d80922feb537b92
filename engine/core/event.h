#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace engine {

// The one delegate of the engine and the game: the handlers of one event (a button's
// click, a follower's arrival, a component's callback field), called in the order they
// were added.
//
// Two ways to subscribe, one to remove each:
//   event.Add(Event<int>::Bind<&Foo::OnValue>(foo));     event.Remove(Event<int>::Bind<&Foo::OnValue>(foo));
//   std::size_t id = event.Add([](int v) { ... });       event.Remove(id);
// A bound handler is identified by its target and method, so removing one built the
// same way removes what was added; one bound to a scene object or component is skipped
// once that object has been destroyed. A callable is identified by the id Add returned.
//
// Invoke calls the handlers that stood when it began, in order: one added meanwhile is
// called from the next time on, one removed meanwhile still runs and what it holds lives
// until it returns. A call allocates nothing once warmed up (the room for a call is
// taken when subscribing); a nested call takes a list of its own.
template <class... Args>
class Event {
 public:
  class Handler {
   public:
    Handler() = default;
    explicit operator bool() const { return thunk_ != nullptr; }
    bool TargetAlive() const { return !tracked_ || static_cast<bool>(alive_); }
    void operator()(Args... args) const {
      if (thunk_ && TargetAlive()) thunk_(target_, args...);
    }
    friend bool operator==(const Handler& a, const Handler& b) {
      return a.target_ == b.target_ && a.thunk_ == b.thunk_ && a.id_ == b.id_;
    }

    template <auto Method, class T>
    static Handler Bind(T& target) {
      Handler h;
      h.target_ = &target;
      // A result (an asynchronous task started and not awaited) is dropped.
      h.thunk_ = [](void* t, Args... args) { (void)(static_cast<T*>(t)->*Method)(args...); };
      if constexpr (std::is_base_of_v<Object, T>) {
        h.alive_ = Ref<Object>(static_cast<Object*>(&target));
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
    friend class Event;
    void* target_ = nullptr;
    void (*thunk_)(void*, Args...) = nullptr;
    Ref<Object> alive_;
    bool tracked_ = false;
    std::size_t id_ = 0;                                   // a callable's, else 0
    std::shared_ptr<std::function<void(Args...)>> held_;  // the callable itself
  };

  template <auto Method, class T>
  static Handler Bind(T& target) {
    return Handler::template Bind<Method>(target);
  }
  static Handler Raw(void* target, void (*function)(void*, Args...)) { return Handler::Raw(target, function); }

  // Subscribing twice means being called twice, and needs two removals.
  void Add(const Handler& handler) {
    if (!handler) return;
    handlers_.push_back(handler);
    if (!invoking_ && scratch_.capacity() < handlers_.size()) scratch_.reserve(handlers_.capacity());
  }
  // Subscribes a callable; returns the id that removes it (0, and nothing added, for an
  // empty one).
  std::size_t Add(std::function<void(Args...)> callable) {
    if (!callable) return 0;
    Handler h;
    h.held_ = std::make_shared<std::function<void(Args...)>>(std::move(callable));
    h.target_ = h.held_.get();
    h.thunk_ = [](void* f, Args... args) { (*static_cast<std::function<void(Args...)>*>(f))(args...); };
    h.id_ = ++nextId_;
    Add(h);
    return h.id_;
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
  // Removes the callable Add returned this id for; false when there is none.
  bool Remove(std::size_t id) {
    if (id == 0) return false;
    for (std::size_t i = 0; i < handlers_.size(); ++i)
      if (handlers_[i].id_ == id) {
        handlers_.erase(handlers_.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    return false;
  }
  void Clear() { handlers_.clear(); }

  // Calls the subscribers in subscription order; does nothing without any.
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
      Event& e;
      ~Reset() {
        e.scratch_.clear();
        e.invoking_ = false;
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
  std::size_t nextId_ = 0;
};

}  // namespace engine
