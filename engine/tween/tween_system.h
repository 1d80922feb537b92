#pragma once
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/world_system.h"
#include "engine/tween/tween.h"

namespace engine {

// What a tween does to its target, as a plain value the system stores in place:
//   bool Capture();                 read the start value; false when the target is gone
//   bool Apply(float k, bool snap); write the blend at eased progress k; false when gone
template <class S>
concept TweenSpec = std::is_nothrow_move_constructible_v<S> && requires(S& s, float k, bool snap) {
  { s.Capture() } -> std::same_as<bool>;
  { s.Apply(k, snap) } -> std::same_as<bool>;
};

// The tweens of one World, advanced in the tween phase of each frame (OnTweens).
//
// A tween is a 64-byte record in a dense array walked once per frame in creation order,
// so of two tweens on the same value the younger one writes last. Records hold only
// trivially copyable data (a small trivially copyable target description sits inside
// the record; anything else lives in a per-slot side block that never moves), which lets
// the walk compact finished records with a plain copy. Slots and arrays are pooled:
// once warmed up, creating and finishing tweens allocates nothing.
//
// A tween starts at the first update after its creation: it reads its start value then,
// in order with the others, and that update already advances it by the frame's dt.
class TweenSystem final : public WorldSystem {
 public:
  TweenSystem();
  ~TweenSystem() override;
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  void OnTweens(World&, float dt) override { Advance(dt); }
  void Advance(float dt);

  template <TweenSpec S>
  Tween Create(S spec, float duration);

  // Stops every tween without completing it, or (with `complete`) jumps each to its end.
  void KillAll(bool complete = false);

  // Tweens waiting to start or running.
  std::size_t ActiveCount() const { return live_; }
  // Grows the pools so that `count` tweens fit without allocating.
  void Reserve(std::size_t count);

  std::uint32_t serial() const { return serial_; }
  static TweenSystem* FromSerial(std::uint32_t serial);

 private:
  friend class Tween;

  struct Record;
  struct Ops {
    bool (*capture)(void*);
    bool (*apply)(void*, float, bool);
    void (*destroy)(void*);  // null when there is nothing to destroy
    // Advances the plain records of this kind at the front of `records` in one go and
    // returns how many it took; null for kinds that can lose their target.
    std::size_t (*run)(Record* records, std::size_t count, double now, std::size_t& done);
  };
  template <class S>
  static std::size_t RunOf(Record* records, std::size_t count, double now, std::size_t& done);
  template <class S>
  static constexpr auto RunPointer() {
    using Fn = std::size_t (*)(Record*, std::size_t, double, std::size_t&);
    if constexpr (requires { requires S::kNeverLosesTarget; }) return static_cast<Fn>(&RunOf<S>);
    else return static_cast<Fn>(nullptr);
  }
  template <class S>
  static constexpr Ops kOps = {
      [](void* p) { return static_cast<S*>(p)->Capture(); },
      [](void* p, float k, bool snap) { return static_cast<S*>(p)->Apply(k, snap); },
      std::is_trivially_destructible_v<S> ? nullptr : +[](void* p) { static_cast<S*>(p)->~S(); },
      RunPointer<S>()};

  static constexpr std::size_t kInlineBytes = 32;
  static constexpr std::size_t kSideBytes = 96;
  template <class S>
  static constexpr bool kFitsInline = sizeof(S) <= kInlineBytes && alignof(S) <= 8 &&
                                      std::is_trivially_copyable_v<S> && std::is_trivially_destructible_v<S>;
  template <class S>
  static constexpr bool kFitsSide = sizeof(S) <= kSideBytes && alignof(S) <= 16;

  enum Flag : std::uint8_t {
    kNeedsStart = 1,
    kDead = 2,
    kSnap = 4,
    kReversed = 8,
    kLoops = 16,
    kLinked = 32,
    kSidePayload = 64,
  };
  struct alignas(64) Record {
    const Ops* ops;
    double start;  // tween clock at the start of the current cycle
    float invDuration;
    float duration;
    std::uint32_t slot;
    std::uint8_t ease;
    std::uint8_t flags;
    std::uint16_t unused;
    alignas(8) unsigned char payload[kInlineBytes];
  };
  static_assert(sizeof(Record) == 64);

  enum class State : std::uint8_t { Free, Pending, Running, Killed, Completing };
  struct Slot {
    std::uint32_t generation = 1;
    State state = State::Free;
    bool inPending = false;
    LoopType loopType = LoopType::Restart;
    std::uint32_t index = 0;  // of its record in pending_ or active_
    std::int32_t loops = 1;   // -1: endless
    std::int32_t loopsDone = 0;
    const Ops* sideOps = nullptr;
    std::function<void()> onComplete;
    std::vector<std::coroutine_handle<>> awaiters;
    Ref<Object> link;
    alignas(16) unsigned char side[kSideBytes];
  };
  // A payload too large for a slot's side block lives on the heap.
  template <class S>
  struct Boxed {
    std::unique_ptr<S> spec;
    bool Capture() { return spec->Capture(); }
    bool Apply(float k, bool snap) { return spec->Apply(k, snap); }
  };
  struct Stopped {
    std::uint32_t slot;
    bool completed;
  };

  static constexpr std::uint32_t kChunkBits = 10;
  Slot& SlotAt(std::uint32_t i) { return chunks_[i >> kChunkBits][i & ((1u << kChunkBits) - 1)]; }
  std::uint32_t AcquireSlot();
  void ReleaseSlot(std::uint32_t slot);
  Record* RecordOf(std::uint32_t slot);
  Slot* Live(std::uint32_t slot, std::uint32_t generation);
  void* PayloadOf(Record& r) { return (r.flags & kSidePayload) ? SlotAt(r.slot).side : r.payload; }
  Tween Register(Record& r, std::uint32_t slot, float duration);

  void MergePending(double startClock);
  // Slow path of the walk: start-up, death, links, cycle ends. False when the record goes.
  bool StepSpecial(Record& r, bool& handled);
  bool FinishCycle(Record& r);
  bool Finish(Record& r, bool completed);
  static bool EndsAtStart(const Record& r, const Slot& s);
  void Stop(Record& r, bool completed);
  void MarkKilled(Slot& s, Record& r);
  void RunStopped();
  void ResumeDeferred();
  void CompleteNow(std::uint32_t slot);

  // Handle operations.
  void SetEase(std::uint32_t slot, std::uint32_t gen, Ease e);
  void SetLoops(std::uint32_t slot, std::uint32_t gen, int loops, LoopType type);
  void SetSnapping(std::uint32_t slot, std::uint32_t gen, bool snap);
  void SetOnComplete(std::uint32_t slot, std::uint32_t gen, std::function<void()> cb);
  void SetLink(std::uint32_t slot, std::uint32_t gen, Object& owner);
  void Kill(std::uint32_t slot, std::uint32_t gen, bool complete);
  bool IsActive(std::uint32_t slot, std::uint32_t gen);
  float Duration(std::uint32_t slot, std::uint32_t gen);
  void AddAwaiter(std::uint32_t slot, std::uint32_t gen, std::coroutine_handle<> h);

  std::vector<std::unique_ptr<Slot[]>> chunks_;
  std::vector<std::uint32_t> free_;
  std::uint32_t slotCount_ = 0;
  std::vector<Record> active_;
  std::vector<Record> pending_;
  std::vector<Stopped> stopped_;
  std::vector<std::coroutine_handle<>> deferred_;  // awaiters of killed tweens
  double clock_ = 0.0;
  std::size_t live_ = 0;
  std::uint32_t serial_;
  bool advancing_ = false;
  bool tearingDown_ = false;
};

// The common case in bulk: no start-up, no link, no side block, mid-cycle. `done` counts
// the records finished so far, so that an exception from a target names its record.
template <class S>
std::size_t TweenSystem::RunOf(Record* records, std::size_t count, double now, std::size_t& done) {
  std::size_t i = 0;
  try {
    for (; i < count; ++i) {
      Record& r = records[i];
      if (r.ops != &kOps<S> || (r.flags & ~(kSnap | kReversed))) break;
      const float t = static_cast<float>(now - r.start) * r.invDuration;
      if (!(t < 1.0f)) break;
      const float u = (r.flags & kReversed) ? 1.0f - t : t;
      // The default curve inline; the others through the full table.
      const float k = r.ease == static_cast<std::uint8_t>(kDefaultEase) ? u * (2.0f - u)
                                                                         : EaseValue(static_cast<Ease>(r.ease), u);
      reinterpret_cast<S*>(r.payload)->Apply(k, r.flags & kSnap);
    }
  } catch (...) {
    done = i;
    throw;
  }
  return i;
}

template <TweenSpec S>
Tween TweenSystem::Create(S spec, float duration) {
  if (tearingDown_) return {};
  std::uint32_t slot = AcquireSlot();
  Record& r = pending_.emplace_back();
  r.flags = kNeedsStart;
  if constexpr (kFitsInline<S>) {
    r.ops = &kOps<S>;
    std::memcpy(r.payload, &spec, sizeof(S));
  } else if constexpr (kFitsSide<S>) {
    Slot& s = SlotAt(slot);
    ::new (static_cast<void*>(s.side)) S(std::move(spec));
    s.sideOps = &kOps<S>;
    r.ops = &kOps<S>;
    r.flags |= kSidePayload;
  } else {
    Slot& s = SlotAt(slot);
    ::new (static_cast<void*>(s.side)) Boxed<S>{std::make_unique<S>(std::move(spec))};
    s.sideOps = &kOps<Boxed<S>>;
    r.ops = &kOps<Boxed<S>>;
    r.flags |= kSidePayload;
  }
  return Register(r, slot, duration);
}

}  // namespace engine
