#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>

#include "engine/core/enum_names.h"
#include "engine/tween/ease.h"

namespace engine {

class Object;
class TweenSystem;

// Restart plays every cycle forward; Yoyo plays every second cycle backward.
BEELINE_ENUM(LoopType, int, Restart, Yoyo)

// A handle to one tween. Cheap to copy; a handle whose tween has finished, was killed
// or whose World is gone is stale, and every call on it does nothing.
class Tween {
 public:
  Tween() = default;

  // Waiting to start or running.
  bool IsActive() const;
  // The handle ever named a tween (it may have finished since).
  bool valid() const { return generation_ != 0; }

  Tween SetEase(Ease ease) const;
  // `loops` counts whole cycles including the first; -1 repeats until killed.
  Tween SetLoops(int loops, LoopType type = LoopType::Restart) const;
  // Rounds the tweened values to whole numbers (positions, scales, values; not rotations).
  Tween SetSnapping(bool snap = true) const;
  // Called once when the tween reaches its end; not when it is killed or its target dies.
  Tween OnComplete(std::function<void()> callback) const;
  // The tween stops by itself, untouched, once `owner` is destroyed.
  Tween SetLink(Object& owner) const;

  // Stops the tween where it is. With `complete`, it jumps to its end value first and its
  // completion callback runs.
  void Kill(bool complete = false) const;

  float Duration() const;

  // `co_await tween` in a Task resumes once the tween has stopped: at once when it is no
  // longer active; in the tween phase in which it completes; in the tween phase after it
  // was killed or lost its target. A World torn down mid-wait destroys the waiting task.
  struct Awaiter {
    std::uint32_t system, slot, generation;
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() const { return {system_, slot_, generation_}; }

  friend bool operator==(const Tween&, const Tween&) = default;

 private:
  friend class TweenSystem;
  Tween(std::uint32_t system, std::uint32_t slot, std::uint32_t generation)
      : system_(system), slot_(slot), generation_(generation) {}
  TweenSystem* System() const;

  std::uint32_t system_ = 0;
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

}  // namespace engine
