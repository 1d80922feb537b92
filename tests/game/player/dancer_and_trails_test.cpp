/*
 * Checks two effects with random timing: the player's change into a dancer and the trail that
 * comes and goes behind it. Both cases step the world in frames of 1 or 10 ms and measure the
 * delays from outside, as ranges instead of exact times. The dancer case repeats the change under
 * twelve seeds, while the trail case watches one long run of the routine.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/template.h"
#include "engine/render/animator.h"
#include "engine/render/trail_renderer.h"
#include "game/levels/level_manager.h"
#include "game/player/player_trail_manager.h"
#include "player_test_support.h"

namespace {
// The dancer is parsed from text, so the case needs no asset file; its one animator state is the
// one the checks look for.
struct DancerTest : PlayerWorld {
  std::shared_ptr<engine::Template> dancer = engine::Template::ParseText(
      R"({"name": "Dancer", "components": [{"type": "Animator", "states": [{"name": "HiveWaltz"}]}],
          "children": [{"name": "Model"}]})",
      "dancer.json");
};
}  // namespace

TEST_F(DancerTest, ThePlayerTurnsIntoADancerUnderTheLevel_FacingBack_DancingAfterAFifthToTwoFifthsOfASecond) {
  engine::SceneObject& level = world->CreateObject("Level");
  // This parent is static and outlives the world, so the case resets it at the end.
  Base::B_LC_LevelManager::ObjectSpawnParent = &level.transform();
  std::vector<double> starts;
  // Fixed seeds make each random delay repeatable, and twelve of them give enough samples to judge
  // the range.
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    engine::Random::InitState(seed);
    auto& p = Player<>();
    p.GetComponent<engine::SplineFollower>()->spline = nullptr;  // keeps the yaw set here
    p.transform().SetLocalScale(glm::vec3(1.5f));
    p.transform().SetEulerAngles({0, 30, 0});
    auto* main = p.GetComponent<PlayerMain>();
    main->HiveWaltzer = dancer;
    Frames(1);
    PressStart();
    (void)main->DeactivatePlayer();
    engine::Ref<engine::SceneObject> spawned = main->dancer();
    ASSERT_TRUE(spawned);
    EXPECT_EQ(spawned->transform().parent(), &level.transform());
    EXPECT_EQ(spawned->transform().localScale(), glm::vec3(1.5f));
    auto* animator = spawned->GetComponent<engine::Animator>();
    double t = 0;
    // Steps of 1 ms measure the delay closely; the limit of 1 s ends the loop if the dance never
    // starts.
    while (!animator->IsPlaying("HiveWaltz") && t < 1.0) {
      Frames(1, 0.001f);
      t += 0.001;
    }
    starts.push_back(t);
    EXPECT_FLOAT_EQ(animator->speed, 0.7f);
    // Carries on to 0.31 s so the turn is over before the yaw is read. A delay longer than that
    // has already passed it, and the loop does nothing.
    for (; t < 0.31; t += 0.001) Frames(1, 0.001f);
    // The player's yaw of 30 degrees plus half a turn gives 210.
    EXPECT_NEAR(spawned->transform().eulerAngles().y, 210.0f, 0.01f) << "turned to face backwards within 0.3 s";
    // Player and dancer both go, so the next seed starts without leftovers from this one.
    world->Destroy(p);
    world->Destroy(*spawned);
  }
  for (double s : starts) {
    // The margins allow for the 1 ms steps and the rounding that builds up in t.
    EXPECT_GE(s, 0.2 - 1e-3);
    EXPECT_LE(s, 0.4 + 2e-3);
  }
  // A fixed delay could also lie inside the range; a spread of more than 50 ms shows that it
  // varies.
  EXPECT_GT(*std::max_element(starts.begin(), starts.end()) - *std::min_element(starts.begin(), starts.end()), 0.05);
  Base::B_LC_LevelManager::ObjectSpawnParent.reset();
}

TEST_F(DancerTest, ATrailStreamsAfterHalfASecondOrMore_ForAtMostSevenSeconds_EndingAtHalfItsWidth) {
  auto& p = Player<PlayerTrailManager>();
  auto& trailObject = world->CreateObject("Trail", &p.transform());
  auto& trail = trailObject.AddComponent<engine::TrailRenderer>();
  auto* trails = p.GetComponent<PlayerTrailManager>();
  Frames(1);
  PressStart();
  (void)trails->StartRoutine(trails->randomTrails(PlayerTrailManager::TrailInfo(trail, {0, 1, 0})));
  // Checked before another frame runs: starting the routine is enough to put the trail out and set
  // its time to zero.
  EXPECT_FALSE(trail.emitting);
  EXPECT_EQ(trail.time, 0.0f);
  // Watch several streaks in 10 ms frames.
  double idleFor = 0, streamFor = 0;
  bool wasEmitting = false;
  int streaks = 0;
  // 6000 frames of 10 ms are 60 s, long enough for several pauses and streaks.
  for (int i = 0; i < 6000; ++i) {
    Frames(1, 0.01f);
    if (trail.emitting) {
      if (!wasEmitting) {
        ++streaks;
        // The pause and the streak are counted in whole frames, so each bound allows one frame of
        // 10 ms plus 1 ms for rounding.
        EXPECT_GE(idleFor, 0.5 - 0.011);
        EXPECT_GE(trail.startWidth, 0.2f);
        EXPECT_LE(trail.startWidth, 2.0f);
        EXPECT_FLOAT_EQ(trail.endWidth, trail.startWidth * 0.5f);
        // Position and width are checked in the first frame of a streak; the distance is measured
        // from the offset given to TrailInfo.
        EXPECT_LE(glm::distance(trailObject.transform().localPosition(), glm::vec3(0, 1, 0)), 10.0f);
        streamFor = 0;
      }
      streamFor += 0.01;
      EXPECT_LE(streamFor, 7.0 + 0.011);
      idleFor = 0;
    } else {
      idleFor += 0.01;
    }
    wasEmitting = trail.emitting;
  }
  EXPECT_GE(streaks, 3) << "the routine starts itself again";
}
