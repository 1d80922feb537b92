/*
 * Drains a deque of routines through one loop routine, which starts the front one on the owner and
 * waits for it to end before taking the next. Routines may be queued before StartLoop and simply
 * wait for it. The Run functions bypass the queue. The owner is held by Ref and looked up on use,
 * so these calls do nothing once it is gone.
 */
#include "game/core/coroutine_queue.h"

#include <utility>

namespace Base {

B_CR_CoroutineQueue::B_CR_CoroutineQueue(engine::Component& aCoroutineOwner) : m_Owner(&aCoroutineOwner) {}

void B_CR_CoroutineQueue::StartLoop() {
  if (auto* owner = Owner()) m_InternalCoroutine = owner->StartRoutine(Loop());
}

void B_CR_CoroutineQueue::StopLoop() {
  if (auto* owner = Owner()) owner->StopRoutine(m_InternalCoroutine);
  // Routines still queued stay in the deque, so a later StartLoop carries on with them.
  m_InternalCoroutine = {};
}

void B_CR_CoroutineQueue::EnqueueAction(engine::Routine aAction) { actions.push_back(std::move(aAction)); }

// A wait is a queued routine like any other: with A, a wait of 2 and B, the two seconds start only
// when A has ended.
void B_CR_CoroutineQueue::EnqueueWait(float aWaitTime) { actions.push_back(Wait(aWaitTime)); }

engine::RoutineHandle B_CR_CoroutineQueue::RunCoroutine(engine::RoutineHandle coroutine, engine::Routine enumerator) {
  auto* owner = Owner();
  if (!owner) return {};
  if (coroutine) owner->StopRoutine(coroutine);
  return owner->StartRoutine(std::move(enumerator));
}

void B_CR_CoroutineQueue::RunCoroutineWithDelay(engine::RoutineHandle coroutine, engine::Routine enumator, float waitTime) {
  if (auto* owner = Owner()) owner->StartRoutine(DelayedStart(coroutine, std::move(enumator), waitTime));
}

void B_CR_CoroutineQueue::RunFunctionWithDelay(std::function<void()> method, float waitTime) {
  if (auto* owner = Owner()) owner->StartRoutine(DelayedCall(std::move(method), waitTime));
}

engine::Routine B_CR_CoroutineQueue::Loop() {
  for (;;) {
    if (!actions.empty()) {
      // Taken out before it starts, so QueuedCount leaves out the running routine, which may
      // itself enqueue more.
      engine::Routine next = std::move(actions.front());
      actions.pop_front();
      engine::RoutineHandle running = Owner()->StartRoutine(std::move(next));
      co_await running;
    } else {
      // With nothing queued the loop must yield for a frame, or it would spin without giving
      // control back.
      co_await engine::NextFrame{};
    }
  }
}

engine::Routine B_CR_CoroutineQueue::Wait(float seconds) { co_await engine::WaitSeconds(seconds); }

engine::Routine B_CR_CoroutineQueue::DelayedStart(engine::RoutineHandle coroutine, engine::Routine routine, float waitTime) {
  co_await engine::WaitSeconds(waitTime);
  // The owner may have gone during the wait, so it is looked up only now. The old routine also
  // keeps running until this point.
  auto* owner = Owner();
  if (!owner) co_return;
  if (coroutine) owner->StopRoutine(coroutine);
  owner->StartRoutine(std::move(routine));
}

engine::Routine B_CR_CoroutineQueue::DelayedCall(std::function<void()> method, float waitTime) {
  // The callable is a by-value parameter and lives in the coroutine's frame, but whatever it
  // captures by reference must outlast the delay.
  co_await engine::WaitSeconds(waitTime);
  if (method) method();
}

}  // namespace Base
