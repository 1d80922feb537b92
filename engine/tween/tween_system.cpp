/*
 * Runs all tweens of one system from Advance, which first resumes deferred coroutines, then moves
 * pending records into the active array, steps that array while closing gaps, and finally runs the
 * callbacks and waiters of the tweens that stopped. A tween is split between a record, which moves
 * about in the arrays, and a slot, which stays put and stores the record's index. Handles name a
 * slot plus a generation that changes on release. Kills made between or during steps mark the
 * record dead, and a later sweep frees its slot.
 */
#include "engine/tween/tween_system.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/platform/log.h"

namespace engine {

namespace {
std::vector<TweenSystem*>& Systems() {
  static std::vector<TweenSystem*> systems = [] {
    std::vector<TweenSystem*> v;
    v.reserve(8);
    return v;
  }();
  return systems;
}
std::uint32_t g_nextSerial = 1;
// Remembers the last system found, since calls tend to repeat the same serial; the destructor must
// clear it or it would dangle.
TweenSystem* g_lastFound = nullptr;

// Call it only from inside a catch block: the bare throw rethrows the current exception to read
// its message, and with none in flight it would end the program.
void ReportCallbackError(const char* what) {
  try {
    throw;
  } catch (const std::exception& e) {
    UnhandledErrors::Report(std::string(what) + ": " + e.what());
  } catch (...) {
    UnhandledErrors::Report(std::string(what) + ": unknown exception");
  }
}
}  // namespace

// A kind of tween registers the first time one is made, which may be in any frame: the table
// has room for every kind the game has from the first system on.
std::vector<const TweenSystem::Ops*>& TweenSystem::OpsTable() {
  static std::vector<const Ops*> table = [] {
    std::vector<const Ops*> t;
    t.reserve(256);
    return t;
  }();
  return table;
}

// The returned index is the kind's place in the table, so entries must keep their order.
// Registering the same ops twice gives two indices.
std::uint16_t TweenSystem::RegisterOps(const Ops* ops) {
  auto& table = OpsTable();
  if (table.size() >= 0xFFFF) throw std::logic_error("too many kinds of tween");
  table.push_back(ops);
  return static_cast<std::uint16_t>(table.size() - 1);
}

TweenSystem::TweenSystem() : serial_(g_nextSerial++) {
  // Serial 0 is skipped on wraparound, because a default handle uses it to mean no system.
  if (g_nextSerial == 0) g_nextSerial = 1;
  Systems().push_back(this);
  (void)OpsTable();
}

TweenSystem::~TweenSystem() {
  // Set before any coroutine is destroyed, so a destructor in its frame that reaches Advance or
  // KillAll gets an immediate return.
  tearingDown_ = true;
  auto& all = Systems();
  // Once off the list, the system can no longer be found by serial, and handles used while the
  // frames are destroyed do nothing.
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  if (g_lastFound == this) g_lastFound = nullptr;
  // Coroutines still waiting on a tween belong to a World that is going away: destroy
  // them without resuming, as the task delay queue does.
  auto deferred = std::move(deferred_);
  for (auto h : deferred) h.destroy();
  for (std::uint32_t i = 0; i < slotCount_; ++i) {
    Slot& s = SlotAt(i);
    // A free slot had its side data destroyed in ReleaseSlot.
    if (s.state == State::Free) continue;
    auto waiting = std::move(s.awaiters);
    for (auto h : waiting) h.destroy();
    if (s.sideDestroy) s.sideDestroy(s.side);
    s.sideDestroy = nullptr;
  }
}

TweenSystem* TweenSystem::FromSerial(std::uint32_t serial) {
  if (serial == 0) return nullptr;
  if (g_lastFound && g_lastFound->serial_ == serial) return g_lastFound;
  for (TweenSystem* s : Systems())
    if (s->serial_ == serial) return g_lastFound = s;
  return nullptr;
}

void TweenSystem::Reserve(std::size_t count) {
  free_.reserve(count);
  while (slotCount_ < count) {
    // Slots live in fixed chunks, so a Slot reference stays good when more are added. The record
    // arrays give no such promise.
    if ((slotCount_ >> kChunkBits) >= chunks_.size()) chunks_.push_back(std::make_unique<Slot[]>(1u << kChunkBits));
    const auto end = static_cast<std::uint32_t>(std::min<std::size_t>(count, chunks_.size() << kChunkBits));
    // Pushed from high to low, so pop_back hands out the lowest first: growing from 0 to 64 pushes
    // 63 down to 0, and slot 0 goes out first.
    for (std::uint32_t i = end; i-- > slotCount_;) free_.push_back(i);
    slotCount_ = end;
  }
  active_.reserve(count);
  activeSlots_.reserve(count);
  pending_.reserve(count);
  pendingSlots_.reserve(count);
  stopped_.reserve(count);
  const std::size_t awaited = std::max<std::size_t>(count / 4, 8);
  deferred_.reserve(awaited);
  if (awaiterLists_.made() < awaited) awaiterLists_.Make(awaited - awaiterLists_.made(), kAwaiterRoom);
}

TweenSystem::AwaiterList TweenSystem::BorrowAwaiterList() {
  // None left: as many again as there were, and never fewer than 8.
  if (awaiterLists_.empty()) awaiterLists_.Make(std::max<std::size_t>(awaiterLists_.made(), 8), kAwaiterRoom);
  return awaiterLists_.Borrow();
}

std::uint32_t TweenSystem::AcquireSlot() {
  // Grows to 64 slots at first and doubles after that: 64, 128, 256.
  if (free_.empty()) Reserve(std::max<std::size_t>(64, slotCount_ * 2));
  std::uint32_t slot = free_.back();
  free_.pop_back();
  return slot;
}

// Callers take the waiting coroutines out first. Raising the generation is what makes old handles
// stale; 0 is skipped because Tween::valid reads it as a handle that never named a tween.
void TweenSystem::ReleaseSlot(std::uint32_t slot) {
  Slot& s = SlotAt(slot);
  if (s.sideDestroy) s.sideDestroy(s.side);
  s.sideDestroy = nullptr;
  s.onComplete = nullptr;
  awaiterLists_.Return(std::move(s.awaiters));
  s.awaiters = {};
  s.link.reset();
  s.state = State::Free;
  if (++s.generation == 0) s.generation = 1;
  free_.push_back(slot);
}

// pending_ and pendingSlots_ grow together and share indices. The reference holds only until
// pending_ next reallocates.
TweenSystem::Record& TweenSystem::NewPending(std::uint32_t slot) {
  pendingSlots_.push_back(slot);
  Record& r = pending_.emplace_back();
  r.flags = kNeedsStart;
  return r;
}

Tween TweenSystem::Register(Record& r, std::uint32_t slot, float duration) {
  Slot& s = SlotAt(slot);
  s.state = State::Pending;
  s.inPending = true;
  // The index comes from the record's address, so r must be an element of pending_ as it stands
  // now.
  s.index = static_cast<std::uint32_t>(&r - pending_.data());
  s.loops = 1;
  s.loopsDone = 0;
  s.loopType = LoopType::Restart;
  // NaN, infinite and negative durations become 0, and such a tween completes on its first step. A
  // duration of 0.5 stores an inverse of 2.
  s.duration = std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
  r.ease = static_cast<std::uint8_t>(kDefaultEase);
  r.invDuration = s.duration > 0.0f ? 1.0f / s.duration : 0.0f;
  ++live_;
  return Tween(serial_, slot, s.generation);
}

// Completing and Killed slots count as gone, even though they keep their generation until they are
// released.
TweenSystem::Slot* TweenSystem::Live(std::uint32_t slot, std::uint32_t generation) {
  if (slot >= slotCount_) return nullptr;
  Slot& s = SlotAt(slot);
  if (s.generation != generation || (s.state != State::Pending && s.state != State::Running)) return nullptr;
  return &s;
}

TweenSystem::Record* TweenSystem::RecordOf(std::uint32_t slot) {
  Slot& s = SlotAt(slot);
  // Valid only while the index is kept up to date: whatever moves a record must also write its new
  // place into the slot.
  return s.inPending ? &pending_[s.index] : &active_[s.index];
}

void TweenSystem::MergePending(double startClock) {
  if (pending_.empty()) return;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    Record& r = pending_[i];
    const std::uint32_t slot = pendingSlots_[i];
    // Killed before it ever started: the record is dropped here, so its slot must be freed here
    // too.
    if (r.flags & kDead) {
      ReleaseSlot(slot);
      continue;
    }
    Slot& s = SlotAt(slot);
    // Starting from the clock before this step gives a new tween the full dt: with the clock at 10
    // and dt 0.25, it is 0.25 in when first stepped.
    r.start = startClock;
    s.inPending = false;
    s.state = State::Running;
    s.index = static_cast<std::uint32_t>(active_.size());
    active_.push_back(r);
    activeSlots_.push_back(slot);
  }
  pending_.clear();
  pendingSlots_.clear();
}

void TweenSystem::Advance(float dt) {
  // A call from inside a target, callback or resumed coroutine returns at once, so the walk is not
  // entered twice.
  if (advancing_ || tearingDown_) return;
  advancing_ = true;
  // Runs before the merge, so tweens made by the resumed coroutines join this same step.
  ResumeDeferred();
  const double previous = clock_;
  // A negative dt counts as 0, so the clock does not run backward.
  clock_ += std::max(0.0f, dt);
  MergePending(previous);

  const double now = clock_;
  const std::size_t n = active_.size();
  Record* records = active_.data();
  std::uint32_t* slots = activeSlots_.data();
  std::size_t w = 0;
  for (std::size_t i = 0; i < n;) {
    Record& r = records[i];
    // Batches are stepped in place, so they are tried only while no gap has opened (w == i). Flags
    // other than snap and reversed need the single path below, which also takes over when a batch
    // accepts no records.
    if (w == i && !(r.flags & ~(kSnap | kReversed))) {
      const Ops& ops = OpsOf(r);
      if (ops.run) {
        std::size_t done = 0;
        std::size_t taken = 0;
        try {
          taken = ops.run(records + i, n - i, now, r.ops, done);
        } catch (...) {
          // done tells how many records the batch finished before the throw, so i lands on the one
          // that failed.
          ReportCallbackError("tween target");
          // The records before the failed one stay; the failed one stops.
          i += done;
          w = i;
          Finish(records[i], slots[i], false);
          ++i;
          continue;
        }
        if (taken > 0) {
          i += taken;
          w = i;
          continue;
        }
      }
    }
    const std::uint32_t slot = slots[i];
    bool keep = true;
    try {
      bool handled = false;
      if (r.flags & (kNeedsStart | kDead | kLinked)) [[unlikely]]
        keep = StepSpecial(r, slot, handled);
      if (keep && !handled) {
        // Subtracted in double and narrowed afterwards, so a large clock value does not cost
        // precision in the progress.
        const float t = static_cast<float>(now - r.start) * r.invDuration;
        if (t < 1.0f) [[likely]] {
          const float k = EaseValue(static_cast<Ease>(r.ease), (r.flags & kReversed) ? 1.0f - t : t);
          if (!ApplyAt(r, slot, k)) [[unlikely]]
            keep = Finish(r, slot, false);
        } else {
          keep = FinishCycle(r, slot);
        }
      }
    } catch (...) {
      ReportCallbackError("tween target");
      keep = Finish(r, slot, false);
    }
    if (keep) {
      // Closes the gap left by ended tweens. If the middle one of three ends, the third moves to
      // index 1 and its slot is told so; without that, RecordOf would reach the wrong record.
      if (w != i) {
        records[w] = r;
        slots[w] = slot;
        SlotAt(slot).index = static_cast<std::uint32_t>(w);
      }
      ++w;
    }
    ++i;
  }
  active_.resize(w);
  activeSlots_.resize(w);
  // advancing_ is still set here, so a callback that calls KillAll marks records instead of
  // clearing the arrays.
  RunStopped();
  advancing_ = false;
}

bool TweenSystem::StepSpecial(Record& r, std::uint32_t slot, bool& handled) {
  Slot& s = SlotAt(slot);
  // The end of this tween was dealt with when it was marked; only its slot is left to free.
  if (r.flags & kDead) {
    ReleaseSlot(slot);
    return false;
  }
  // Tested before the capture, so a tween whose owner is gone does not read its target.
  if ((r.flags & kLinked) && !s.link) return Finish(r, slot, false);
  if (r.flags & kNeedsStart) {
    r.flags &= ~kNeedsStart;
    if (!OpsOf(r).capture(PayloadOf(r, slot), s.side)) return Finish(r, slot, false);
    if (r.flags & kDead) return true;  // killed from inside the capture
    // With a zero duration the inverse is 0 and progress would stay at 0, so it finishes now.
    // handled keeps the walk from stepping it again.
    if (s.duration <= 0.0f) {
      handled = true;
      return FinishCycle(r, slot);
    }
  }
  return true;
}

bool TweenSystem::EndsAtStart(const Record& r, const Slot& s) {
  // Two yoyo loops play forward then back and end at the start value; three end at the far value.
  // An endless tween has no last cycle and gives false.
  return (r.flags & kLoops) && s.loopType == LoopType::Yoyo && s.loops > 0 && s.loops % 2 == 0;
}

// The record reached the end of its cycle: loop on, or end with the final value.
bool TweenSystem::FinishCycle(Record& r, std::uint32_t slot) {
  Slot& s = SlotAt(slot);
  if (r.flags & kLoops) {
    const bool endless = s.loops < 0;
    const double elapsed = clock_ - r.start;
    // At least one: the walk's float test may reach the end a hair before the double one.
    const double cycles = s.duration > 0.0f ? std::max(1.0, std::floor(elapsed / s.duration)) : 0.0;
    // Goes on only if a cycle remains to be entered. With 3 loops and 1 done, 1 + 1 + 1 <= 3
    // starts the third; at its end 2 + 1 + 1 exceeds 3 and the tween completes. A zero duration
    // gives 0 cycles, so even an endless tween ends instead of looping in no time.
    if (cycles >= 1.0 && (endless || s.loopsDone + 1 + cycles <= s.loops)) {
      if (!endless) s.loopsDone += static_cast<std::int32_t>(cycles);
      // Moves the start by whole cycles and keeps the overrun. With a duration of 0.5 and 1.2
      // elapsed, 2 cycles pass and 0.2 remains, so t is 0.4.
      r.start += cycles * s.duration;
      // An even number of passed cycles leaves the direction as it was; an odd number flips it.
      if (s.loopType == LoopType::Yoyo && std::fmod(cycles, 2.0) == 1.0) r.flags ^= kReversed;
      const float t = static_cast<float>(clock_ - r.start) * r.invDuration;
      const float k = EaseValue(static_cast<Ease>(r.ease), (r.flags & kReversed) ? 1.0f - t : t);
      if (!ApplyAt(r, slot, k)) return Finish(r, slot, false);
      return true;
    }
  }
  if (!ApplyAt(r, slot, EndsAtStart(r, s) ? 0.0f : 1.0f)) return Finish(r, slot, false);
  return Finish(r, slot, true);
}

// A tween killed from inside its own target call keeps its record until the next sweep.
bool TweenSystem::Finish(Record& r, std::uint32_t slot, bool completed) {
  // Already stopped elsewhere; stopping it again would lower live_ twice.
  if (r.flags & kDead) return true;
  Stop(r, slot, completed);
  return false;
}

// Only notes the end. The slot stays taken until RunStopped, so callbacks run after the arrays are
// settled and no new tween reuses the slot in between.
void TweenSystem::Stop(Record& r, std::uint32_t slot, bool completed) {
  Slot& s = SlotAt(slot);
  s.state = completed ? State::Completing : State::Killed;
  r.flags |= kDead;
  --live_;
  stopped_.push_back({slot, completed});
}

void TweenSystem::RunStopped() {
  // Callbacks may create, kill or complete tweens; they see the stopped tweens as gone.
  for (std::size_t i = 0; i < stopped_.size(); ++i) {
    // Copied, and walked by index, because a callback may lead to Reserve, which can reallocate
    // stopped_.
    const Stopped st = stopped_[i];
    Slot& s = SlotAt(st.slot);
    std::function<void()> callback;
    if (st.completed) callback = std::move(s.onComplete);
    AwaiterList waiting;
    if (!s.awaiters.empty()) waiting.swap(s.awaiters);
    // Freed before anything runs: the callback sees its own handle as stale and may reuse the
    // slot. For a tween that did not complete, this also drops the callback uncalled.
    ReleaseSlot(st.slot);
    if (callback) {
      try {
        callback();
      } catch (...) {
        ReportCallbackError("tween completion callback");
      }
    }
    for (auto h : waiting) h.resume();
    awaiterLists_.Return(std::move(waiting));
  }
  stopped_.clear();
}

void TweenSystem::ResumeDeferred() {
  if (deferred_.empty()) return;
  // Moved out first, so coroutines deferred during the loop wait for the next Advance instead of
  // growing the list being read.
  auto waiting = std::move(deferred_);
  deferred_.clear();
  for (auto h : waiting) h.resume();
  waiting.clear();
  // Hands the storage back for reuse, unless new entries have arrived meanwhile.
  if (deferred_.empty()) deferred_ = std::move(waiting);
}

// Leaves the record in its array, since removing it would shift the others; a later sweep frees
// it. Waiting coroutines are deferred to the next Advance, not resumed from inside the kill.
void TweenSystem::MarkKilled(Slot& s, Record& r) {
  if (s.state == State::Pending || s.state == State::Running) --live_;
  s.state = State::Killed;
  r.flags |= kDead;
  deferred_.insert(deferred_.end(), s.awaiters.begin(), s.awaiters.end());
  s.awaiters.clear();
}

void TweenSystem::KillAll(bool complete) {
  if (tearingDown_) return;
  if (complete) {
    // Listed before any is completed, because completion callbacks may add tweens to the arrays
    // being read. A slot listed twice during a walk is completed once, as Live refuses it the
    // second time.
    std::vector<std::uint32_t> live;
    for (auto* slots : {&activeSlots_, &pendingSlots_})
      for (auto slot : *slots)
        if (Live(slot, SlotAt(slot).generation)) live.push_back(slot);
    for (auto slot : live) Kill(slot, SlotAt(slot).generation, true);
    return;
  }
  if (!advancing_) {
    for (auto* slots : {&activeSlots_, &pendingSlots_}) {
      for (auto slot : *slots) {
        Slot& s = SlotAt(slot);
        // Dead records not yet swept are here too, and they have already been taken off live_.
        if (s.state == State::Pending || s.state == State::Running) --live_;
        deferred_.insert(deferred_.end(), s.awaiters.begin(), s.awaiters.end());
        s.awaiters.clear();
        ReleaseSlot(slot);
      }
    }
    active_.clear();
    activeSlots_.clear();
    pending_.clear();
    pendingSlots_.clear();
    return;
  }
  // Mid-walk the array also holds stale copies of records already moved down; marking
  // those too is harmless, and the state test skips tweens that have already ended.
  for (std::size_t i = 0; i < active_.size(); ++i) {
    Slot& s = SlotAt(activeSlots_[i]);
    if (s.state == State::Pending || s.state == State::Running) MarkKilled(s, active_[i]);
    else if (s.state == State::Killed) active_[i].flags |= kDead;
  }
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    Slot& s = SlotAt(pendingSlots_[i]);
    if (s.state == State::Pending || s.state == State::Running) MarkKilled(s, pending_[i]);
    else if (s.state == State::Killed) pending_[i].flags |= kDead;
  }
}

void TweenSystem::Kill(std::uint32_t slot, std::uint32_t gen, bool complete) {
  Slot* s = Live(slot, gen);
  if (!s) return;
  if (complete) {
    CompleteNow(slot);
    return;
  }
  MarkKilled(*s, *RecordOf(slot));
}

// Jumps a live tween to its final value and completes it now.
void TweenSystem::CompleteNow(std::uint32_t slot) {
  Slot& s = SlotAt(slot);
  Record* r = RecordOf(slot);
  s.state = State::Completing;  // calls from inside the target see it as ended
  --live_;
  bool alive = true;
  // A tween that has not had its first step has no captured start, so it is captured now, before
  // the final value is applied.
  if (r->flags & kNeedsStart) {
    r->flags &= ~kNeedsStart;
    alive = OpsOf(*r).capture(PayloadOf(*r, slot), s.side);
  }
  if (alive && (r->flags & kLinked) && !s.link) alive = false;
  if (alive) alive = ApplyAt(*r, slot, EndsAtStart(*r, s) ? 0.0f : 1.0f);
  // The record stays in its array, marked, until the walk sweeps it.
  r = RecordOf(slot);
  // The record is looked up again because the target call may have made tweens and moved the
  // array.
  r->flags |= kDead;
  s.state = State::Killed;
  std::function<void()> callback;
  // If the capture, the link or the target failed, the completion callback is not run.
  if (alive) callback = std::move(s.onComplete);
  AwaiterList waiting;
  waiting.swap(s.awaiters);
  if (!alive) {
    // Without a real completion the waiters are deferred to the next Advance, as with a plain
    // kill; otherwise they resume below, after the callback.
    deferred_.insert(deferred_.end(), waiting.begin(), waiting.end());
    awaiterLists_.Return(std::move(waiting));
    return;
  }
  if (callback) {
    try {
      callback();
    } catch (...) {
      ReportCallbackError("tween completion callback");
    }
  }
  for (auto h : waiting) h.resume();
  awaiterLists_.Return(std::move(waiting));
}

}  // namespace engine
