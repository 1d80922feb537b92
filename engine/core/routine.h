#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "engine/core/frame_pool.h"
#include "engine/core/list_pool.h"

namespace engine {

class Component;
class RoutineScheduler;

// Names a routine started on a component. Empty (default) or stale handles are
// harmless: stopping them does nothing and IsRunning() is false.
struct RoutineHandle {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;  // 0: empty
  explicit operator bool() const { return generation != 0; }
  bool IsRunning() const;
  friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

// Waits of a routine, in game time and frames.
struct WaitSeconds {
  explicit WaitSeconds(double s) : seconds(s) {}
  double seconds;
};
struct NextFrame {};
struct EndOfFrame {};
struct FixedStep {};

// A frame-stepped routine: a coroutine that a component runs with StartRoutine. It
// runs a step, waits (seconds of game time, one frame, the end of the frame, one
// physics step, or another routine), and so on to its end; it stops when its handle is
// stopped or its component is disabled or destroyed.
class [[nodiscard]] Routine {
 public:
  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    std::uint32_t slot = 0;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    static void* operator new(std::size_t size) { return FramePool::Allocate(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { FramePool::Free(frame, size); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    struct Waiter {
      RoutineScheduler* scheduler;
      std::uint32_t slot;
      int kind;
      double seconds;
      RoutineHandle other;
      bool await_ready() const noexcept;
      void await_suspend(std::coroutine_handle<>) const noexcept;
      void await_resume() const noexcept {}
    };
    Waiter await_transform(WaitSeconds w) { return {scheduler, slot, 1, w.seconds, {}}; }
    Waiter await_transform(NextFrame) { return {scheduler, slot, 0, 0, {}}; }
    Waiter await_transform(EndOfFrame) { return {scheduler, slot, 2, 0, {}}; }
    Waiter await_transform(FixedStep) { return {scheduler, slot, 3, 0, {}}; }
    Waiter await_transform(RoutineHandle h) { return {scheduler, slot, 4, 0, h}; }
  };

  Routine(Routine&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (h_) h_.destroy();
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }
  bool valid() const { return static_cast<bool>(h_); }

 private:
  friend class RoutineScheduler;
  explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
  std::coroutine_handle<promise_type> h_;
};

// Every running routine of one World, and the lists of what each waits for.
class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  RoutineScheduler(const RoutineScheduler&) = delete;
  ~RoutineScheduler();

  RoutineHandle Start(Component& owner, Routine routine);
  void Stop(RoutineHandle handle);
  bool IsRunning(RoutineHandle handle) const;
  void StopAllOf(Component& owner);
  std::size_t runningCount() const { return running_; }
  // Room for `count` routines running or waiting at once, and for the lists of the
  // components that start them, so that starting and waiting allocate nothing.
  void Reserve(std::size_t count);

  // Frame phases.
  void ResumeFixedStep();
  void ResumeFrame(std::int64_t frame, double time);  // next frame and seconds waits
  void ResumeEndOfFrame();

  // Used by the awaiters.
  void WaitFor(std::uint32_t slot, int kind, double seconds, RoutineHandle other);
  void ReportError(std::uint32_t slot, std::exception_ptr error);

 private:
  struct Slot {
    std::coroutine_handle<Routine::promise_type> h;
    Component* owner = nullptr;
    std::uint32_t generation = 1;
    bool live = false;
    bool executing = false;
    bool stopRequested = false;
    std::int64_t waitFrame = 0;
    double until = 0;
    std::vector<RoutineHandle> waiters;  // routines waiting for this one to end
  };
  struct Entry {
    std::uint32_t slot;
    std::uint32_t generation;
  };
  void Resume(std::uint32_t slot);
  void Finish(std::uint32_t slot);
  // A component's list is thinned once it reaches 32 entries (see Start).
  static constexpr std::size_t kOwnerListRoom = 40;
  static constexpr std::size_t kWaiterRoom = 2;
  bool Valid(const Entry& e) const { return e.slot < slots_.size() && slots_[e.slot].generation == e.generation && slots_[e.slot].live; }

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::vector<Entry> nextFrame_, seconds_, endOfFrame_, fixedStep_;
  std::vector<Entry> scratchNext_, scratchSeconds_, scratchEnd_, scratchFixed_;
  // A component's list of its routines is lent from here when it starts its first one and
  // comes back when its routines are stopped together (it is disabled or destroyed).
  ListPool<std::uint64_t> ownerLists_;
  std::size_t running_ = 0;
  bool destroying_ = false;
};

}  // namespace engine
