/*
 * Flies a bee off the end of a short track and checks what follows: the switch to the bonus
 * spline, how far the swarm's size lets it go, the boost, the end of the level and the multiplied
 * score. A test calls Make to build the splines and the player, Gather to set the swarm, then
 * PressStart, and lets time run; the swarm must be complete before the track's end, where the clip
 * is worked out from it.
 */
#include <gtest/gtest.h>

#include "game/player/player_follower_manager.h"
#include "game/player/player_movement_control.h"
#include "game/player/spline_tier.h"
#include "game/scoring/bonus_steps.h"
#include "game/scoring/level_score.h"
#include "player_test_support.h"

namespace {
struct EndOfTrackTest : PlayerWorld {
  engine::SceneObject* player = nullptr;
  PlayerMovementControl* move = nullptr;
  engine::SplineFollower* follower = nullptr;
  PlayerMain* main = nullptr;
  engine::SplineComputer* bonus = nullptr;

  // The bonus spline starts where the 20-unit track ends and is 200 units long, so a clip of 0.1
  // is 20 units of flight. Without a tier the spline still exists, but the movement control has no
  // link to it.
  void Make(bool withTier = true) {
    track->SetPoints({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}});
    bonus = &Spline("Bonus", {{0, 0, 20}, {0, 0, 120}, {0, 0, 220}});
    player = &Player<PlayerMovementControl, PlayerFollowerManager>();
    move = player->GetComponent<PlayerMovementControl>();
    follower = player->GetComponent<engine::SplineFollower>();
    main = player->GetComponent<PlayerMain>();
    move->CurrentForwardSpeed = 20;
    if (withTier) {
      auto& tier = bonus->gameObject().AddComponent<SplineTier>();
      tier.SplineToConnect = bonus;
      move->Tier = &tier;
    }
    Frames(1);
  }
  // Hands bare objects straight to the swarm, so its size is exact and no pickup has to be flown
  // through.
  void Gather(int n) {
    auto* swarm = player->GetComponent<PlayerFollowerManager>();
    for (int i = 0; i < n; ++i) (void)swarm->AddNewFollower(world->CreateObject("F").transform());
  }
};
}  // namespace

TEST_F(EndOfTrackTest, TheEndOfTheTrack_LeadsOntoTheBonusStretch_ClippedBySwarmSize_AndBoosted) {
  struct Case {
    int followers;
    double clipTo;
  };
  // The clip is 0.1 plus 0.07 a follower, capped at 0.8: five give 0.1 + 0.35 = 0.45, while
  // fourteen would give 1.08 and stay at 0.8.
  for (const Case c : {Case{0, 0.1}, Case{1, 0.17}, Case{5, 0.45}, Case{10, 0.8}, Case{14, 0.8}}) {
    SCOPED_TRACE(c.followers);
    world.reset();
    SetUp();
    Make();
    Gather(c.followers);
    PressStart();
    Seconds(1.1);  // 20 units at 20 units per second
    EXPECT_TRUE(move->EndingReached);
    EXPECT_EQ(follower->spline.get(), bonus);
    EXPECT_NEAR(follower->clipTo(), c.clipTo, 1e-6);
    EXPECT_TRUE(main->CanPlay) << "the first end never ends the level";
    EXPECT_EQ(move->BoostRoutines.size(), 1u);
    Seconds(1.0);
    EXPECT_GT(follower->followSpeed, 20.0f + 21.0f) << "22 units per second more over 1 s";
  }
}

TEST_F(EndOfTrackTest, TheBonusStretch_FollowsItsAuthoredTuning) {
  Make();
  // These values differ from the ones the cases above rest on, so a number fixed in the code would
  // show. One follower of four gives 0.3, below the 0.5 cap.
  move->BonusClipBase = 0.2f;
  move->BonusClipSpan = 0.4f;
  move->BonusFullSwarm = 4.0f;
  move->BonusClipMax = 0.5f;
  move->BonusBoost = 6.0f;
  Gather(1);
  PressStart();
  Seconds(1.1);
  ASSERT_TRUE(move->EndingReached);
  EXPECT_NEAR(follower->clipTo(), 0.2 + 0.4 / 4, 1e-6);
  Seconds(1.0);
  EXPECT_NEAR(follower->followSpeed, 26.0f, 0.5f) << "6 units per second more";
}

TEST_F(EndOfTrackTest, TheEndOfTheBonusStretch_EndsTheLevel_DancesTheSwarmThenDeactivatesThePlayer) {
  Make();
  PressStart();
  Seconds(1.1);
  ASSERT_TRUE(move->EndingReached);
  // 10 % of 200 units at about 40 units per second.
  Seconds(1.0);
  EXPECT_FALSE(move->CanMove);
  EXPECT_FALSE(move->CanAct);
  EXPECT_FALSE(main->CanPlay);
  EXPECT_FALSE(player->transform().GetChild(0)->gameObject().activeSelf());
  EXPECT_EQ(errors.size(), 2u) << "no game manager and no dancer template in this world";
}

// Where the bee stops on the bonus stretch multiplies the level's score: a step for every
// two followers (x2 at two, x6 at ten and over), none short of the first step.
TEST_F(EndOfTrackTest, WhereTheBeeStopsOnTheBonusStretch_MultipliesTheScore) {
  struct Case {
    int followers, multiplier;
  };
  // Five followers are clipped at 0.45, past the x3 step at 0.38 but short of the next, so an odd
  // follower adds distance without a step.
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{5, 3}, Case{9, 5}, Case{10, 6}, Case{14, 6}}) {
    SCOPED_TRACE(c.followers);
    world.reset();
    SetUp();
    auto& score = world->CreateObject("Score").AddComponent<ScoreSystem>();
    auto& level = world->CreateObject("Level").AddComponent<LevelScore>();
    level.scoreSystem = &score;
    Make();
    Gather(c.followers);
    PressStart();
    Frames(1);
    score.SetScore(7);
    Seconds(1.1);
    ASSERT_TRUE(move->EndingReached);
    EXPECT_EQ(score.Score(), 7) << "nothing multiplied before the bee stops";
    // The longest run is 0.8 of 200, or 160 units, about 4 seconds at some 40 units per second.
    Seconds(6.0);
    ASSERT_FALSE(move->CanMove) << "stopped";
    EXPECT_EQ(bonus_steps::MultiplierAt(follower->percent()), c.multiplier);
    EXPECT_EQ(level.bonusMultiplier(), c.multiplier);
    EXPECT_EQ(score.Score(), 7 * c.multiplier);
    // The score is already multiplied here, so the results must not multiply it again: at x3 they
    // hold 7 and 21, not 63.
    const LevelResults& r = level.FinishAs("");
    EXPECT_EQ(r.baseScore, 7);
    EXPECT_EQ(r.multiplier, c.multiplier);
    EXPECT_EQ(r.score, 7 * c.multiplier);
    // The pointer is static and outlives the world, so it is cleared before the next case builds
    // another level.
    LevelScore::instance = nullptr;
  }
}

TEST_F(EndOfTrackTest, WithoutABonusSpline_TheLevelEndsAtTheEndOfTheTrack) {
  Make(false);
  PressStart();
  Seconds(1.1);
  EXPECT_TRUE(move->EndingReached);
  EXPECT_FALSE(move->CanMove);
  EXPECT_FALSE(main->CanPlay);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.front().find("no bonus spline"), std::string::npos);
}
