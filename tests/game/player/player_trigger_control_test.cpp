/*
 * Checks what happens when the player touches objects on the track: which effect is chosen,
 * whether the object is used up, and which touches are ignored. Some tests call OnTriggerEnter by
 * hand to isolate the decision; the last flies the player through real colliders, so that physics
 * delivers the touches. A disabled collider is the sign of a consumed object, while the effects
 * are read from the movement module, the follower and the swarm.
 */
#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "game/player/player_follower_manager.h"
#include "game/player/player_movement_control.h"
#include "game/player/player_trigger_control.h"
#include "game/track/i_follower.h"
#include "game/track/i_knocback.h"
#include "game/track/i_speed_boost.h"
#include "game/track/interactable_base.h"
#include "player_test_support.h"

namespace {
// The pointers are valid for one world only; a test that resets the world has to call SetUp and
// Make again before using them.
struct TriggerTest : PlayerWorld {
  engine::SceneObject* player = nullptr;
  PlayerTriggerControl* trigger = nullptr;
  PlayerMovementControl* move = nullptr;
  PlayerFollowerManager* swarm = nullptr;
  engine::SplineFollower* follower = nullptr;

  void Make() {
    player = &Player<PlayerMovementControl, PlayerTriggerControl, PlayerFollowerManager>();
    player->AddComponent<engine::SphereCollider>().SetIsTrigger(true);
    player->AddComponent<engine::Rigidbody>().SetIsKinematic(true);
    trigger = player->GetComponent<PlayerTriggerControl>();
    move = player->GetComponent<PlayerMovementControl>();
    swarm = player->GetComponent<PlayerFollowerManager>();
    follower = player->GetComponent<engine::SplineFollower>();
    // Set before the first frame, so that the start takes 10 as the forward speed.
    move->CurrentForwardSpeed = 10;
    Frames(1);
  }
  template <class T = InteractableBase>
  T& Object(InteractableType type, float value, glm::vec3 at = {0, 0, 30}) {
    engine::SceneObject& o = world->CreateObject("Track object");
    o.transform().SetPosition(at);
    world->CreateObject("Model", &o.transform());
    o.AddComponent<engine::BoxCollider>().SetIsTrigger(true);
    T& it = o.AddComponent<T>();
    it.Itype = type;
    it.Value = value;
    return it;
  }
  // The object must carry a collider, as the result is dereferenced unchecked; Object() adds one.
  static engine::Collider& ColliderOf(engine::Component& c) { return *c.gameObject().GetComponent<engine::Collider>(); }
};
}  // namespace

TEST_F(TriggerTest, EachTypeIsConsumedAndChoosesItsEffect) {
  struct Case {
    InteractableType type;
    float speedAfterOneSecond;
    bool canMove;
    std::size_t followers;
  };
  // With a value of 3 and a start speed of 10, a boost ends at 13 and a slow-down at 7. After a
  // knock-back the player is still stunned one second later, hence 0 and no movement.
  const Case cases[] = {
      {InteractableType::SpeedBoost, 13, true, 0}, {InteractableType::SlowDown, 7, true, 0},
      {InteractableType::ExtraPoint, 10, true, 0}, {InteractableType::GodMode, 10, true, 0},
      {InteractableType::KockBack, 0, false, 0},   {InteractableType::Follower, 10, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(engine::EnumName(c.type));
    world.reset();
    SetUp();
    Make();
    PressStart();
    // Off the line and 100 units ahead, out of reach within the second flown, so the effect can
    // come only from the direct call.
    InteractableBase& it = Object(c.type, 3, {5, 0, 100});
    Frames(1);
    trigger->OnTriggerEnter(ColliderOf(it));
    EXPECT_FALSE(ColliderOf(it).enabled()) << "consumed";
    // A speed change takes one second to build up, so the full value is reached just here.
    Seconds(1.0);
    EXPECT_NEAR(follower->followSpeed, c.speedAfterOneSecond, 1e-3f);
    EXPECT_EQ(move->CanMove, c.canMove);
    EXPECT_EQ(swarm->Followers.size(), c.followers);
  }
}

TEST_F(TriggerTest, BeforeTheStart_AnUnknownType_OrAnObjectThatIsNoInteractable_IsIgnoredAndKeepsItsCollider) {
  Make();
  InteractableBase& early = Object(InteractableType::SpeedBoost, 3);
  // A number outside the listed types reaches the branch for unknown ones.
  InteractableBase& odd = Object(static_cast<InteractableType>(42), 3);
  engine::SceneObject& wall = world->CreateObject("Wall");
  auto& wallCollider = wall.AddComponent<engine::BoxCollider>();
  Frames(1);
  trigger->OnTriggerEnter(ColliderOf(early));
  EXPECT_TRUE(ColliderOf(early).enabled());
  // An untouched routine list shows that the early touch was dropped and not stored for the start.
  EXPECT_TRUE(move->BoostRoutines.empty());
  // No frame is ticked from here on, so physics cannot add touches of its own to those made by
  // hand.
  PressStart();
  trigger->OnTriggerEnter(ColliderOf(odd));
  trigger->OnTriggerEnter(wallCollider);
  EXPECT_TRUE(ColliderOf(odd).enabled());
  EXPECT_TRUE(move->BoostRoutines.empty());
  trigger->OnTriggerEnter(ColliderOf(early));
  EXPECT_FALSE(ColliderOf(early).enabled()) << "the object kept at the start still acts later";
  EXPECT_EQ(move->BoostRoutines.size(), 1u);
}

TEST_F(TriggerTest, FlyingThroughTheTrack_BoostsOnce_IsKnockedBackAndLosesTheSwarm_ThenGathersAgainDuringTheStun) {
  Make();
  IFollower& first = Object<IFollower>(InteractableType::Follower, 0, {0, 0, 5});
  ISpeedBoost& boost = Object<ISpeedBoost>(InteractableType::SpeedBoost, 5, {0, 0, 10});
  IKnocback& knock = Object<IKnocback>(InteractableType::KockBack, 1.0f, {0, 0, 30});
  Frames(1);
  PressStart();
  // At 10 units a second this reaches z = 8, past the pickup at 5 but short of the boost at 10.
  Seconds(0.8);  // through the first pickup
  ASSERT_EQ(swarm->Followers.size(), 1u);
  Seconds(0.5);  // through the boost
  EXPECT_EQ(move->BoostRoutines.size(), 1u);
  EXPECT_FALSE(ColliderOf(boost).enabled());
  // By now the boost has risen to 10 + 5 = 15. The player is at roughly 27 if the rise is even,
  // just before the knock-back at 30.
  Seconds(1.0);
  EXPECT_GT(follower->followSpeed, 14.0f);
  Seconds(0.5);  // into the knock-back at 30
  EXPECT_FALSE(move->CanMove);
  EXPECT_FALSE(ColliderOf(knock).enabled());
  EXPECT_TRUE(swarm->Followers.empty());
  Seconds(0.5);
  // Its collider stays off, so this body falls without being picked up a second time.
  EXPECT_NE(first.GetComponent<engine::Rigidbody>(), nullptr) << "the lost follower is thrown away by physics";
  EXPECT_FALSE(ColliderOf(first).enabled()) << "and never joins again";
  // A pickup touched while stunned joins the new swarm.
  IFollower& late = Object<IFollower>(InteractableType::Follower, 0, player->transform().position());
  // Gives the new object time to start and physics at least two 0.02 s steps to report the
  // overlap.
  Frames(3);
  EXPECT_EQ(swarm->Followers.size(), 1u);
  // Compares identity as well as count: the one member must be the late pickup and not the lost
  // follower returning.
  EXPECT_EQ(swarm->Followers[0]._transform.get(), &late.transform());
}
