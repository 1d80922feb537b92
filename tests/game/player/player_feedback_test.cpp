/*
 * Checks that the player's visual feedback follows the state of the movement: direction, speed and
 * shield. SetUp puts a bee with a body, a trail and a shield on a straight track and brings it to
 * cruising speed. Each case then changes one input, lets frames pass and reads the body colour,
 * the camera's noise and lens or the trail, before checking that the effect goes away again.
 */
#include "game/player/player_feedback.h"

#include <gtest/gtest.h>

#include "engine/render/mesh_renderer.h"
#include "engine/render/trail_renderer.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "game/player/player_movement_control.h"
#include "game/track/player_shield.h"
#include "tests/game/fx/fx_fixture.h"

namespace {
// A bee on a straight track with the camera functions in place: a body renderer, a trail,
// and the feedback reading the follower. The follower is set by hand, as the movement
// module would set it for a knock-back or a boost.
struct FeedbackWorld : fxtest::FxFixture {
  engine::SplineFollower* follower = nullptr;
  engine::MeshRenderer* body = nullptr;
  engine::TrailRenderer* trail = nullptr;
  PlayerShield* shield = nullptr;
  // The body's resting colour; Tinted measures how far the material has moved away from it.
  const glm::vec4 yellow{1.0f, 0.79f, 0.16f, 1.0f};

  void SetUp() override {
    FxFixture::SetUp();
    auto& track = world->CreateObject("Track").AddComponent<engine::SplineComputer>();
    track.SetPoints({{0, 0, 0}, {0, 0, 100}, {0, 0, 200}});
    engine::SceneObject& bee = world->CreateObject("Player");
    engine::SceneObject& model = world->CreateObject("Model", &bee.transform());
    body = &world->CreateObject("Body", &model.transform()).AddComponent<engine::MeshRenderer>();
    body->material().SetColor(yellow);
    trail = &world->CreateObject("Trail", &bee.transform()).AddComponent<engine::TrailRenderer>();
    // Starts switched off, so a streaming trail later on must come from the feedback.
    trail->emitting = false;
    follower = &bee.AddComponent<engine::SplineFollower>();
    follower->spline = &track;
    // The cruising speed matches the follower's speed set below, so the bee starts out neither
    // boosted nor slowed.
    bee.AddComponent<PlayerMovementControl>().CurrentForwardSpeed = 10.0f;
    shield = &bee.AddComponent<PlayerShield>();
    bee.AddComponent<PlayerFeedback>();
    follower->followSpeed = 10.0f;
    Frames(2);
  }
  // The distance covers all four colour channels, and the margin of 0.05 ignores tiny differences.
  bool Tinted() const { return glm::distance(body->material().color(), yellow) > 0.05f; }
};
}  // namespace

TEST_F(FeedbackWorld, KnockBack_FlashesTheBee_AndShakesTheCamera_ThenSettles) {
  // Read before the knock-back, because the shake is judged against the camera's own resting
  // noise.
  const float resting = cams[0]->Noise()->amplitudeGain;
  follower->direction = engine::SplineDirection::Backward;
  bool flashed = false;
  for (int i = 0; i < 10; ++i) {
    Frames(1);
    // Looks at each of the ten frames, since the flash need not be showing in the last one.
    flashed = flashed || Tinted();
  }
  EXPECT_TRUE(flashed);
  EXPECT_GT(cams[0]->Noise()->amplitudeGain, resting + 0.5f) << "the camera shakes";
  // The case leaves the direction at Backward, so the flash and the shake have to fade by
  // themselves.
  Run(1.0f);
  EXPECT_FALSE(Tinted()) << "the bee's own colours come back";
  EXPECT_NEAR(cams[0]->Noise()->amplitudeGain, resting, 1e-4f);
}

TEST_F(FeedbackWorld, Boost_StretchesTheView_AndStreamsTheTrail_WhileItLasts) {
  const float normal = cams[0]->lens.fieldOfView;
  // 16 against a cruising speed of 10 is a boost of 1.6 times; going back to 10 below ends it.
  follower->followSpeed = 16.0f;
  Run(0.6f);
  EXPECT_GT(cams[0]->lens.fieldOfView, normal + 5.0f);
  EXPECT_TRUE(trail->emitting);
  follower->followSpeed = 10.0f;
  Run(0.6f);
  EXPECT_FLOAT_EQ(cams[0]->lens.fieldOfView, 60.0f);
  EXPECT_FALSE(trail->emitting);
}

TEST_F(FeedbackWorld, Shield_MakesTheBeeShimmer_UntilItRunsOut) {
  shield->Raise(1.0f);
  Frames(5);
  EXPECT_TRUE(Tinted());
  // With the five frames before it, this runs past the shield's 1 s.
  Run(1.2f);
  EXPECT_FALSE(shield->Active());
  EXPECT_FALSE(Tinted());
}
