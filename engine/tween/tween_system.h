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

#include "engine/core/list_pool.h"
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

// A spec in two parts: `hot` (what every update needs) and `cold` (what only the start
// needs, such as a getter), so that the part walked every frame stays small.
//   static bool Capture(Hot&, Cold&);   Hot::Apply(float k, bool snap)
template <class S>
concept SplitTweenSpec = requires(S& s, float k, bool snap) {
  typename S::Hot;
  typename S::Cold;
  { S::Capture(s.hot, s.cold) } -> std::same_as<bool>;
  { s.hot.Apply(k, snap) } -> std::same_as<bool>;
};

// The tweens of one World, advanced in the tween phase of each frame (OnTweens).
//
// A tween is a 32-byte record in a dense array walked once per frame in creation order,
// so of two tweens on the same value the younger one writes last. Records hold only
// trivially copyable data: a small target description sits inside the record, anything
// else (getters, Refs, callbacks) lives in a per-slot side block that never moves. That
// lets the walk compact finished records with a plain copy and read nothing but the
// record for a running tween. Slots and arrays are pooled: once warmed up, creating and
// finishing tweens allocates nothing.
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

  template <class S>
    requires TweenSpec<S> || SplitTweenSpec<S>
  Tween Create(S spec, float duration);

  // Stops every tween without completing it, or (with `complete`) jumps each to its end.
  void KillAll(bool complete = false);

  // Tweens waiting to start or running.
  std::size_t ActiveCount() const { return live_; }
  // Grows the pools so that `count` tweens fit without allocating, a quarter of them
  // awaited at once.
  void Reserve(std::size_t count);

  std::uint32_t serial() const { return serial_; }
  static TweenSystem* FromSerial(std::uint32_t serial);

 private:
  friend class Tween;

  static constexpr std::size_t kInlineBytes = 16;
  static constexpr std::size_t kSideBytes = 96;

  enum Flag : std::uint8_t {
    kNeedsStart = 1,
    kDead = 2,
    kSnap = 4,
    kReversed = 8,
    kLoops = 16,
    kLinked = 32,
    kSidePayload = 64,  // the Apply part lives in the slot's side block
  };
  struct alignas(32) Record {
    double start;       // tween clock at the start of the current cycle
    float invDuration;  // 0 for a zero duration
    std::uint16_t ops;  // index into OpsTable()
    std::uint8_t ease;
    std::uint8_t flags;
    alignas(8) unsigned char payload[kInlineBytes];
  };
  static_assert(sizeof(Record) == 32);

  struct Ops {
    bool (*capture)(void* payload, void* side);
    bool (*apply)(void* payload, float k, bool snap);
    // Advances the plain records of this kind at the front of `records` in one go and
    // returns how many it took; null for kinds that can lose their target.
    std::size_t (*run)(Record* records, std::size_t count, double now, std::uint16_t ops, std::size_t& done);
  };
  static std::vector<const Ops*>& OpsTable();
  static std::uint16_t RegisterOps(const Ops* ops);
  template <class Ops>
  static std::uint16_t IndexOf();

  template <class A>
  static std::size_t RunOf(Record* records, std::size_t count, double now, std::uint16_t ops, std::size_t& done);
  template <class A>
  static constexpr auto RunPointer() {
    using Fn = std::size_t (*)(Record*, std::size_t, double, std::uint16_t, std::size_t&);
    if constexpr (requires { requires A::kNeverLosesTarget; }) return static_cast<Fn>(&RunOf<A>);
    else return static_cast<Fn>(nullptr);
  }
  // A whole spec in one place (the record or the side block).
  template <class S>
  struct WholeOps {
    static constexpr Ops value = {[](void* p, void*) { return static_cast<S*>(p)->Capture(); },
                                  [](void* p, float k, bool snap) { return static_cast<S*>(p)->Apply(k, snap); },
                                  RunPointer<S>()};
  };
  // A split spec: the hot part in the record, the cold part in the side block.
  template <class S>
  struct SplitOps {
    using H = typename S::Hot;
    using C = typename S::Cold;
    static constexpr Ops value = {
        [](void* p, void* side) { return S::Capture(*static_cast<H*>(p), *static_cast<C*>(side)); },
        [](void* p, float k, bool snap) { return static_cast<H*>(p)->Apply(k, snap); }, RunPointer<H>()};
  };

  template <class S>
  static constexpr bool kFitsInline = sizeof(S) <= kInlineBytes && alignof(S) <= 8 &&
                                      std::is_trivially_copyable_v<S> && std::is_trivially_destructible_v<S>;
  template <class S>
  static constexpr bool kFitsSide = sizeof(S) <= kSideBytes && alignof(S) <= 16;

  enum class State : std::uint8_t { Free, Pending, Running, Killed, Completing };
  struct Slot {
    std::uint32_t generation = 1;
    State state = State::Free;
    bool inPending = false;
    LoopType loopType = LoopType::Restart;
    std::uint32_t index = 0;  // of its record in pending_ or active_
    float duration = 0;
    std::int32_t loops = 1;   // -1: endless
    std::int32_t loopsDone = 0;
    void (*sideDestroy)(void*) = nullptr;  // set while the side block holds an object
    std::function<void()> onComplete;
    std::vector<std::coroutine_handle<>> awaiters;
    Ref<Object> link;
    alignas(16) unsigned char side[kSideBytes];
  };
  // A spec too large for a slot's side block lives on the heap.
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

  template <class T>
  void PutSide(Slot& s, T&& value) {
    using V = std::decay_t<T>;
    ::new (static_cast<void*>(s.side)) V(std::forward<T>(value));
    if constexpr (!std::is_trivially_destructible_v<V>) s.sideDestroy = [](void* p) { static_cast<V*>(p)->~V(); };
  }
  template <class S>
  void CreateWhole(S&& spec, std::uint32_t slot, Record& r);

 public:
  // Whether a value type with a getter and setter fits the split layout (used by Tweens).
  template <class Hot, class Cold>
  static constexpr bool kSplitFits = kFitsInline<Hot> && sizeof(Cold) <= kSideBytes && alignof(Cold) <= 16;

 private:

  static constexpr std::uint32_t kChunkBits = 10;
  Slot& SlotAt(std::uint32_t i) { return chunks_[i >> kChunkBits][i & ((1u << kChunkBits) - 1)]; }
  std::uint32_t AcquireSlot();
  void ReleaseSlot(std::uint32_t slot);
  Record* RecordOf(std::uint32_t slot);
  Slot* Live(std::uint32_t slot, std::uint32_t generation);
  void* PayloadOf(Record& r, std::uint32_t slot) { return (r.flags & kSidePayload) ? SlotAt(slot).side : r.payload; }
  static const Ops& OpsOf(const Record& r) { return *OpsTable()[r.ops]; }
  bool ApplyAt(Record& r, std::uint32_t slot, float k) { return OpsOf(r).apply(PayloadOf(r, slot), k, r.flags & kSnap); }
  Record& NewPending(std::uint32_t slot);
  Tween Register(Record& r, std::uint32_t slot, float duration);

  void MergePending(double startClock);
  // Slow path of the walk: start-up, death, links, cycle ends. False when the record goes.
  bool StepSpecial(Record& r, std::uint32_t slot, bool& handled);
  bool FinishCycle(Record& r, std::uint32_t slot);
  bool Finish(Record& r, std::uint32_t slot, bool completed);
  static bool EndsAtStart(const Record& r, const Slot& s);
  void Stop(Record& r, std::uint32_t slot, bool completed);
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

  // Awaiter lists are lent to the slots of awaited tweens and come back, emptied, once their
  // waiters have resumed.
  using AwaiterList = std::vector<std::coroutine_handle<>>;
  AwaiterList BorrowAwaiterList();
  static constexpr std::size_t kAwaiterRoom = 4;

  std::vector<std::unique_ptr<Slot[]>> chunks_;
  std::vector<std::uint32_t> free_;
  std::uint32_t slotCount_ = 0;
  // Records and, beside them, the slot of each (read only off the fast path).
  std::vector<Record> active_;
  std::vector<std::uint32_t> activeSlots_;
  std::vector<Record> pending_;
  std::vector<std::uint32_t> pendingSlots_;
  std::vector<Stopped> stopped_;
  std::vector<std::coroutine_handle<>> deferred_;  // awaiters of killed tweens
  ListPool<std::coroutine_handle<>> awaiterLists_;
  double clock_ = 0.0;
  std::size_t live_ = 0;
  std::uint32_t serial_;
  bool advancing_ = false;
  bool tearingDown_ = false;
};

template <class OpsHolder>
std::uint16_t TweenSystem::IndexOf() {
  static const std::uint16_t index = RegisterOps(&OpsHolder::value);
  return index;
}

// The common case in bulk: no start-up, no link, no side block, mid-cycle. `done` names
// the record whose target threw, if one does.
template <class A>
std::size_t TweenSystem::RunOf(Record* records, std::size_t count, double now, std::uint16_t ops, std::size_t& done) {
  std::size_t i = 0;
  try {
    for (; i < count; ++i) {
      Record& r = records[i];
      if (r.ops != ops || (r.flags & ~(kSnap | kReversed))) break;
      const float t = static_cast<float>(now - r.start) * r.invDuration;
      if (!(t < 1.0f)) break;
      const float u = (r.flags & kReversed) ? 1.0f - t : t;
      // The default curve inline; the others through the full table.
      const float k = r.ease == static_cast<std::uint8_t>(kDefaultEase) ? u * (2.0f - u)
                                                                         : EaseValue(static_cast<Ease>(r.ease), u);
      reinterpret_cast<A*>(r.payload)->Apply(k, r.flags & kSnap);
    }
  } catch (...) {
    done = i;
    throw;
  }
  return i;
}

template <class S>
void TweenSystem::CreateWhole(S&& spec, std::uint32_t slot, Record& r) {
  using V = std::decay_t<S>;
  if constexpr (kFitsInline<V>) {
    r.ops = IndexOf<WholeOps<V>>();
    std::memcpy(r.payload, &spec, sizeof(V));
  } else if constexpr (kFitsSide<V>) {
    PutSide(SlotAt(slot), std::move(spec));
    r.ops = IndexOf<WholeOps<V>>();
    r.flags |= kSidePayload;
  } else {
    PutSide(SlotAt(slot), Boxed<V>{std::make_unique<V>(std::move(spec))});
    r.ops = IndexOf<WholeOps<Boxed<V>>>();
    r.flags |= kSidePayload;
  }
}

template <class S>
  requires TweenSpec<S> || SplitTweenSpec<S>
Tween TweenSystem::Create(S spec, float duration) {
  if (tearingDown_) return {};
  std::uint32_t slot = AcquireSlot();
  Record& r = NewPending(slot);
  if constexpr (SplitTweenSpec<S>) {
    using H = typename S::Hot;
    using C = typename S::Cold;
    static_assert(kFitsInline<H> && kFitsSide<C>, "a split tween's parts must fit the record and the side block");
    r.ops = IndexOf<SplitOps<S>>();
    std::memcpy(r.payload, &spec.hot, sizeof(H));
    PutSide(SlotAt(slot), std::move(spec.cold));
  } else {
    CreateWhole(std::move(spec), slot, r);
  }
  return Register(r, slot, duration);
}

}  // namespace engine
