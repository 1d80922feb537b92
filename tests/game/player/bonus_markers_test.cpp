#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/render/text_mesh.h"
#include "engine/spline/spline_computer.h"
#include "game/scoring/bonus_steps.h"
#include "game/track/track_ribbon.h"
#include "tests/game/track/track_fixture.h"

// The shipped bonus stretch shows its steps: at each step's share of the spline a band
// across the slab and its multiplier painted on the slab beyond it, x2 to x6 in order up
// the stretch, reading up it (from the camera behind the bee).
TEST_F(TrackFixture, TheBonusStretch_MarksEachStepWithItsMultiplier_WhereThatStepStands) {
  engine::SceneObject& stretch = world->Instantiate("Prefabs/BonusSpline");
  stretch.transform().SetPosition({3.0f, 0.0f, 50.0f});
  Frame();
  const auto* spline = stretch.GetComponent<engine::SplineComputer>();
  ASSERT_NE(spline, nullptr);
  float lastZ = -1e9f;
  for (int step = 1; step <= bonus_steps::kCount; ++step) {
    const std::string name = "Step x" + std::to_string(bonus_steps::MultiplierOf(step));
    SCOPED_TRACE(name);
    engine::Transform* marker = stretch.transform().Find(name);
    ASSERT_NE(marker, nullptr);
    const glm::vec3 expected = spline->EvaluatePosition(bonus_steps::At(step));
    EXPECT_LT(glm::distance(marker->position(), expected), 1e-3f);
    EXPECT_GT(marker->position().z, lastZ) << "up the stretch in order";
    lastZ = marker->position().z;
    EXPECT_GT(glm::dot(marker->forward(), spline->Evaluate(bonus_steps::At(step)).forward), 0.99f);
    engine::Transform* label = marker->Find("Multiplier");
    ASSERT_NE(label, nullptr);
    const auto* text = label->gameObject().GetComponent<engine::TextMesh>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "x" + std::to_string(bonus_steps::MultiplierOf(step)));
    const glm::vec3 ahead = label->position() - expected;
    EXPECT_NEAR(ahead.y, 0.0f, 0.2f) << "painted on the slab";
    EXPECT_GT(glm::dot(ahead, marker->forward()), 1.0f) << "beyond the band, where the bee is not";
    EXPECT_GT(glm::dot(label->rotation() * glm::vec3(0, 0, -1), glm::vec3(0, 1, 0)), 0.99f) << "facing up";
    EXPECT_NE(marker->Find("Band"), nullptr);
  }
}

// The last step stands where the longest stretch ends, and each step where a swarm of
// twice its number stops, so the swarm's size is what the markers count.
TEST(BonusSteps, EachStepStandsWhereItsSwarmStops_AndTheMultiplierCountsTheStepsReached) {
  EXPECT_NEAR(bonus_steps::At(bonus_steps::kCount), 0.8, 1e-9);
  struct Case {
    double share;
    int multiplier;
  };
  for (Case c : {Case{0.1, 1}, Case{0.2399999, 2}, Case{0.24, 2}, Case{0.37, 2}, Case{0.38, 3}, Case{0.7999999, 6},
                 Case{1.0, 6}, Case{0.0, 1}})
    EXPECT_EQ(bonus_steps::MultiplierAt(c.share), c.multiplier) << c.share;
}

namespace {
// The relative luminance and contrast ratio of two colours, as the web's readability rule
// reckons them (4.5 to 1 is the least for text).
float Luminance(glm::vec3 c) {
  auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float Contrast(glm::vec3 a, glm::vec3 b) {
  const float la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}
}  // namespace

// The multipliers read from the chase camera, the far ones too: each stands out from the
// slab it is painted on, and stands nearly a third as tall as the slab is wide.
TEST_F(TrackFixture, TheBonusMultipliers_StandOutFromTheSlab) {
  engine::SceneObject& stretch = world->Instantiate("Prefabs/BonusSpline");
  Frame();
  const glm::vec3 slab = glm::vec3(stretch.GetComponent<TrackRibbon>()->color);
  for (int step = 1; step <= bonus_steps::kCount; ++step) {
    SCOPED_TRACE(step);
    engine::Transform* label = stretch.transform().Find("Step x" + std::to_string(bonus_steps::MultiplierOf(step)));
    ASSERT_NE(label, nullptr);
    const auto* text = label->Find("Multiplier")->gameObject().GetComponent<engine::TextMesh>();
    EXPECT_GE(Contrast(glm::vec3(text->color), slab), 4.5f);
    EXPECT_GE(text->size, 0.3f * stretch.GetComponent<TrackRibbon>()->width);
  }
}
