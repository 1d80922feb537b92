#pragma once
#include <deque>
#include <functional>

#include "engine/core/routine.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace Base {

// Runs frame-stepped routines strictly one after another, in the order they were
// handed in, on one owning component; plus immediate and delayed starts outside the
// queue. Every routine ends when the owner is disabled or destroyed.
class B_CR_CoroutineQueue {
 public:
  explicit B_CR_CoroutineQueue(engine::Component& aCoroutineOwner);

  void StartLoop();
  void StopLoop();
  void EnqueueAction(engine::Routine aAction);
  void EnqueueWait(float aWaitTime);

  // Stops `coroutine` if given, then starts `enumerator` at once and returns its handle.
  engine::RoutineHandle RunCoroutine(engine::RoutineHandle coroutine, engine::Routine enumerator);
  // After `waitTime` seconds: stops `coroutine` if given, then starts `enumator`.
  void RunCoroutineWithDelay(engine::RoutineHandle coroutine, engine::Routine enumator, float waitTime);
  // After `waitTime` seconds: calls `method` if one is given.
  void RunFunctionWithDelay(std::function<void()> method, float waitTime);

  std::size_t QueuedCount() const { return actions.size(); }
  bool IsLoopRunning() const { return m_InternalCoroutine.IsRunning(); }

 private:
  engine::Routine Loop();
  static engine::Routine Wait(float seconds);
  engine::Routine DelayedStart(engine::RoutineHandle coroutine, engine::Routine routine, float waitTime);
  static engine::Routine DelayedCall(std::function<void()> method, float waitTime);
  engine::Component* Owner() const { return m_Owner.get(); }

  std::deque<engine::Routine> actions;
  engine::RoutineHandle m_InternalCoroutine;
  engine::Ref<engine::Component> m_Owner;
};

}  // namespace Base
