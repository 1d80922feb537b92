/*
 * Runs coroutines through the runner's queue on simulated time and checks their order and timing
 * from a shared log. Step and Forever are the sample routines, and Stamp adds the current game
 * time to an entry. SetUp straps a runner, which gives it its queue CQ, and Run then ticks the
 * world in steps of 0.05 s, so the expected times are multiples of that step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/core/coroutine_runner.h"

using namespace Base;
using engine::Routine;

namespace {
std::vector<std::string> g_log;

std::string Stamp(const std::string& what) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s@%.2f", what.c_str(), engine::Time::timeAsDouble);
  return buf;
}

Routine Step(std::string name, double seconds) {
  g_log.push_back(Stamp(name + " start"));
  // Even a wait of 0 s ends in the next frame, so a Step of 0 started at 0.35 ends at 0.40.
  co_await engine::WaitSeconds(seconds);
  g_log.push_back(Stamp(name + " end"));
}

Routine Forever(std::string name) {
  for (;;) {
    g_log.push_back(name);
    co_await engine::NextFrame{};
  }
}

struct QueueTest : ::testing::Test {
  engine::World world;
  B_CR_CoroutineRunner* runner = nullptr;
  void SetUp() override {
    g_log.clear();
    runner = &world.CreateObject("runner").AddComponent<B_CR_CoroutineRunner>();
    (void)runner->ManagerStrapping();
  }
  // Clears the static instance, so the next test's runner can become it.
  void TearDown() override { (void)runner->ManagerDataFlush(); }
  void Run(double seconds, float dt = 0.05f) {
    // Run(1.0) makes 20 ticks of 0.05; the small margin stops a sum that rounds to just under the
    // end from adding one more.
    for (double t = 0; t < seconds - 1e-9; t += dt) world.Tick(dt);
  }
};
}  // namespace

TEST_F(QueueTest, QueuedRoutinesRunOneAfterAnother_InOrder) {
  auto& q = *runner->CQ;
  q.EnqueueAction(Step("a", 0.2));
  q.EnqueueAction(Step("b", 0.1));
  q.EnqueueAction(Step("c", 0.0));
  Run(1.0);
  // The queue takes a in the first tick, at 0.05. It ends at 0.05 + 0.2 = 0.25, b starts in that
  // same frame, and 0.25 + 0.1 = 0.35 is where c starts.
  EXPECT_EQ(g_log, (std::vector<std::string>{"a start@0.05", "a end@0.25", "b start@0.25", "b end@0.35",
                                             "c start@0.35", "c end@0.40"}));
}

TEST_F(QueueTest, EnqueueWait_HoldsTheNextRoutineThatLongAfterThePreviousEnded) {
  auto& q = *runner->CQ;
  q.EnqueueAction(Step("a", 0.1));
  q.EnqueueWait(1.5f);
  q.EnqueueAction(Step("b", 0.0));
  Run(2.5);
  ASSERT_GE(g_log.size(), 3u);
  EXPECT_EQ(g_log[1], "a end@0.15");
  // a ends at 0.15, and 0.15 + 1.5 = 1.65.
  EXPECT_EQ(g_log[2], "b start@1.65");
}

TEST_F(QueueTest, RunCoroutine_StopsTheGivenRoutine_AndRunsBesideTheQueue) {
  auto& q = *runner->CQ;
  auto first = q.RunCoroutine({}, Forever("x"));
  EXPECT_TRUE(first.IsRunning());
  q.EnqueueAction(Step("queued", 10));
  auto second = q.RunCoroutine(first, Forever("y"));
  EXPECT_FALSE(first.IsRunning());
  EXPECT_TRUE(second.IsRunning());
  world.Tick(0.05f);
  // The first x and y are logged before the tick, because RunCoroutine runs a routine at once up
  // to its first wait.
  EXPECT_EQ(g_log, (std::vector<std::string>{"x", "y", "queued start@0.05", "y"}));
}

TEST_F(QueueTest, Delays_StartOrCallAfterTheirTime_AndANullFunctionDoesNothing) {
  auto& q = *runner->CQ;
  auto running = q.RunCoroutine({}, Forever("old"));
  q.RunCoroutineWithDelay(running, Step("new", 0), 0.5f);
  q.RunFunctionWithDelay([] { g_log.push_back(Stamp("called")); }, 0.3f);
  q.RunFunctionWithDelay(nullptr, 0.1f);
  Run(1.0);
  EXPECT_FALSE(running.IsRunning());
  // The old routine logs in each frame until it is stopped, which would bury the three entries of
  // interest.
  std::vector<std::string> interesting;
  for (auto& s : g_log)
    if (s != "old") interesting.push_back(s);
  EXPECT_EQ(interesting, (std::vector<std::string>{"called@0.30", "new start@0.50", "new end@0.55"}));
}

TEST_F(QueueTest, AfterStopLoop_QueuedRoutinesWaitForStartLoop) {
  auto& q = *runner->CQ;
  q.StopLoop();
  EXPECT_FALSE(q.IsLoopRunning());
  q.EnqueueAction(Step("a", 0));
  Run(0.5);
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(q.QueuedCount(), 1u);
  q.StartLoop();
  // StartLoop picks up the waiting routine at once, without a tick, so the stamp is still that of
  // the last frame.
  EXPECT_EQ(g_log, (std::vector<std::string>{"a start@0.50"}));
}

TEST_F(QueueTest, SecondRunner_DestroysItsObject_ButStillStraps_AndFlushClearsInstance) {
  EXPECT_EQ(B_CR_CoroutineRunner::instance.get(), runner);
  auto& second = world.CreateObject("runner2").AddComponent<B_CR_CoroutineRunner>();
  (void)second.ManagerStrapping();
  EXPECT_EQ(B_CR_CoroutineRunner::instance.get(), runner);
  EXPECT_NE(second.CQ, nullptr);
  world.Tick(0.05f);
  EXPECT_EQ(world.Find("runner2"), nullptr);
  (void)runner->ManagerDataFlush();
  EXPECT_FALSE(B_CR_CoroutineRunner::instance);
  EXPECT_TRUE(runner->CQ->IsLoopRunning());  // the loop ends with the component, not the flush
}

TEST_F(QueueTest, RoutinesEndWithTheRunnersComponent) {
  auto handle = runner->CQ->RunCoroutine({}, Forever("x"));
  runner->SetEnabled(false);
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_FALSE(runner->CQ->IsLoopRunning());
}
