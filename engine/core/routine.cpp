/*
 * Runs the coroutines of components step by step. Start moves a routine into a slot and runs its
 * first step at once; a co_await that suspends goes through WaitFor, which files the slot under
 * that kind of wait, and the frame phase methods later walk those lists and resume what is due. A
 * routine that ends or is stopped goes through Finish, which frees its slot and resumes the
 * routines waiting for it. Slot index and generation together identify a routine, so handles and
 * entries left from an earlier one no longer match.
 */
#include "engine/core/routine.h"

#include <algorithm>
#include <string>
#include <typeinfo>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"

namespace engine {
namespace {
// These values must match the literal kinds that await_transform passes in routine.h.
enum Kind { kNextFrame = 0, kSeconds = 1, kEndOfFrame = 2, kFixedStep = 3, kOther = 4 };

std::uint64_t Pack(RoutineHandle h) { return (std::uint64_t(h.slot) << 32) | h.generation; }
RoutineHandle Unpack(std::uint64_t v) { return {std::uint32_t(v >> 32), std::uint32_t(v)}; }

}  // namespace

bool RoutineHandle::IsRunning() const {
  World* w = World::Current();
  return w && w->routines().IsRunning(*this);
}

void Routine::promise_type::unhandled_exception() {
  if (scheduler) scheduler->ReportError(slot, std::current_exception());
}

bool Routine::promise_type::Waiter::await_ready() const noexcept {
  // Waiting on an empty, stale or ended handle continues without suspending, so WaitFor can rely
  // on the other slot being live.
  if (kind == kOther) return !scheduler->IsRunning(other);
  return false;
}
void Routine::promise_type::Waiter::await_suspend(std::coroutine_handle<>) const noexcept {
  scheduler->WaitFor(slot, kind, seconds, other);
}

RoutineScheduler::~RoutineScheduler() {
  // Set before any frame is destroyed: destructors inside a frame may stop other routines, and
  // Finish must then not resume their waiters.
  destroying_ = true;
  for (auto& s : slots_)
    if (s.live && s.h) {
      s.h.destroy();
      s.h = nullptr;
      s.live = false;
    }
}

void RoutineScheduler::Reserve(std::size_t count) {
  slots_.reserve(count);
  free_.reserve(count);
  // The slots are made now, each with room for routines waiting on its routine. They are
  // taken after the ones freed so far, lowest first, as slots made one by one would be.
  if (slots_.size() < count) {
    const auto first = static_cast<std::uint32_t>(slots_.size());
    while (slots_.size() < count) slots_.emplace_back().waiters.reserve(kWaiterRoom);
    std::vector<std::uint32_t> made;
    // Start pops from the back of free_, so with 2 slots and a count of 5 this builds 4, 3, 2 and
    // slot 2 is handed out first.
    for (auto i = static_cast<std::uint32_t>(count); i-- > first;) made.push_back(i);
    free_.insert(free_.begin(), made.begin(), made.end());
  }
  for (auto* list : {&nextFrame_, &seconds_, &endOfFrame_, &fixedStep_, &scratchNext_, &scratchSeconds_, &scratchEnd_,
                     &scratchFixed_})
    list->reserve(count);
  const std::size_t owners = std::max<std::size_t>(count / 2, 8);
  if (ownerLists_.made() < owners) ownerLists_.Make(owners - ownerLists_.made(), kOwnerListRoom);
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  if (!routine.valid()) return {};
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  // The slot owns the frame from here on; emptying h_ keeps the Routine's destructor from
  // destroying it.
  s.h = std::exchange(routine.h_, nullptr);
  s.h.promise().scheduler = this;
  s.h.promise().slot = index;
  s.owner = &owner;
  s.live = true;
  s.executing = false;
  s.stopRequested = false;
  s.waiters.clear();
  ++running_;
  RoutineHandle handle{index, s.generation};

  // Drop entries of routines that ended, so a component that starts many short
  // routines keeps a short list.
  auto& list = owner.routines_;
  if (list.capacity() == 0) list = ownerLists_.Borrow();
  // Thins only when more than half the entries are dead: 32 entries with 15 live are thinned, with
  // 16 live they are not.
  if (list.size() >= 32 && list.size() > 2 * owner.liveRoutines_) {
    std::erase_if(list, [this](std::uint64_t v) { return !IsRunning(Unpack(v)); });
  }
  list.push_back(Pack(handle));
  ++owner.liveRoutines_;

  // The list entry and live count must be in place first, because this step may run to the end and
  // call Finish. The returned handle can therefore already be stale.
  Resume(index);
  return handle;
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
  return h.generation != 0 && h.slot < slots_.size() && slots_[h.slot].live && slots_[h.slot].generation == h.generation &&
         !slots_[h.slot].stopRequested;
}

void RoutineScheduler::Stop(RoutineHandle h) {
  if (!IsRunning(h)) return;
  Slot& s = slots_[h.slot];
  if (s.executing) {
    s.stopRequested = true;  // it is on the call stack; finish when it suspends
    return;
  }
  Finish(h.slot);
}

void RoutineScheduler::StopAllOf(Component& owner) {
  if (owner.routines_.capacity() == 0) return;
  // Moved out before stopping anything: Stop can resume waiters that start new routines on this
  // owner, and their entries must not land in the list being walked.
  auto list = std::move(owner.routines_);
  owner.routines_.clear();
  for (auto v : list) Stop(Unpack(v));
  if (!destroying_) ownerLists_.Return(std::move(list));
}

void RoutineScheduler::Resume(std::uint32_t index) {
  {
    Slot& s = slots_[index];
    s.executing = true;
    auto h = s.h;
    h.resume();
  }
  // slots_ may have grown during the step: look the slot up again.
  Slot& s = slots_[index];
  s.executing = false;
  // A Stop that arrived while the routine was executing takes effect here, once its frame is
  // suspended and can be destroyed.
  if (s.h.done() || s.stopRequested) Finish(index);
}

void RoutineScheduler::Finish(std::uint32_t index) {
  Slot& s = slots_[index];
  if (!s.live) return;
  auto h = s.h;
  s.h = nullptr;
  s.live = false;
  // Makes every handle and wait entry for the ended routine stale. On overflow the count skips 0,
  // which marks an empty handle.
  ++s.generation;
  if (s.generation == 0) s.generation = 1;
  if (s.owner && s.owner->liveRoutines_ > 0) --s.owner->liveRoutines_;
  s.owner = nullptr;
  --running_;
  // Taken out while the slot is still ours; once its index is in free_, code run by destroy() or a
  // resumed waiter may start another routine there.
  auto waiters = std::move(s.waiters);
  s.waiters.clear();
  free_.push_back(index);
  h.destroy();
  if (destroying_) return;
  for (auto w : waiters)
    if (IsRunning(w) && !slots_[w.slot].executing) Resume(w.slot);
  // The list keeps its room in the slot, for whatever routine runs there next (a resumed
  // one may have started there already, and slots_ may have grown meanwhile).
  Slot& again = slots_[index];
  if (again.waiters.empty() && again.waiters.capacity() < waiters.capacity()) {
    waiters.clear();
    again.waiters.swap(waiters);
  }
}

void RoutineScheduler::WaitFor(std::uint32_t slot, int kind, double seconds, RoutineHandle other) {
  Slot& s = slots_[slot];
  // Entries are not removed when a routine is stopped; the generation stored here lets Valid
  // reject them when the list is next walked.
  Entry e{slot, s.generation};
  switch (kind) {
    case kNextFrame:
      s.waitFrame = Time::frameCount;
      nextFrame_.push_back(e);
      break;
    case kSeconds:
      s.waitFrame = Time::frameCount;
      s.until = Time::timeAsDouble + seconds;
      seconds_.push_back(e);
      break;
    case kEndOfFrame:
      endOfFrame_.push_back(e);
      break;
    case kFixedStep:
      fixedStep_.push_back(e);
      break;
    case kOther:
      // No phase method polls this wait; the other routine's Finish resumes it.
      slots_[other.slot].waiters.push_back({slot, s.generation});
      break;
  }
}

// Runs inside unhandled_exception, after which the coroutine reaches its final suspend point, so
// Resume finishes it like a normal end and its waiters continue.
void RoutineScheduler::ReportError(std::uint32_t slot, std::exception_ptr error) {
  std::string where = "routine";
  if (slot < slots_.size() && slots_[slot].owner)
    where += " on " + slots_[slot].owner->gameObject().Path() + " (" + typeid(*slots_[slot].owner).name() + ")";
  UnhandledErrors::Report(where + ": " + DescribeException(error));
}

// Each list is swapped with its scratch buffer, so routines that wait again while the
// list is walked land in the fresh list, and no frame allocates once capacities settle.
void RoutineScheduler::ResumeFixedStep() {
  if (fixedStep_.empty()) return;
  scratchFixed_.clear();
  std::swap(scratchFixed_, fixedStep_);
  for (auto& e : scratchFixed_)
    if (Valid(e)) Resume(e.slot);
}

void RoutineScheduler::ResumeFrame(std::int64_t frame, double time) {
  if (!nextFrame_.empty()) {
    scratchNext_.clear();
    std::swap(scratchNext_, nextFrame_);
    for (auto& e : scratchNext_) {
      if (!Valid(e)) continue;
      // A wait made in frame 10 is kept when this runs for frame 10 and resumes for frame 11, so a
      // routine gets one step per frame from this wait.
      if (slots_[e.slot].waitFrame >= frame) {
        nextFrame_.push_back(e);
        continue;
      }
      Resume(e.slot);
    }
  }
  if (!seconds_.empty()) {
    scratchSeconds_.clear();
    std::swap(scratchSeconds_, seconds_);
    for (auto& e : scratchSeconds_) {
      if (!Valid(e)) continue;
      const Slot& s = slots_[e.slot];
      // Even a wait of 0 seconds lasts until a later frame. The small tolerance absorbs rounding
      // in summed times: with until at 2.0, a time of 1.9999995 is enough.
      if (s.waitFrame >= frame || time + 1e-6 < s.until) {
        seconds_.push_back(e);
        continue;
      }
      Resume(e.slot);
    }
  }
}

void RoutineScheduler::ResumeEndOfFrame() {
  if (endOfFrame_.empty()) return;
  scratchEnd_.clear();
  std::swap(scratchEnd_, endOfFrame_);
  for (auto& e : scratchEnd_)
    if (Valid(e)) Resume(e.slot);
}

}  // namespace engine
