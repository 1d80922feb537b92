/*
 * Checks how trail points are laid, age and disappear, by moving an object and ticking a bare
 * World in fixed steps, without a window. The fixture's round numbers, a lifetime of one second
 * and a width from 1 to 0, let ages and widths be worked out by hand.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/trail_renderer.h"

using namespace engine;

namespace {
// Fifty ticks make one second, the trail's lifetime in the fixture.
constexpr float kDt = 0.02f;
struct TrailFixture : ::testing::Test {
  World world;
  TrailRenderer* trail = nullptr;
  void SetUp() override {
    trail = &world.CreateObject("Streak").AddComponent<TrailRenderer>();
    trail->time = 1.0f;
    trail->startWidth = 1.0f;
    trail->endWidth = 0.0f;
    trail->minVertexDistance = 0.1f;
  }
  // Moves the object 0.5 units along +Z per frame.
  void Fly(int frames) {
    for (int i = 0; i < frames; ++i) {
      trail->transform().Translate({0, 0, 0.5f});
      world.Tick(kDt);
    }
  }
};
}  // namespace

TEST_F(TrailFixture, PointsAgeOut_AfterTheTrailTime_AndWidthRunsStartToEnd) {
  Fly(100);  // two seconds
  const auto& pts = trail->Points();
  ASSERT_GE(pts.size(), 2u);
  // About 50 points fit in one second; the bound leaves room for one at either end.
  EXPECT_LE(pts.size(), 52u) << "one second of points at one a frame";
  EXPECT_EQ(pts.front().position, trail->transform().position()) << "newest first, at the object";
  EXPECT_FLOAT_EQ(pts.front().width, 1.0f);
  for (std::size_t i = 1; i < pts.size(); ++i) {
    EXPECT_LE(pts[i].width, pts[i - 1].width);
    EXPECT_LE(pts[i].age, 1.0f + 1e-4f);
    // With these settings a point of age 0.4 has width 0.6.
    EXPECT_NEAR(pts[i].width, 1.0f - pts[i].age, 1e-4f);
  }
}

TEST_F(TrailFixture, NotEmitting_LaysNothingNew_AndTheTrailShrinksAway) {
  Fly(10);
  trail->emitting = false;
  std::size_t before = trail->positionCount();
  Fly(5);
  // After 15 frames the oldest point is only about 0.3 seconds old, so the count may stay equal
  // but must not grow.
  EXPECT_LT(trail->positionCount(), before + 1);
  // Sixty ticks are 1.2 seconds, longer than any point laid earlier can last.
  Fly(60);
  EXPECT_EQ(trail->positionCount(), 0u);
}

TEST_F(TrailFixture, AStillObject_LaysOnePoint_AndTimeZeroClears) {
  for (int i = 0; i < 10; ++i) world.Tick(kDt);
  EXPECT_EQ(trail->positionCount(), 1u) << "closer than the minimum vertex distance";
  Fly(10);
  trail->time = 0.0f;
  world.Tick(kDt);
  EXPECT_EQ(trail->positionCount(), 0u);
  trail->time = 1.0f;
  Fly(3);
  EXPECT_GE(trail->positionCount(), 3u);
  // No tick follows, so deactivating must clear the points by itself.
  trail->gameObject().SetActive(false);
  EXPECT_EQ(trail->positionCount(), 0u);
}
