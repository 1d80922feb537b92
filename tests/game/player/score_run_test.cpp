#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "game/player/player_main.h"
#include "game/player/player_movement_control.h"
#include "game/track/player_shield.h"
#include "game/scoring/combo_system.h"
#include "game/scoring/level_score.h"
#include "game/scoring/score_system.h"
#include "game/track/i_extra_point.h"
#include "tests/game/player/scored_run.h"
#include "tests/game/track/track_fixture.h"

namespace {
// A straight track along +Z with the shipped player on it at its start speed (10 units a
// second), the scene's score, combo and level score, and shipped track objects placed
// on the centre line by distance.
struct ScoreRun : TrackFixture {
  engine::SplineComputer* track = nullptr;
  engine::SceneObject* player = nullptr;
  LevelScore* level = nullptr;

  void SetUp() override {
    TrackFixture::SetUp();
    level = &AddLevelScoring(*world, &world->CreateObject("Scoring"), 3.0f);
    player = &AddPlayerOnStraightTrack(*world, 300.0f, &track);
  }
  void TearDown() override {
    ForgetLevelScoring();
    TrackFixture::TearDown();
  }
  engine::SceneObject& Place(const std::string& prefab, float z, float x = 0.0f) {
    engine::SceneObject& o = world->Instantiate("Prefabs/Track/" + prefab);
    o.transform().SetPosition(glm::vec3(x, 0.0f, z));
    return o;
  }
  void Go() {
    Frame();
    Frame();
    Base::B_CES_CentralEventSystem::Raise(Base::B_CES_CentralEventSystem::BTN_OnStartPressed);
  }
  // Flies on until the bee is `z` along the track.
  void FlyTo(float z) {
    for (int guard = 0; guard < 6000 && player->transform().position().z < z; ++guard) Frame();
  }
  engine::SplineFollower& follower() { return *player->GetComponent<engine::SplineFollower>(); }
};
}  // namespace

// Six followers 0.3 s apart build a combo (the sixth scores a bonus point for the five
// before it); a coin long after the combo ran out scores its 1 alone; a honey wall 5.
TEST_F(ScoreRun, ScriptedRun_ScoresFollowersCoinAndWall_WithTheComboBonus) {
  std::vector<engine::SceneObject*> followers;
  for (float z : {20.0f, 23.0f, 26.0f, 29.0f, 32.0f, 35.0f}) followers.push_back(&Place("Follower", z));
  Place("Follower", 50.0f, 3.5f);  // out of the bee's way: never gathered
  Place("ExtraPoint", 70.0f);
  Place("HoneyWall", 100.0f);
  Go();

  FlyTo(36.0f);
  EXPECT_EQ(level->Score(), 1 + 1 + 1 + 1 + 1 + 2);
  EXPECT_EQ(level->Combo(), 6);
  FlyTo(110.0f);
  EXPECT_EQ(level->Combo(), 0) << "the coin and the wall came after the combo ran out, one at a time";
  EXPECT_EQ(level->Score(), 7 + 1 + 5);
  EXPECT_EQ(level->followersGathered(), 6);
  EXPECT_EQ(level->pickupsGathered(), 7);
  EXPECT_EQ(level->pickupsTotal(), 8);
  EXPECT_EQ(LevelScore::StarsFor(level->pickupsGathered(), level->pickupsTotal()), 2);
  // The glow ring of a pickup stays on the track side: gone once it joined.
  EXPECT_LT(followers.front()->transform().GetChild(1)->localScale().x, 0.01f);

  // A new level starts from nothing.
  Base::B_CES_CentralEventSystem::Raise(Base::B_CES_CentralEventSystem::OnAfterLevelLoaded);
  EXPECT_EQ(level->Score(), 0);
  EXPECT_EQ(level->followersGathered(), 0);
}

TEST_F(ScoreRun, Coin_FlownThroughTwice_ScoresOnceAndIsGone) {
  engine::SceneObject& coin = Place("ExtraPoint", 20.0f);
  Go();
  FlyTo(25.0f);
  RunUntil(now + 0.5f);
  EXPECT_EQ(level->Score(), 1);
  EXPECT_FALSE(coin.activeSelf()) << "the coin is gone once it popped";
  follower().SetPercent(0.0);
  FlyTo(25.0f);
  EXPECT_EQ(level->Score(), 1);
  // Even asked again directly, a taken coin scores nothing more.
  (void)coin.GetComponent<IExtraPoint>()->OnInteraction();
  EXPECT_EQ(level->Score(), 1);
}

// A knock-back breaks the run: the combo built just before it ends at once (well inside
// its window), and the next pickup starts a fresh one.
TEST_F(ScoreRun, KnockBack_EndsTheRunningCombo_AndTheNextPickupStartsAfresh) {
  for (float z : {20.0f, 23.0f, 26.0f}) Place("Follower", z);
  Place("KnockBack", 40.0f);
  Go();
  FlyTo(27.0f);
  ASSERT_EQ(level->Combo(), 3);
  FlyTo(36.0f);
  RunUntil(now + 0.4f);
  ASSERT_EQ(follower().direction, engine::SplineDirection::Backward) << "thrown back";
  EXPECT_EQ(level->Combo(), 0) << "the combo ends with the swarm";
  const std::int32_t before = level->Score();
  RunUntil(now + 3.0f);
  Place("Follower", player->transform().position().z + 6.0f);
  FlyTo(player->transform().position().z + 8.0f);
  EXPECT_EQ(level->Combo(), 1);
  EXPECT_EQ(level->Score(), before + 1);
}

// The star's shield lasts five seconds of flight: a knock-back met 3 or 4.5 s after the
// star is flown through, one met after 6 s throws the bee back.
TEST_F(ScoreRun, GodModeStar_ShieldsFromKnockBacks_ForFiveSecondsOnly) {
  struct Case {
    float secondsAfterStar;
    bool thrownBack;
  };
  for (Case c : {Case{3.0f, false}, Case{4.5f, false}, Case{6.0f, true}}) {
    TearDown();
    SetUp();
    Place("GodMode", 10.0f);
    const float knockAt = 10.0f + 10.0f * c.secondsAfterStar;
    Place("KnockBack", knockAt);
    Go();
    FlyTo(11.0f);
    auto* shield = player->GetComponent<PlayerShield>();
    ASSERT_TRUE(shield->Active());
    FlyTo(knockAt - 3.0f);
    RunUntil(now + 0.4f);  // the bee meets the ball about 1.5 units before its centre
    EXPECT_EQ(follower().direction == engine::SplineDirection::Backward, c.thrownBack) << c.secondsAfterStar << " s";
    EXPECT_EQ(player->GetComponent<PlayerMovementControl>()->CanMove, !c.thrownBack) << c.secondsAfterStar << " s";
  }
}
