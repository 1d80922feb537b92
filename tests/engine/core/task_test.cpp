/*
 * Tests of Task coroutines, which run at once up to their first unfinished wait and are resumed by
 * World::Tick. Delays are matched to ticks of 20 ms, and results and exceptions are followed to an
 * awaiter or, when nobody awaits, to the UnhandledErrors handler.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"

using namespace engine;

namespace {
Task<> Sequence(std::vector<std::string>& log) {
  log.push_back("start");
  co_await Task<>::Completed();
  log.push_back("after completed");
  co_await Delay(100);
  log.push_back("after 100ms");
}

Task<int> Value(int ms, int v) {
  co_await Delay(ms);
  co_return v;
}

Task<int> Sum() {
  int a = co_await Value(50, 2);
  int b = co_await Value(0, 3);
  co_return a + b;
}

Task<> Fails() {
  co_await Delay(10);
  throw std::runtime_error("task broke");
}
}  // namespace

TEST(Task, CompletedAwaitsContinueInTheSameCall_DelaysResumeInALaterFrame) {
  World world;
  std::vector<std::string> log;
  Task<> t = Sequence(log);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "after completed"}));
  for (int i = 0; i < 5; ++i) world.Tick(0.02f);  // 100 ms of simulated real time
  EXPECT_EQ(log.size(), 3u);
  EXPECT_TRUE(t.IsCompleted());
}

TEST(Task, ResultsFlowThroughAwaits) {
  World world;
  Task<int> t = Sum();
  EXPECT_FALSE(t.IsCompleted());
  // Three ticks make 60 ms: the 50 ms delay ends in the third, so the 0 ms one has to finish
  // within that tick too.
  for (int i = 0; i < 3; ++i) world.Tick(0.02f);
  ASSERT_TRUE(t.IsCompleted());
  EXPECT_EQ(t.Result(), 5);
}

TEST(Task, FireAndForgetError_IsReportedOnce_AwaitedErrorReachesTheAwaiter) {
  World world;
  std::vector<std::string> reports;
  UnhandledErrors::SetHandler([&](std::string_view w) { reports.emplace_back(w); });
  { (void)Fails(); }
  world.Tick(0.02f);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("task broke"), std::string::npos);

  bool caught = false;
  // The closure is a named local because the coroutine reaches its captures through it after
  // resuming.
  auto catcher = [&]() -> Task<> {
    try {
      co_await Fails();
    } catch (const std::runtime_error&) {
      caught = true;
    }
  };
  Task<> c = catcher();
  world.Tick(0.02f);
  EXPECT_TRUE(caught);
  EXPECT_EQ(reports.size(), 1u);
  // The handler refers to the local reports, so it is removed before that vector goes away.
  UnhandledErrors::SetHandler(nullptr);
}

TEST(Task, AWorldTornDownMidWait_ResumesNothing) {
  // Declared outside the block so that it outlives the world and can be read after the teardown.
  bool resumed = false;
  {
    World world;
    auto t = [&]() -> Task<> {
      co_await Delay(1000);
      resumed = true;
    };
    (void)t();
  }
  EXPECT_FALSE(resumed);  // and the sanitizer build sees no leak
}
