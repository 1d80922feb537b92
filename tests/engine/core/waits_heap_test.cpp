// The replacement operator new of this test program (once per program).
#include "tests/engine/core/heap_count.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/frame_pool.h"
#include "engine/core/routine.h"
#include "engine/core/task.h"
#include "engine/core/world.h"
#include "engine/platform/sanitizers.h"

using namespace engine;

namespace {
struct Waiter : Component {
  int steps = 0;
  Routine Waits() {
    ++steps;
    co_await NextFrame{};
    ++steps;
    co_await WaitSeconds(0.05);
    ++steps;
    co_await EndOfFrame{};
    ++steps;
    co_await FixedStep{};
    ++steps;
  }
};

Task<> Sleeps(int& woken) {
  co_await Delay(20);
  ++woken;
  co_await Delay(40);
  ++woken;
}

// Under AddressSanitizer the frame pool steps aside: each coroutine frame (and a task's
// shared state) is then a heap block of its own, and only those may be counted.
constexpr long long PerCoroutine(long long blocks) { return kAddressSanitized ? blocks : 0; }
}  // namespace

// Routines waiting on each kind of wait and resuming, started on components that never ran
// one, stopped together by a disable and started again: a World's own room holds them all.
TEST(WaitsHeap, RoutinesWaitAndResume_OnComponentsNewToThem_AllocateNothing) {
  World world;
  std::vector<Waiter*> hosts;
  for (int i = 0; i < 6; ++i) hosts.push_back(&world.CreateObject("waiter").AddComponent<Waiter>());
  world.Tick(0.02f);
  FramePool::Reserve(16);
  const long long allocations = heap_count::During([&] {
    for (Waiter* h : hosts) (void)h->StartRoutine(h->Waits());
    world.Tick(0.02f);
    hosts[0]->SetEnabled(false);  // its routine stops, and its list of them goes back
    hosts[0]->SetEnabled(true);
    (void)hosts[0]->StartRoutine(hosts[0]->Waits());
    for (int i = 0; i < 10; ++i) world.Tick(0.02f);
  });
  EXPECT_EQ(hosts[0]->steps, 2 + 5);  // stopped after two steps, then a whole run
  for (std::size_t i = 1; i < hosts.size(); ++i) EXPECT_EQ(hosts[i]->steps, 5);
  EXPECT_EQ(world.routines().runningCount(), 0u);
  EXPECT_EQ(allocations, PerCoroutine(7));
}

// Tasks waiting on real-time delays at once, each woken twice, in a World that never had one.
TEST(WaitsHeap, TasksWaitingOnDelays_AllocateNothingInTheFrames) {
  World world;
  world.Tick(0.02f);
  FramePool::Reserve(32);
  constexpr int kTasks = 12;
  std::vector<Task<>> tasks;
  tasks.reserve(kTasks);
  int woken = 0;
  const long long allocations = heap_count::During([&] {
    for (int i = 0; i < kTasks; ++i) tasks.push_back(Sleeps(woken));
    for (int i = 0; i < 5; ++i) world.Tick(0.02f);
  });
  EXPECT_EQ(woken, 2 * kTasks);
  for (const Task<>& t : tasks) EXPECT_TRUE(t.IsCompleted());
  EXPECT_EQ(allocations, PerCoroutine(2 * kTasks));
}
