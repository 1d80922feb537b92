#include <cmath>

#include <gtest/gtest.h>

#include "engine/tween/tween_system.h"
#include "game/player/player_follower_manager.h"
#include "game/player/player_movement_control.h"
#include "player_test_support.h"

namespace {
// The pointers refer to objects owned by the world. After world.reset() they dangle until SetUp
// and Make have run again.
struct MovementTest : PlayerWorld {
  engine::SceneObject* player = nullptr;
  PlayerMovementControl* move = nullptr;
  engine::SplineFollower* follower = nullptr;

  // Applies tune after the components exist but before their first frame, so the module starts up
  // with the tuned values already in place.
  void Make(std::function<void(PlayerMovementControl&)> tune = {}) {
    player = &Player<PlayerMovementControl, PlayerFollowerManager>();
    move = player->GetComponent<PlayerMovementControl>();
    follower = player->GetComponent<engine::SplineFollower>();
    if (tune) tune(*move);
    Frames(1);
  }
  float speed() const { return follower->followSpeed; }
};
}  // namespace

TEST_F(MovementTest, BeforeTheStart_TheFollowerStandsStill_AndGoGivesTheForwardSpeed) {
  Make([](PlayerMovementControl& m) { m.CurrentForwardSpeed = 8; });
  Frames(10);
  EXPECT_EQ(speed(), 0.0f);
  EXPECT_FALSE(move->CanMove);
  PressStart();
  // Checked with no frame in between: the press itself must hand the speed to the follower.
  EXPECT_EQ(speed(), 8.0f);
  EXPECT_TRUE(move->CanMove);
  EXPECT_TRUE(move->CanAct);
  const float z0 = player->transform().position().z;
  Seconds(1.0);
  // The tolerance leaves room for a frame more or less of travel, 8/60 = 0.13 units.
  EXPECT_NEAR(player->transform().position().z - z0, 8.0f, 0.2f);
}

TEST_F(MovementTest, Dragging_MovesTheTargetByAxisTimesASixtiethTimesSidewaySpeed_AndTheOffsetSmoothlyTowardsIt) {
  Make([](PlayerMovementControl& m) {
    // Steering needs an opened clamp, as the default one holds the player on the spline. Here x
    // may reach 4 either way and y 1.
    m.MovementClamp = {4, 1};
    m.RotationClamp = {0, 0, 30};
  });
  PressStart();
  Press();
  Frames(1);
  Drag(0.5f, 0.1f);
  Frames(1);
  // 0.5 axis units x 1/60 x 110 = 0.9167; the offset covers 5/60 of the way there.
  EXPECT_NEAR(move->MovementDelta.x, 0.5f * kDt * 110.0f, 1e-4f);
  EXPECT_NEAR(move->MovementDelta.y, 0.1f * kDt * 110.0f, 1e-4f);
  // The first step from zero: 0.9167 x 5/60 = 0.0764. The roll is worked out from this new offset
  // and not from the drag target: -0.0764 x 30/5 = -0.458, of which the first frame covers 5/60,
  // about -0.038.
  const float x = move->MovementDelta.x * kDt * 5.0f;
  EXPECT_NEAR(follower->motion.offset.x, x, 1e-5f);
  // Roll target -x * c / 5, approached at 5/60 of the way.
  EXPECT_NEAR(follower->motion.rotationOffset.z, (-x * 30.0f / 5.0f) * kDt * 5.0f, 1e-4f);
  // The drag target never passes the clamp.
  Drag(50.0f, -50.0f);
  Frames(1);
  // Unclamped, the target would be 0.92 + 50 x 110/60, about 92.6, and in y about -91.5.
  EXPECT_FLOAT_EQ(move->MovementDelta.x, 4.0f);
  EXPECT_FLOAT_EQ(move->MovementDelta.y, -1.0f);
}

TEST_F(MovementTest, TheSameDrag_OrTheSameHeldKey_SteersAsFarAtEveryFrameRate) {
  // A full screen-width drag (5 axis units) spread over a quarter of a second, then held:
  // 5 x 1/60 x 100 units at every rate, the figure of 60 fps. Half a second of the right
  // arrow is 2.5 axis units at any rate: half that.
  const float dragged = 5.0f / 60.0f * 100.0f;
  for (const float fps : {30.0f, 60.0f, 120.0f}) {
    SCOPED_TRACE(fps);
    const float dt = 1.0f / fps;
    // Drops the old world before SetUp builds the next, so the two never exist side by side.
    world.reset();
    SetUp();
    Make([](PlayerMovementControl& m) {
      // Wider than the 8.33 units steered, so the clamp cannot hide a difference between the
      // rates.
      m.MovementClamp = {20, 0};
      m.CurrentSidewaySpeed = 100;
    });
    PressStart();
    Press();
    Frames(1, dt);
    // Cut to a whole number: 7, 15 and 30 steps. Dividing the 5 units by the step count keeps the
    // total the same, even where 7.5 became 7.
    const int steps = static_cast<int>(fps / 4.0f);
    for (int i = 0; i < steps; ++i) {
      Drag(5.0f / static_cast<float>(steps));
      Frames(1, dt);
    }
    // Long enough for the smoothing to close the gap: at 30 fps a sixth of it goes per frame, for
    // 90 frames.
    Seconds(3.0, dt);
    EXPECT_NEAR(move->MovementDelta.x, dragged, 1e-3f);
    EXPECT_NEAR(follower->motion.offset.x, dragged, 1e-2f) << "the bee has settled on the target";

    // The pointer must be up so that the key alone moves the target in the second half.
    Release();
    Frames(1, dt);
    const float before = move->MovementDelta.x;
    input().Key(engine::KeyCode::LeftArrow, true);
    Seconds(0.5, dt);
    input().Key(engine::KeyCode::LeftArrow, false);
    Frames(1, dt);
    // The left arrow lowers x, so the later value is subtracted from the earlier: 2.5 x 100/60 =
    // 4.17 units.
    EXPECT_NEAR(before - move->MovementDelta.x, dragged / 2.0f, 1e-3f);
  }
}

TEST_F(MovementTest, WithTheDefaultClamp_ThePlayerCannotLeaveTheSpline) {
  Make();
  PressStart();
  Press();
  for (int i = 0; i < 30; ++i) {
    // Thirty such drags would add up to 55 units without the clamp.
    Drag(1.0f, 1.0f);
    Frames(1);
  }
  EXPECT_EQ(move->MovementDelta, glm::vec2(0.0f));
  EXPECT_EQ(follower->motion.offset, glm::vec2(0.0f));
}

TEST_F(MovementTest, Releasing_KeepsTheOffset_RollReturnsToZero_AndTouchingAgainContinuesFromTheKeptTarget) {
  Make([](PlayerMovementControl& m) {
    m.MovementClamp = {4, 0};
    m.RotationClamp = {0, 0, 30};
  });
  PressStart();
  Press();
  Frames(1);
  // Sets the target to 1.2 x 110/60 = 2.2, inside the clamp of 4, so the kept value is a steered
  // one and not the limit.
  Drag(1.2f);
  Seconds(2.0);
  const float held = follower->motion.offset.x;
  EXPECT_NEAR(held, move->MovementDelta.x, 1e-3f);
  EXPECT_LT(follower->motion.rotationOffset.z, -1.0f);
  Release();
  Seconds(2.0);
  // After two seconds the offset is still about 0.00006 short of its target. The tight comparison
  // shows that release stops it there and does not let it creep on.
  EXPECT_FLOAT_EQ(follower->motion.offset.x, held);
  EXPECT_NEAR(follower->motion.rotationOffset.z, 0.0f, 1e-3f);
  const glm::vec2 kept = move->MovementDelta;
  // Touches down at the centre again, although the drag had left the pointer at x = 399.6. That
  // jump must not count as a drag.
  Press();
  Frames(1);
  EXPECT_EQ(move->MovementDelta, kept);
}

TEST_F(MovementTest, TheRollLeansAgainstTheOffset_FullyAtFiveUnits) {
  struct Case {
    float offset, roll;
  };
  // The roll is -offset x 20/5, limited to 20 either way: 2.5 gives -10, while 7 would give -28
  // and stops at -20.
  const Case cases[] = {{0, 0}, {2.5f, -10}, {-2.5f, 10}, {5, -20}, {7, -20}, {-12, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    world.reset();
    SetUp();
    Make([&](PlayerMovementControl& m) {
      m.MovementClamp = {20, 0};
      m.RotationClamp = {0, 0, 20};
      m.RotationDelta = {3, 4, 0};
      m.CurrentRotationSmoothness = 1000;  // no smoothing: the target itself
      m.MovementDelta = {c.offset, 0};
    });
    // Offset and target are made equal, so nothing drifts sideways while the roll is measured.
    follower->motion.offset = {c.offset, 0};
    PressStart();
    Press();
    Frames(2);
    EXPECT_NEAR(follower->motion.rotationOffset.z, c.roll, 1e-3f);
    EXPECT_NEAR(follower->motion.rotationOffset.x, 3.0f, 1e-5f) << "pitch and yaw stay as authored";
    EXPECT_NEAR(follower->motion.rotationOffset.y, 4.0f, 1e-5f);
  }
}

TEST_F(MovementTest, SpeedOffsetsAddUp_AndUndoThemselvesInTurn) {
  Make([](PlayerMovementControl& m) { m.CurrentForwardSpeed = 10; });
  PressStart();
  move->SpeedOffset(4, 3);  // up over 0..1 s, held to 3 s, down over 3..4 s
  Seconds(1.5);
  move->SpeedOffset(6, 3);  // up over 1.5..2.5 s, down over 4.5..5.5 s
  Seconds(1.1);
  // At 2.6 s both rises are complete: 10 + 4 + 6.
  EXPECT_NEAR(speed(), 20.0f, 1e-3f);
  EXPECT_EQ(move->BoostTweens.size(), 2u);
  Seconds(1.5);
  // At 4.1 s the first boost has gone: 20 - 4. Going back to the speed from before it would lose
  // the second boost's 6.
  EXPECT_NEAR(speed(), 16.0f, 1e-3f) << "the first is taken back from the speed as it stood";
  Seconds(1.5);
  EXPECT_NEAR(speed(), 10.0f, 1e-3f);
  EXPECT_TRUE(move->BoostTweens.empty());
  EXPECT_EQ(move->BoostRoutines.size(), 2u) << "the routines are kept until a knock-back";
}

TEST_F(MovementTest, SpeedOffsetsWhoseRampsOverlap_EachTakeBackOnlyTheirOwnShare) {
  // A boost that ends (its speed falling) while another begins (rising), as at the end of
  // the track, where a boost flown just before it meets the bonus stretch's own. Were each
  // ramp tweened to a speed fixed when it began, the later one would write over the
  // earlier and the undo would leave the bee slower than it started, even flying back.
  Make([](PlayerMovementControl& m) { m.CurrentForwardSpeed = 10; });
  PressStart();
  move->SpeedOffset(6, 1);  // up over 0..1 s, down over 1..2 s
  Seconds(1.5);
  move->SpeedOffset(22, 2);  // up over 1.5..2.5 s, held to 3.5 s, down over 3.5..4.5 s
  Seconds(1.5);
  EXPECT_NEAR(speed(), 32.0f, 1e-3f) << "only the second is held";
  Seconds(2.0);
  EXPECT_NEAR(speed(), 10.0f, 1e-3f) << "both taken back, to the speed before either";
  EXPECT_TRUE(move->BoostTweens.empty());
}

TEST_F(MovementTest, AKnockBackDuringABoost_CancelsIt_ThrowsThePlayerBack_AndRecoversToTheStartSpeed) {
  Make([](PlayerMovementControl& m) { m.CurrentForwardSpeed = 10; });
  PressStart();
  Seconds(1.0);
  move->SpeedOffset(10, 5);
  Seconds(0.5);
  const float boosted = speed();
  // Half a second is mid-rise, so the knock-back meets an unfinished boost; the later checks mean
  // nothing unless the speed has climbed.
  ASSERT_GT(boosted, 12.0f);
  const float z0 = player->transform().position().z;
  move->KnockBack(1.0f);
  EXPECT_FALSE(move->CanMove);
  EXPECT_TRUE(move->BoostTweens.empty());
  EXPECT_TRUE(move->BoostRoutines.empty());
  EXPECT_EQ(follower->direction, engine::SplineDirection::Backward);
  EXPECT_FALSE(follower->applyDirectionRotation);
  Seconds(0.15);
  // The throw runs at twice the speed held at the impact. The follower's speed stays positive; the
  // direction set above turns the travel round.
  EXPECT_NEAR(speed(), 2.0f * boosted, 0.05f);
  EXPECT_LT(player->transform().position().z, z0) << "thrown back along the track";
  Seconds(0.1);
  EXPECT_EQ(speed(), 0.0f);
  EXPECT_FLOAT_EQ(move->CurrentSidewaySpeed, 110.0f * 0.2f);
  // A boost touched while stunned changes nothing but is recorded.
  move->SpeedOffset(5, 5);
  EXPECT_EQ(move->BoostRoutines.size(), 1u);
  EXPECT_TRUE(move->BoostTweens.empty());
  Seconds(1.0);  // the stun ends 1.2 s after the knock-back
  EXPECT_TRUE(move->CanMove);
  EXPECT_EQ(follower->direction, engine::SplineDirection::Forward);
  EXPECT_TRUE(follower->applyDirectionRotation);
  EXPECT_FLOAT_EQ(move->CurrentSidewaySpeed, 110.0f);
  Seconds(1.1);
  EXPECT_NEAR(speed(), 10.0f, 1e-3f) << "the start speed, not the boosted one";
  // Passes the time at which the cancelled boost, and the one touched during the stun, would have
  // been taken back. A leftover routine would pull the speed below 10.
  Seconds(6.0);
  EXPECT_NEAR(speed(), 10.0f, 1e-3f) << "the cancelled boost is never taken back";
}

TEST_F(MovementTest, ASecondKnockBackDuringTheFirst_BothRunToTheirEnd) {
  Make([](PlayerMovementControl& m) { m.CurrentForwardSpeed = 10; });
  PressStart();
  Seconds(0.5);
  move->KnockBack(1.0f);
  Seconds(0.5);
  move->KnockBack(1.0f);
  // Now 1.3 s after the first knock-back, whose stun lasts 1.2 s, but only 0.8 s after the second.
  Seconds(0.8);
  // The first one recovers on time although the second is still in its stun.
  EXPECT_TRUE(move->CanMove);
  EXPECT_GT(speed(), 0.0f);
  EXPECT_EQ(follower->direction, engine::SplineDirection::Forward);
  Seconds(2.0);
  EXPECT_TRUE(move->CanMove);
  EXPECT_NEAR(speed(), 10.0f, 1e-3f);
}
