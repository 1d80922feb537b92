// The replacement operator new of this test program (once per program).
#include "tests/engine/core/heap_count.h"

#include <gtest/gtest.h>

#include "engine/core/frame_pool.h"
#include "engine/core/task.h"
#include "engine/platform/sanitizers.h"
#include "engine/tween/tweens.h"

using namespace engine;

namespace {
struct Value {
  float v = 0;
  Tween To(float end, float duration) {
    return Tweens::To<float>([this] { return v; }, [this](float x) { v = x; }, end, duration);
  }
};

enum class Ending { Completes, Killed, CompletedByKill };

// Tweens one after another, each awaited: each next one takes the slot the last one left.
Task<> AwaitInTurn(Value& x, int rounds, Tween& current, int& resumed) {
  for (int i = 0; i < rounds; ++i) {
    current = x.To(static_cast<float>(i + 1), 0.1f);
    co_await current;
    ++resumed;
  }
}
}  // namespace

// A tween ending, however it ends, hands its waiters back their room, and the next tween,
// awaited in the slot it freed, takes none: once a system has its room no frame of this
// allocates. (The awaiting task's frame and state come from the heap under AddressSanitizer.)
TEST(TweenHeap, AwaitedTweenEnds_NextOneAwaitedInTheFreedSlot_AllocatesNothing) {
  // More rounds than the system keeps lists for: each must come back.
  constexpr int kRounds = 24;
  for (Ending ending : {Ending::Completes, Ending::Killed, Ending::CompletedByKill}) {
    World world;
    world.System<TweenSystem>().Reserve(16);
    FramePool::Reserve(8);
    Value x;
    Tween current;
    int resumed = 0;
    Task<> task;
    const long long allocations = heap_count::During([&] {
      task = AwaitInTurn(x, kRounds, current, resumed);
      for (int frame = 0; frame < 10 * kRounds && !task.IsCompleted(); ++frame) {
        if (ending == Ending::Killed) current.Kill();
        if (ending == Ending::CompletedByKill) current.Kill(true);
        world.Tick(0.05f);
      }
    });
    EXPECT_TRUE(task.IsCompleted()) << static_cast<int>(ending);
    EXPECT_EQ(resumed, kRounds) << static_cast<int>(ending);
    EXPECT_EQ(allocations, kAddressSanitized ? 2 : 0) << static_cast<int>(ending);
    if (ending != Ending::Killed) {
      EXPECT_EQ(x.v, static_cast<float>(kRounds)) << static_cast<int>(ending);
    }
  }
}
