// The replacement operator new of this test program (once per program).
#include "tests/engine/core/heap_count.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/spline/spline_follower.h"

using namespace engine;

TEST(SplineEvent, HandlersThereWhenItFires_RunEvenIfTheyLeave_OnesAddedMeanwhileWaitForTheNext) {
  SplineEvent event;
  std::vector<std::string> calls;
  std::size_t second = 0, self = 0;
  event.Add([&](double) {
    calls.push_back("first");
    event.Remove(second);
    event.Add([&](double) { calls.push_back("added"); });
  });
  second = event.Add([&](double) { calls.push_back("second"); });
  // A handler that leaves while it runs: what it holds lives until it returns.
  const std::string held(64, 'x');
  self = event.Add([&, held](double) {
    event.Remove(self);
    calls.push_back(held.substr(0, 4));
  });
  event.Invoke(1.0);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "xxxx"}));
  calls.clear();
  event.Invoke(1.0);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(SplineEvent, FiringAgainAndAgain_AllocatesNothing_EvenWithHandlersTooBigToHoldInPlace) {
  SplineEvent event;
  int calls = 0;
  std::array<double, 8> big{};  // a capture past std::function's own room
  for (int i = 0; i < 3; ++i) event.Add([&calls, big](double p) { calls += static_cast<int>(p + big[0]); });
  const long long allocations = heap_count::During([&] {
    for (int i = 0; i < 10; ++i) event.Invoke(1.0);
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(calls, 30);
}
