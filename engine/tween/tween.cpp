/*
 * Connects the small Tween handles to the system that owns the tweens. A handle call looks its
 * system up by serial and forwards slot and generation; the system then checks these against the
 * slot before it touches anything, so a stale handle falls through without effect. Settings go to
 * two places: the record holds the ease and flags that the walk reads on its way, and the slot
 * holds the loop count, callback, link and waiting coroutines.
 */
#include "engine/tween/tween.h"

#include <algorithm>

#include "engine/tween/tween_system.h"

namespace engine {

TweenSystem* Tween::System() const { return TweenSystem::FromSerial(system_); }

bool Tween::IsActive() const {
  auto* s = System();
  return s && s->IsActive(slot_, generation_);
}
Tween Tween::SetEase(Ease ease) const {
  if (auto* s = System()) s->SetEase(slot_, generation_, ease);
  return *this;
}
Tween Tween::SetLoops(int loops, LoopType type) const {
  if (auto* s = System()) s->SetLoops(slot_, generation_, loops, type);
  return *this;
}
Tween Tween::SetSnapping(bool snap) const {
  if (auto* s = System()) s->SetSnapping(slot_, generation_, snap);
  return *this;
}
Tween Tween::OnComplete(std::function<void()> callback) const {
  if (auto* s = System()) s->SetOnComplete(slot_, generation_, std::move(callback));
  return *this;
}
Tween Tween::SetLink(Object& owner) const {
  if (auto* s = System()) s->SetLink(slot_, generation_, owner);
  return *this;
}
void Tween::Kill(bool complete) const {
  if (auto* s = System()) s->Kill(slot_, generation_, complete);
}
float Tween::Duration() const {
  auto* s = System();
  return s ? s->Duration(slot_, generation_) : 0.0f;
}

// A missing system counts as ready, so await_suspend, which follows at once on a false answer, can
// use the system without a null check.
bool Tween::Awaiter::await_ready() const noexcept {
  auto* s = TweenSystem::FromSerial(system);
  return !s || !s->IsActive(slot, generation);
}
void Tween::Awaiter::await_suspend(std::coroutine_handle<> h) const {
  TweenSystem::FromSerial(system)->AddAwaiter(slot, generation, h);
}


// The system's side of the handle operations: each checks that the handle is still live.

void TweenSystem::SetEase(std::uint32_t slot, std::uint32_t gen, Ease e) {
  if (Live(slot, gen)) RecordOf(slot)->ease = static_cast<std::uint8_t>(e);
}

void TweenSystem::SetLoops(std::uint32_t slot, std::uint32_t gen, int loops, LoopType type) {
  Slot* s = Live(slot, gen);
  if (!s) return;
  // Any negative count becomes -1, endless, and 0 becomes 1, a single play.
  s->loops = loops < 0 ? -1 : std::max(loops, 1);
  s->loopType = type;
  Record& r = *RecordOf(slot);
  // The flag mirrors loops != 1, so the walk can tell a plain tween from its record alone. It also
  // keeps looping tweens out of the batch path in Advance.
  if (s->loops != 1) r.flags |= kLoops;
  else r.flags &= ~kLoops;
}

void TweenSystem::SetSnapping(std::uint32_t slot, std::uint32_t gen, bool snap) {
  if (!Live(slot, gen)) return;
  Record& r = *RecordOf(slot);
  if (snap) r.flags |= kSnap;
  else r.flags &= ~kSnap;
}

void TweenSystem::SetOnComplete(std::uint32_t slot, std::uint32_t gen, std::function<void()> cb) {
  if (Slot* s = Live(slot, gen)) s->onComplete = std::move(cb);
}

void TweenSystem::SetLink(std::uint32_t slot, std::uint32_t gen, Object& owner) {
  Slot* s = Live(slot, gen);
  if (!s) return;
  s->link = Ref<Object>(&owner);
  // This flag sends the record through StepSpecial, where the link is tested at each step.
  RecordOf(slot)->flags |= kLinked;
}

bool TweenSystem::IsActive(std::uint32_t slot, std::uint32_t gen) { return Live(slot, gen) != nullptr; }

float TweenSystem::Duration(std::uint32_t slot, std::uint32_t gen) {
  Slot* s = Live(slot, gen);
  return s ? s->duration : 0.0f;
}

void TweenSystem::AddAwaiter(std::uint32_t slot, std::uint32_t gen, std::coroutine_handle<> h) {
  if (Slot* s = Live(slot, gen)) {
    // Zero capacity means no list is held yet; one is borrowed when the first coroutine waits.
    if (s->awaiters.capacity() == 0) s->awaiters = BorrowAwaiterList();
    s->awaiters.push_back(h);
  } else {
    // The tween is no longer live, so the coroutine is queued for the next Advance instead of
    // waiting on a slot that would not wake it.
    deferred_.push_back(h);
  }
}

}  // namespace engine
