#include <gtest/gtest.h>

#include <string>

#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "game/audio/sound_manager.h"
#include "game/player/player_movement_control.h"
#include "game/track/i_boost_ring.h"
#include "tests/game/track/track_fixture.h"

namespace {
// The shipped player flying a straight track along +Z on the centre line at 10 units a
// second, with the game's sounds counted on the silent device, and shipped rings placed
// across the track.
struct RingRun : TrackFixture {
  engine::SceneObject* player = nullptr;
  SoundManager* sound = nullptr;

  void SetUp() override {
    TrackFixture::SetUp();
    sound = &world->CreateObject("Sound").AddComponent<SoundManager>();
    auto& track = world->CreateObject("Track").AddComponent<engine::SplineComputer>();
    track.SetPoints({{0, 0, 0}, {0, 0, 150}, {0, 0, 300}});
    player = &world->Instantiate("Prefabs/Player");
    player->GetComponent<engine::SplineFollower>()->spline = &track;
  }
  IBoostRing& PlaceRing(float z, float x, float y = 0.0f) {
    engine::SceneObject& o = world->Instantiate("Prefabs/Track/BoostRing");
    o.transform().SetPosition(glm::vec3(x, y, z));
    return *o.GetComponent<IBoostRing>();
  }
  void Go() {
    Frame();
    Frame();
    Base::B_CES_CentralEventSystem::Raise(Base::B_CES_CentralEventSystem::BTN_OnStartPressed);
  }
  float Speed() const { return player->GetComponent<engine::SplineFollower>()->followSpeed; }
};
}  // namespace

// The middle boosts as a boost does (its sound, the bee faster); the rim, sideways or
// above and below, and the space beside the hoop do nothing, though the bee touches the
// ring's trigger in each.
TEST_F(RingRun, TheMiddleBoosts_TheRimOrBesideItDoesNot) {
  struct Case {
    const char* what;
    float x, y;  // the ring's place; the bee flies the centre line 0.8 above the track
    bool boosts;
  };
  for (const Case& c : {Case{"through the middle", 0.0f, 0.0f, true}, Case{"off the middle, still inside", 0.7f, 0.0f, true},
                        Case{"through the side of the rim", 1.3f, 0.0f, false},
                        Case{"through the bottom of the rim", 0.0f, 0.6f, false},
                        Case{"beside the ring", 2.6f, 0.0f, false}}) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    IBoostRing& ring = PlaceRing(20.0f, c.x, c.y);
    Go();
    const float cruising = Speed();
    RunUntil(now + 2.5f);
    EXPECT_EQ(sound->timesPlayed(Sfx::Boost), c.boosts ? 1 : 0);
    if (c.boosts) {
      EXPECT_GT(Speed(), cruising + 1.0f) << "boosted";
      EXPECT_FALSE(ring.GetComponent<engine::Collider>()->enabled()) << "gone until it comes back";
    } else {
      EXPECT_NEAR(Speed(), cruising, 1e-3f);
      EXPECT_TRUE(ring.GetComponent<engine::Collider>()->enabled()) << "a miss leaves the ring as it was";
    }
  }
}

// One boost for one pass through the middle, however long the bee is inside the hoop's
// trigger; the ring that came back boosts the next pass again.
TEST_F(RingRun, OnceAPass_AndAgainOnceItCameBack) {
  PlaceRing(20.0f, 0.0f);
  Go();
  RunUntil(now + 2.5f);
  EXPECT_EQ(sound->timesPlayed(Sfx::Boost), 1);
  RunUntil(now + 6.0f);  // the ring is back
  player->GetComponent<engine::SplineFollower>()->SetPercent(0.0);
  RunUntil(now + 2.5f);
  EXPECT_EQ(sound->timesPlayed(Sfx::Boost), 2);
}
