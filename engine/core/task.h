#pragma once
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/frame_pool.h"

namespace engine {

namespace detail {
struct TaskStateBase {
  bool done = false;
  bool observed = false;  // someone awaited the result or asked for it
  std::exception_ptr error;
  std::vector<std::coroutine_handle<>> continuations;
  TaskStateBase() = default;
  TaskStateBase(const TaskStateBase&) = delete;
  ~TaskStateBase();
  void Complete();
};
template <class T>
struct TaskState : TaskStateBase {
  std::optional<T> value;
};
template <>
struct TaskState<void> : TaskStateBase {};

template <class T>
struct TaskPromise;
}  // namespace detail

// An asynchronous task: a coroutine that starts at once and runs until its first wait
// on something unfinished. Awaiting a finished task continues at once, in the same
// call. A task nobody awaits still runs to its end ("fire and forget"); an exception
// that escapes it and is never observed is reported as an unhandled error.
template <class T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  Task() = default;
  explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

  static Task Completed()
    requires std::is_void_v<T>
  {
    auto s = std::allocate_shared<detail::TaskState<void>>(FramePoolAllocator<detail::TaskState<void>>());
    s->done = true;
    return Task(std::move(s));
  }
  template <class U = T>
    requires(!std::is_void_v<U>)
  static Task FromResult(U value) {
    auto s = std::allocate_shared<detail::TaskState<T>>(FramePoolAllocator<detail::TaskState<T>>());
    s->value.emplace(std::move(value));
    s->done = true;
    return Task(std::move(s));
  }
  static Task FromException(std::exception_ptr error) {
    auto s = std::allocate_shared<detail::TaskState<T>>(FramePoolAllocator<detail::TaskState<T>>());
    s->error = std::move(error);
    s->done = true;
    return Task(std::move(s));
  }

  bool valid() const { return state_ != nullptr; }
  bool IsCompleted() const { return state_ && state_->done; }
  bool IsFaulted() const { return state_ && state_->done && state_->error; }
  // Marks an error as seen without rethrowing it.
  std::exception_ptr TakeError() const {
    if (!state_) return nullptr;
    state_->observed = true;
    return state_->error;
  }
  // The result of a completed task; rethrows its error.
  decltype(auto) Result() const {
    state_->observed = true;
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<T>) return *state_->value;
  }

  struct Awaiter {
    std::shared_ptr<detail::TaskState<T>> state;
    bool await_ready() const noexcept { return !state || state->done; }
    void await_suspend(std::coroutine_handle<> h) { state->continuations.push_back(h); }
    T await_resume() {
      if (!state) {
        if constexpr (std::is_void_v<T>) return;
        else return T{};
      }
      state->observed = true;
      if (state->error) std::rethrow_exception(state->error);
      if constexpr (!std::is_void_v<T>) return std::move(*state->value);
    }
  };
  Awaiter operator co_await() const { return Awaiter{state_}; }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

namespace detail {
struct TaskFinalAwaiter {
  std::shared_ptr<TaskStateBase> state;
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) noexcept {
    auto keep = state;  // the frame (and its promise) goes away now
    h.destroy();
    keep->Complete();
  }
  void await_resume() const noexcept {}
};

template <class T>
struct TaskPromiseBase {
  std::shared_ptr<TaskState<T>> state = std::allocate_shared<TaskState<T>>(FramePoolAllocator<TaskState<T>>());
  static void* operator new(std::size_t size) { return FramePool::Allocate(size); }
  static void operator delete(void* frame, std::size_t size) noexcept { FramePool::Free(frame, size); }
  Task<T> get_return_object() { return Task<T>(state); }
  std::suspend_never initial_suspend() noexcept { return {}; }
  TaskFinalAwaiter final_suspend() noexcept { return TaskFinalAwaiter{state}; }
  void unhandled_exception() { state->error = std::current_exception(); }
};
template <class T>
struct TaskPromise : TaskPromiseBase<T> {
  template <class U>
  void return_value(U&& v) {
    this->state->value.emplace(std::forward<U>(v));
  }
};
template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
  void return_void() {}
};
}  // namespace detail

// Waits `milliseconds` of real time; resumes on the main thread in the task phase of a
// later frame. Zero or less continues at once. Needs a running World.
struct Delay {
  explicit Delay(long long milliseconds) : ms(milliseconds) {}
  long long ms;
  bool await_ready() const noexcept { return ms <= 0; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

// Pending real-time waits of one World; resumed in phase 6.
class DelayQueue {
 public:
  ~DelayQueue();
  void Add(double due, std::coroutine_handle<> h);
  void ResumeDue(double now);
  std::size_t size() const { return waits_.size(); }
  // Room for `count` waits at once.
  void Reserve(std::size_t count) {
    waits_.reserve(count);
    spare_.reserve(count);
  }

 private:
  struct Wait {
    double due;
    std::uint64_t order;
    std::coroutine_handle<> h;
  };
  std::vector<Wait> waits_;
  // The waits due in a frame are gathered here; kept between frames so that a frame in
  // which something is due does not allocate.
  std::vector<Wait> spare_;
  std::uint64_t next_ = 0;
};

}  // namespace engine
