/*
 * Checks the easing curves through EaseValue, which maps a time fraction to a progress fraction.
 * One test walks the enum's names to check the ends of each curve, a second compares chosen points
 * with known values, and the last pins the default curve.
 */
#include <gtest/gtest.h>

#include "engine/tween/ease.h"

using engine::Ease;
using engine::EaseValue;

TEST(Ease, EveryCurve_StartsAtZeroAndEndsAtOne_EvenOutsideTheRange) {
  for (const auto& name : engine::EnumNames<Ease>()) {
    Ease e = *engine::EnumFromName<Ease>(name);
    // Exact equality, so that a curve ends on its target without a rounding remainder.
    EXPECT_EQ(EaseValue(e, 0.0f), 0.0f) << name;
    EXPECT_EQ(EaseValue(e, 1.0f), 1.0f) << name;
    EXPECT_EQ(EaseValue(e, -0.5f), 0.0f) << name;
    EXPECT_EQ(EaseValue(e, 1.5f), 1.0f) << name;
  }
}

TEST(Ease, Curves_MatchTheirKnownValues) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  // Results may leave [0, 1] between the ends: InBack dips below 0, OutBack and OutElastic pass 1.
  // OutQuad at 0.25 is 1 - 0.75 * 0.75 = 0.4375.
  const Case cases[] = {
      {Ease::Linear, 0.25f, 0.25f},       {Ease::InQuad, 0.25f, 0.0625f},      {Ease::OutQuad, 0.25f, 0.4375f},
      {Ease::OutQuad, 0.5f, 0.75f},       {Ease::InOutQuad, 0.25f, 0.125f},    {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::InCubic, 0.5f, 0.125f},      {Ease::OutCubic, 0.5f, 0.875f},      {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InQuart, 0.5f, 0.0625f},     {Ease::OutQuint, 0.5f, 0.96875f},    {Ease::InSine, 0.5f, 0.29289322f},
      {Ease::OutSine, 0.5f, 0.70710678f}, {Ease::InOutSine, 0.5f, 0.5f},       {Ease::InExpo, 0.5f, 0.03125f},
      {Ease::OutExpo, 0.5f, 0.96875f},    {Ease::InCirc, 0.5f, 0.13397460f},   {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::InBounce, 0.5f, 0.234375f},  {Ease::OutBounce, 0.9f, 0.988125f},  {Ease::InOutBounce, 0.5f, 0.5f},
      {Ease::InBack, 0.5f, -0.0876975f},  {Ease::OutBack, 0.5f, 1.0876975f},   {Ease::OutElastic, 0.5f, 1.015625f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f) << engine::EnumName(c.ease) << " at " << c.t;
}

TEST(Ease, DefaultCurve_IsOutQuad) { EXPECT_EQ(engine::kDefaultEase, Ease::OutQuad); }
