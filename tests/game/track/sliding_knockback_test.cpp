/*
 * Checks an obstacle that swings sideways across a curved track: the width and timing of its
 * swing, what a contact does to it, and how it bears unusable settings. Each test builds a small
 * level from JSON, steps the simulated clock, and compares the obstacle's world position with a
 * sample taken straight from the spline. Settings changed by hand are written before the first
 * frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/template.h"
#include "engine/physics/collider.h"
#include "engine/spline/spline_computer.h"
#include "game/track/i_sliding_knockback.h"
#include "game/track/track_placement.h"
#include "track_fixture.h"

namespace {

struct SliderFixture : TrackFixture {
  // A slider on a bend of a turned, moved level, so the slide must follow the track's own
  // right at its place rather than the world's x or the model's facing.
  engine::SceneObject& Level(const std::string& slider) {
    const std::string json =
        R"({"name": "Level", "position": [40, 0, -10], "rotation": [0, 35, 0], "children": [)" + slider +
        R"(, {"name": "Track", "id": "track", "components": [{"type": "SplineComputer", "points": [[0,0,0], [0,0,20], [10,0,40], [30,0,50]]}]}]})";
    return world->Instantiate(*engine::Template::ParseText(json, "Level.json"));
  }
  static ISlidingKnockback& Slider(engine::SceneObject& level) {
    return *level.transform().Find("Slider")->gameObject().GetComponent<ISlidingKnockback>();
  }
  static engine::SplineSample Place(engine::SceneObject& level, float percent) {
    return level.transform().Find("Track")->gameObject().GetComponent<engine::SplineComputer>()->Evaluate(percent);
  }
};

constexpr const char* kPlaced =
    R"({"name": "Slider", "prefab": "Prefabs/Track/SlidingKnockBack", "overrides": {"": {"ISlidingKnockback": {"Sweep": 1.5, "Period": 2.0, "Phase": 0.25}}},
        "components": [{"type": "TrackPlacement", "track": "#track", "percent": 0.6, "offset": [0.5, 0]}]})";

}  // namespace

TEST_F(SliderFixture, SlidesAcrossItsCrossSectionOfTheTrack_SweepEitherSideOfItsPlace_OncePerPeriod) {
  engine::SceneObject& level = Level(kPlaced);
  const engine::SplineSample s = Place(level, 0.6f);
  // The 0.5 repeats the first number of the offset in kPlaced; change the two together.
  const glm::vec3 placed = s.position + s.right * 0.5f;
  ISlidingKnockback& slider = Slider(level);
  // Splits the distance from the placed point in two: across is the signed part along the track's
  // right, off the length of what is left. A slider 1.5 to the right and 0.2 further along the
  // track gives 1.5 and 0.2.
  auto across = [&] { return glm::dot(slider.transform().position() - placed, s.right); };
  auto off = [&] { return glm::length(slider.transform().position() - placed - s.right * across()); };

  Frame();  // Start: a quarter period in, it stands at the right end of its sweep
  EXPECT_NEAR(across(), 1.5f, 0.02f);
  float lo = 1e9f, hi = -1e9f, worstOff = 0.0f;
  // Taken after the first frame, so the loop spans one whole 2 s period and meets both ends of the
  // sweep.
  const float begin = now;
  while (now < begin + 2.0f) {
    Frame();
    lo = std::min(lo, across());
    hi = std::max(hi, across());
    worstOff = std::max(worstOff, off());
  }
  EXPECT_NEAR(lo, -1.5f, 0.02f);
  EXPECT_NEAR(hi, 1.5f, 0.02f);
  EXPECT_LT(worstOff, 1e-3f) << "it left the track's cross-section at its place";
  EXPECT_NEAR(across(), 1.5f, 0.05f) << "back where it began after one period";
  EXPECT_NEAR(glm::distance(slider.Centre(), placed), 0.0f, 1e-3f);
  EXPECT_EQ(NewErrors(), 0);
}

TEST_F(SliderFixture, ActsAsAKnockBack_ReportsKockBack_VanishesOnContactAndComesBack) {
  engine::SceneObject& level = Level(kPlaced);
  ISlidingKnockback& slider = Slider(level);
  Frame();
  EXPECT_EQ(slider.Itype, InteractableType::KockBack);
  EXPECT_GT(slider.Value, 0.0f);
  // RunUntil takes a time since the fixture began, not a duration, so the waits are added to this
  // moment.
  const float contact = now;
  EXPECT_EQ(slider.OnInteraction(), &slider);
  // No frame has run since the contact, so OnInteraction itself must have switched the collider
  // off.
  EXPECT_FALSE(slider.GetComponent<engine::Collider>()->enabled());
  RunUntil(contact + 0.25f);
  EXPECT_NEAR(slider.transform().localScale().x, 0.0f, 1e-4f);
  RunUntil(contact + 5.5f);
  EXPECT_NEAR(slider.transform().localScale().x, 1.0f, 1e-4f);
  EXPECT_TRUE(slider.GetComponent<engine::Collider>()->enabled());
}

TEST_F(SliderFixture, BrokenNumbers_HoldItStillAtItsPlace_NeverThrowItAway) {
  struct Case {
    float sweep, period, phase;
  };
  // Each case spoils one number and keeps the other two usable, so a failure points to the number
  // that got through.
  for (const Case& c : {Case{1.5f, 0.0f, 0.0f}, Case{1.5f, -2.0f, 0.1f}, Case{1.5f, NAN, 0.0f}, Case{NAN, 2.0f, 0.3f},
                        Case{INFINITY, 2.0f, 0.3f}, Case{1.5f, 2.0f, NAN}}) {
    world = std::make_unique<engine::World>();
    engine::SceneObject& level = Level(
        R"({"name": "Slider", "prefab": "Prefabs/Track/SlidingKnockBack", "components": [{"type": "TrackPlacement", "track": "#track", "percent": 0.6}]})");
    ISlidingKnockback& slider = Slider(level);
    slider.Sweep = c.sweep;
    slider.Period = c.period;
    slider.Phase = c.phase;
    const glm::vec3 placed = Place(level, 0.6f).position;
    // 50 frames are about 0.83 s, far enough into a 2 s period for a slider that still swings to
    // have left its place.
    for (int i = 0; i < 50; ++i) Frame();
    const glm::vec3 at = slider.transform().position();
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.z)) << c.sweep << " " << c.period << " " << c.phase;
    EXPECT_NEAR(glm::distance(at, placed), 0.0f, 1e-3f) << c.sweep << " " << c.period << " " << c.phase;
  }
}
