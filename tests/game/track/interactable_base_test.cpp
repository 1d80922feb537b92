/*
 * These tests touch interactables on a simulated clock and watch two things over time, their scale
 * and whether their trigger collider is enabled. A speed boost or knockback object disarms at
 * contact, shrinks to nothing, waits, and grows back to the scale it recorded at start, while a
 * plain interactable just disarms. The tests run one frame before contact so that the scale gets
 * recorded, then measure times from the contact moment.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "game/track/i_knocback.h"
#include "game/track/i_speed_boost.h"
#include "game/track/interactable_base.h"
#include "track_fixture.h"

namespace {

struct InteractableFixture : TrackFixture {
  // Builds a trigger object around T and leaves it unstarted. Scale, type and value are set before
  // the caller's first Frame, so that is the state the component starts from. The world owns the
  // object, and the reference is good until it is destroyed.
  template <class T>
  T& Make(InteractableType editorType, glm::vec3 scale = glm::vec3(2.0f)) {
    engine::SceneObject& o = world->CreateObject("TrackObject");
    o.transform().SetLocalScale(scale);
    o.AddComponent<engine::BoxCollider>().SetIsTrigger(true);
    T& i = o.AddComponent<T>();
    i.Itype = editorType;
    i.Value = 4.0f;
    return i;
  }
  // The enabled flag of the collider stands for being touchable, so an object without a collider
  // must not be passed in.
  static bool Armed(const InteractableBase& i) { return i.GetComponent<engine::Collider>()->enabled(); }
  static float ScaleX(const InteractableBase& i) { return i.transform().localScale().x; }
};

}  // namespace

TEST_F(InteractableFixture, SpeedBoost_Touched_ShrinksAway_RegrowsFromFiveSeconds_ArmedOnlyWhenGrown) {
  ISpeedBoost& boost = Make<ISpeedBoost>(InteractableType::SpeedBoost);
  Frame();  // Start records the scale
  const float contact = now;
  EXPECT_EQ(boost.OnInteraction(), &boost);
  EXPECT_FALSE(Armed(boost));

  // RunUntil stops on whole 60 Hz frames, so 0.32 s after contact is really checked after 20
  // frames, at about 0.333 s.
  RunUntil(contact + 0.32f);
  EXPECT_NEAR(ScaleX(boost), 0.0f, 1e-4f);
  RunUntil(contact + 4.95f);
  EXPECT_NEAR(ScaleX(boost), 0.0f, 1e-4f);
  EXPECT_FALSE(Armed(boost));

  // The collider comes back after the growth has ended, not when it begins, so a half-grown boost
  // cannot be touched.
  RunUntil(contact + 5.2f);  // growing, still unarmed
  EXPECT_FALSE(Armed(boost));
  RunUntil(contact + 5.4f);
  EXPECT_NEAR(ScaleX(boost), 2.0f, 1e-4f);
  EXPECT_TRUE(Armed(boost));
  EXPECT_EQ(NewErrors(), 0);
}

TEST_F(InteractableFixture, KnockBack_Touched_ShrinksUniformlyInAFifthOfASecond_AndComesBack) {
  // Three different axis scales show that shrinking and regrowing treat the axes separately: a
  // single uniform factor copied from x would bring back 1, 1, 1 instead of 1, 2, 3.
  IKnocback& obstacle = Make<IKnocback>(InteractableType::KockBack, glm::vec3(1.0f, 2.0f, 3.0f));
  Frame();
  const float contact = now;
  obstacle.OnInteraction();
  RunUntil(contact + 0.22f);
  EXPECT_NEAR(glm::length(obstacle.transform().localScale()), 0.0f, 1e-4f);
  RunUntil(contact + 5.4f);
  EXPECT_NEAR(obstacle.transform().localScale().y, 2.0f, 1e-4f);
  EXPECT_NEAR(obstacle.transform().localScale().z, 3.0f, 1e-4f);
  EXPECT_TRUE(Armed(obstacle));
}

TEST_F(InteractableFixture, Regrow_RestoresTheScaleRecordedBeforeTheFirstFrame_NotTheScaleAtContact) {
  ISpeedBoost& boost = Make<ISpeedBoost>(InteractableType::SpeedBoost, glm::vec3(2.0f));
  Frame();
  // With 5 at contact and 2 recorded at start, the final 2 can come from the recorded scale alone.
  boost.transform().SetLocalScale(glm::vec3(5.0f));  // something else grew it in between
  const float contact = now;
  boost.OnInteraction();
  RunUntil(contact + 5.5f);
  EXPECT_NEAR(ScaleX(boost), 2.0f, 1e-4f);
  EXPECT_EQ(boost.originalScale, glm::vec3(2.0f));
}

TEST_F(InteractableFixture, Subclasses_ReportTheirOwnType_WhateverTheEditorSaid_PlainOnesKeepIt) {
  struct Case {
    InteractableBase* object;
    InteractableType expected;
  };
  std::vector<Case> cases = {
      {&Make<ISpeedBoost>(InteractableType::SlowDown), InteractableType::SpeedBoost},
      {&Make<ISpeedBoost>(InteractableType::Follower), InteractableType::SpeedBoost},
      {&Make<IKnocback>(InteractableType::SpeedBoost), InteractableType::KockBack},
      {&Make<IKnocback>(InteractableType::GodMode), InteractableType::KockBack},
      {&Make<InteractableBase>(InteractableType::SlowDown), InteractableType::SlowDown},
      {&Make<InteractableBase>(InteractableType::ExtraPoint), InteractableType::ExtraPoint},
  };
  // One frame starts the six objects together; the types are read after it, so a subclass has had
  // its chance to replace the editor's choice.
  Frame();
  for (auto& c : cases)
    EXPECT_EQ(c.object->Itype, c.expected) << engine::EnumName(c.expected) << " expected";
}

TEST_F(InteractableFixture, PlainInteractable_ActsOnce_KeepsItsSize_AndNeverComesBack) {
  for (InteractableType type : {InteractableType::SlowDown, InteractableType::ExtraPoint, InteractableType::GodMode}) {
    InteractableBase& plain = Make<InteractableBase>(type, glm::vec3(1.5f));
    Frame();
    const float contact = now;
    EXPECT_EQ(plain.OnInteraction(), &plain);
    EXPECT_FALSE(Armed(plain));
    // Six seconds is past the 5.4 s by which a returning object is whole and armed again, so a
    // wrongly scheduled return would show here.
    RunUntil(contact + 6.0f);
    EXPECT_FALSE(Armed(plain)) << engine::EnumName(type);
    EXPECT_EQ(plain.transform().localScale(), glm::vec3(1.5f)) << engine::EnumName(type);
  }
}

TEST_F(InteractableFixture, ReturnTask_OfAnObjectDestroyedDuringItsWait_DoesNothing) {
  ISpeedBoost& boost = Make<ISpeedBoost>(InteractableType::SpeedBoost);
  IKnocback& obstacle = Make<IKnocback>(InteractableType::KockBack);
  Frame();
  boost.OnInteraction();
  obstacle.OnInteraction();
  RunUntil(now + 2.0f);
  // Two seconds in, the boost is shrunk and its return is still pending. The next run passes the
  // five-second mark, where that return would touch the destroyed object.
  world->Destroy(boost.gameObject());
  RunUntil(now + 5.1f);  // the obstacle is regrowing now
  world->Destroy(obstacle.gameObject());
  RunUntil(now + 1.0f);
  EXPECT_EQ(NewErrors(), 0);
}

TEST_F(InteractableFixture, ReturnTask_AfterTheAppStopped_LeavesTheObjectUnarmed) {
  ISpeedBoost& boost = Make<ISpeedBoost>(InteractableType::SpeedBoost);
  Frame();
  const float contact = now;
  boost.OnInteraction();
  RunUntil(contact + 1.0f);
  // Frames go on ticking after the stop, so the wait still runs out. The boost staying at zero
  // scale shows that the return checks the playing state after waiting. TearDown switches playing
  // back on for the next test.
  engine::Application::SetPlaying(false);
  RunUntil(contact + 6.0f);
  EXPECT_FALSE(Armed(boost));
  EXPECT_NEAR(ScaleX(boost), 0.0f, 1e-4f);
}
