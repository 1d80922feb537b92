#include <cmath>
#include <filesystem>
#include <string>
#include <vector>
#include <algorithm>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/platform/application.h"
#include "engine/platform/preferences.h"
#include "game/audio/sound_manager.h"
#include "game/player/player_follower_manager.h"
#include "game/player/player_movement_control.h"
#include "game/track/track_placement.h"
#include "game/track/wind_lane.h"
#include "player_test_support.h"

namespace {
namespace fs = std::filesystem;

// A bee at 10 units a second down a straight 200-unit track, steering range 4 either way,
// and a wind lane from 60 to 100 units along it.
struct WindTest : PlayerWorld {
  PlayerMovementControl* move = nullptr;
  engine::SplineFollower* follower = nullptr;
  WindLane* lane = nullptr;

  void Make(float strength, float length = 40.0f) {
    engine::SceneObject& l = world->CreateObject("WindLane");
    auto& placement = l.AddComponent<TrackPlacement>();
    placement.track = track;
    placement.percent = 0.3f;
    placement.Place();
    lane = &l.AddComponent<WindLane>();
    lane->Strength = strength;
    lane->Length = length;
    engine::SceneObject& p = Player<PlayerMovementControl, PlayerFollowerManager>();
    move = p.GetComponent<PlayerMovementControl>();
    move->MovementClamp = {4, 1};
    move->CurrentForwardSpeed = 10.0f;
    follower = p.GetComponent<engine::SplineFollower>();
    Frames(1);
    PressStart();
  }
  float along() const { return static_cast<float>(follower->percent()) * 200.0f; }
  float x() const { return follower->motion.offset.x; }
  // Flies on until the bee is this far along.
  void FlyTo(float units) {
    for (int i = 0; i < 60 * 30 && along() < units; ++i) Frames(1);
  }
};
}  // namespace

// Left alone, the bee drifts with the wind only while it is inside the lane, at the lane's
// strength, the way it blows; before the lane and after it nothing moves it.
TEST_F(WindTest, LeftAlone_TheBeeDriftsWithTheWind_OnlyInsideTheLane_TheWayItBlows) {
  for (const float strength : {2.0f, -2.0f, 5.0f}) {
    SCOPED_TRACE(strength);
    world.reset();
    SetUp();
    Make(strength);
    FlyTo(59.0f);
    EXPECT_EQ(x(), 0.0f) << "no wind before the lane";
    EXPECT_FALSE(lane->inside());
    FlyTo(70.0f);
    EXPECT_TRUE(lane->inside());
    // About a second inside: the strength, the way it blows (the steering range bounds it).
    const float expected = std::clamp(strength * 1.0f, -4.0f, 4.0f);
    EXPECT_NEAR(x(), expected, 0.25f);
    EXPECT_NEAR(move->MovementDelta.x, x(), 1e-4f) << "the drag target drifts with the bee";
    FlyTo(100.5f);
    const float leaving = x();
    EXPECT_LE(std::fabs(leaving), 4.0f + 1e-4f) << "never beyond the steering range";
    FlyTo(140.0f);
    EXPECT_FALSE(lane->inside());
    EXPECT_EQ(x(), leaving) << "no wind after the lane";
  }
}

// A held finger that steers against the wind keeps the bee on its line through the lane;
// a held finger that does not is carried off it.
TEST_F(WindTest, SteeringAgainstTheWind_HoldsTheLine_AHeldStillFingerIsCarriedOff) {
  for (const bool counter : {true, false}) {
    SCOPED_TRACE(counter);
    world.reset();
    SetUp();
    Make(3.0f);
    Press();
    FlyTo(58.0f);
    float worst = 0.0f;
    while (along() < 99.0f) {
      // The wind moves the drag target by 3 units a second; one axis unit of drag moves it
      // 110/60 units.
      if (counter && lane->inside()) Drag(-3.0f * kDt * 60.0f / 110.0f);
      Frames(1);
      worst = std::max(worst, std::fabs(x()));
    }
    if (counter)
      EXPECT_LT(worst, 0.1f);
    else
      EXPECT_GT(worst, 3.5f);
    Release();
  }
}

// Broken numbers blow no wind at all (and show no streaks): the bee flies the whole track
// straight, never thrown off.
TEST_F(WindTest, BrokenNumbers_HoldTheWindAtNone_AndShowNoStreaks) {
  struct Case {
    float strength, length;
  };
  for (const Case& c : {Case{NAN, 40}, Case{INFINITY, 40}, Case{-INFINITY, 40}, Case{50.0f, 40}, Case{-6.5f, 40},
                        Case{3, 0}, Case{3, -10}, Case{3, NAN}, Case{3, INFINITY}, Case{3, 1e6f}}) {
    SCOPED_TRACE(std::to_string(c.strength) + " " + std::to_string(c.length));
    world.reset();
    SetUp();
    Make(c.strength, c.length);
    FlyTo(190.0f);
    EXPECT_EQ(x(), 0.0f);
    EXPECT_EQ(move->MovementDelta.x, 0.0f);
    EXPECT_EQ(lane->Push(), 0.0f);
    int shown = 0;
    for (std::size_t i = 0; i < lane->transform().childCount(); ++i) shown += lane->transform().GetChild(i)->gameObject().activeSelf();
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(errors.empty());
  }
}

// The streaks lie in the lane, across the road, and drift the way the wind blows.
TEST_F(WindTest, TheStreaks_LieInTheLane_AndDriftTheWayTheWindBlows) {
  for (const float strength : {2.0f, -2.0f}) {
    SCOPED_TRACE(strength);
    world.reset();
    SetUp();
    Make(strength);
    ASSERT_EQ(lane->transform().childCount(), static_cast<std::size_t>(WindLane::kStreaks));
    int with = 0, against = 0;
    for (int frame = 0; frame < 30; ++frame) {
      std::vector<float> before;
      for (std::size_t i = 0; i < WindLane::kStreaks; ++i) before.push_back(lane->transform().GetChild(i)->position().x);
      Frames(1);
      for (std::size_t i = 0; i < WindLane::kStreaks; ++i) {
        const glm::vec3 at = lane->transform().GetChild(i)->position();
        EXPECT_GE(at.z, 60.0f - 1e-3f);
        EXPECT_LE(at.z, 100.0f + 1e-3f);
        EXPECT_LE(std::fabs(at.x), 5.0f + 1e-3f) << "within the road's width";
        const float moved = (at.x - before[i]) * strength;
        with += moved > 0.0f;
        against += moved < 0.0f;
      }
    }
    // A streak going round from one edge to the other moves back once.
    EXPECT_GT(with, 10 * against);
  }
}

// Entering the lane sounds a whoosh once; flying on inside it sounds nothing more.
TEST_F(WindTest, EnteringTheLane_SoundsOneWhoosh) {
  const fs::path data = fs::temp_directory_path() / ("beeline_wind_" + std::to_string(::getpid()));
  fs::remove_all(data);
  engine::Application::SetPersistentDataPath(data);
  engine::PlayerPrefs::Reload();
  SoundManager* sound = &world->CreateObject("Sound").AddComponent<SoundManager>();
  Make(2.0f);
  FlyTo(58.0f);
  const int before = sound->timesPlayed(Sfx::Boost);
  FlyTo(99.0f);
  EXPECT_EQ(sound->timesPlayed(Sfx::Boost), before + 1);
  world.reset();
  engine::Application::SetPersistentDataPath({});
  engine::PlayerPrefs::Reload();
  fs::remove_all(data);
}
