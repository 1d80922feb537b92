/*
 * Follows a pickup through its states: it records its pose, is touched and shrinks, is thrown away
 * by Die, gives way to a dancer on End, or returns through ReActivate. End and ReActivate take
 * several frames, so the tests start them, discard the result and use RunUntil to look at chosen
 * moments. The fixture provides a level as spawn parent, and dancers are searched for among its
 * children.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/template.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "game/levels/level_manager.h"
#include "game/track/i_follower.h"
#include "track_fixture.h"

namespace {

// Opens the return task, which no flow of the game starts.
struct ReturningFollower : IFollower {
  using IFollower::ReActivate;
};

struct FollowerFixture : TrackFixture {
  engine::SceneObject* level = nullptr;
  std::shared_ptr<engine::Template> dancer;

  void SetUp() override {
    TrackFixture::SetUp();
    level = &world->CreateObject("Level");
    Base::B_LC_LevelManager::ObjectSpawnParent = &level->transform();
    dancer = engine::Template::ParseText(
        R"({"name": "Dancer", "components": [{"type": "Animator", "states": [{"name": "HiveWaltz", "spin": 90}]}],
            "children": [{"name": "Model"}]})",
        "Dancer.json");
  }
  // The position, turn and model scale differ from the identity, so a pose that was not recorded
  // or restored cannot match by chance.
  ReturningFollower& Pickup(glm::vec3 position = glm::vec3(3, 0, 40), glm::vec3 scale = glm::vec3(1.0f)) {
    engine::SceneObject& o = world->CreateObject("Follower", &level->transform());
    o.transform().SetPosition(position);
    o.transform().SetEulerAngles(glm::vec3(0, 30, 0));
    o.transform().SetLocalScale(scale);
    auto& c = o.AddComponent<engine::SphereCollider>();
    c.SetIsTrigger(true);
    auto& f = o.AddComponent<ReturningFollower>();
    f.Itype = InteractableType::SpeedBoost;  // whatever the editor said
    f.DancerPrefab = dancer;
    // Model is made first and so becomes child 0, the one End is expected to hide. Its scale of
    // 0.6 is the one the dancer should take over.
    world->CreateObject("Model", &o.transform()).transform().SetLocalScale(glm::vec3(0.6f));
    world->CreateObject("Glow", &o.transform());
    return f;
  }
  // Armed means that the collider is on and the follower can be touched.
  static bool Armed(const IFollower& f) { return f.GetComponent<engine::Collider>()->enabled(); }
  static engine::SceneObject* DancerOf(engine::SceneObject& lvl) {
    for (auto* t : lvl.transform().children())
      if (t->gameObject().name() == "Dancer") return &t->gameObject();
    return nullptr;
  }
};

}  // namespace

TEST_F(FollowerFixture, BeforeItsFirstFrame_RecordsItsPose_AndReportsFollower) {
  IFollower& f = Pickup(glm::vec3(3, 0, 40), glm::vec3(2.0f));
  Frame();
  // Pickup set SpeedBoost, so the component itself has replaced the value by now.
  EXPECT_EQ(f.Itype, InteractableType::Follower);
  EXPECT_NEAR(glm::distance(f.originalPosition, glm::vec3(3, 0, 40)), 0.0f, 1e-4f);
  // A quaternion and its negative describe the same rotation, hence the absolute value of the dot
  // product.
  EXPECT_NEAR(std::abs(glm::dot(f.originalRotation, engine::Transform::Euler(glm::vec3(0, 30, 0)))), 1.0f, 1e-5f);
  EXPECT_EQ(f.originalScale, glm::vec3(2.0f));
}

TEST_F(FollowerFixture, Touched_ShrinksToAUniformPointEight_WhateverItsScale_AndDoesNotComeBack) {
  // The scale is uneven on purpose: multiplying by 0.8 would give 1.6, 0.8 and 2.4, whereas the
  // follower has to end at 0.8 on all three axes.
  IFollower& f = Pickup(glm::vec3(0.0f), glm::vec3(2.0f, 1.0f, 3.0f));
  Frame();
  EXPECT_EQ(f.OnInteraction(), &f);
  // The collider is off before another frame runs, so the same pickup cannot be touched twice.
  EXPECT_FALSE(Armed(f));
  RunUntil(now + 0.35f);
  glm::vec3 s = f.transform().localScale();
  EXPECT_NEAR(s.x, 0.8f, 1e-4f);
  EXPECT_NEAR(s.y, 0.8f, 1e-4f);
  EXPECT_NEAR(s.z, 0.8f, 1e-4f);
  // Longer than the 5 s or so that ReActivate needs, so a return started by the touch would have
  // armed the follower again.
  RunUntil(now + 6.0f);
  EXPECT_FALSE(Armed(f));
}

TEST_F(FollowerFixture, Die_ThrowsTheFollowerAwayWithPhysics_ItsColliderStaysOff) {
  IFollower& f = Pickup(glm::vec3(0, 1, 0));
  Frame();
  f.OnInteraction();
  glm::vec3 before = f.transform().position();
  f.Die();
  auto* body = f.GetComponent<engine::Rigidbody>();
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(body->isKinematic());
  RunUntil(now + 0.5f);
  // Tests the distance alone; the direction of the throw is left open.
  EXPECT_GT(glm::distance(f.transform().position(), before), 0.5f);
  EXPECT_FALSE(Armed(f));
  f.Die();  // a second loss keeps the one body
  EXPECT_EQ(f.gameObject().GetComponents<engine::Rigidbody>().size(), 1u);
}

TEST_F(FollowerFixture, End_HidesTheModel_PutsADancerOfTheModelsScaleInTheLevel_FacingTheCamera) {
  engine::SceneObject& cam = world->CreateObject("Camera");
  cam.transform().SetPosition(glm::vec3(0, 5, -10));
  cam.AddComponent<engine::Camera>();
  IFollower& f = Pickup(glm::vec3(4, 1, 20));
  Frame();
  // Keeps two scales apart: the follower has 0.8 and its model 0.6, which multiply to 0.48 in the
  // world. The dancer is expected to have 0.6, the model's own local scale.
  f.transform().SetLocalScale(glm::vec3(0.8f));  // as while following
  (void)f.End();
  // No frame has run since End was called: the model is hidden and the dancer placed before End
  // first waits.
  EXPECT_FALSE(f.transform().GetChild(0)->gameObject().activeSelf());
  engine::SceneObject* d = DancerOf(*level);
  ASSERT_NE(d, nullptr);
  EXPECT_NEAR(glm::distance(d->transform().position(), glm::vec3(4, 1, 20)), 0.0f, 1e-4f);
  EXPECT_NEAR(d->transform().localScale().x, 0.6f, 1e-5f);
  RunUntil(now + 0.52f);
  // For unit vectors a dot product of 1 means the same direction. The camera is 4 higher than the
  // dancer, so the dancer tilts up towards it as well as turning.
  glm::vec3 toCamera = glm::normalize(glm::vec3(0, 5, -10) - d->transform().position());
  EXPECT_NEAR(glm::dot(d->transform().forward(), toCamera), 1.0f, 1e-3f);
}

TEST_F(FollowerFixture, End_TheDancerStartsTheWaltzBetweenHalfASecondAndSevenTenths) {
  std::vector<IFollower*> followers;
  for (int i = 0; i < 6; ++i) followers.push_back(&Pickup(glm::vec3(static_cast<float>(i) * 3, 0, 0)));
  Frame();
  const float start = now;
  for (auto* f : followers) (void)f->End();
  // -1 marks a dancer not yet seen dancing. One that never starts keeps it and fails the lower
  // bound.
  std::vector<float> started(followers.size(), -1.0f);
  while (now < start + 1.0f) {
    Frame();
    int i = 0;
    for (auto* t : level->transform().children()) {
      if (t->gameObject().name() != "Dancer") continue;
      auto* a = t->gameObject().GetComponent<engine::Animator>();
      // Keeps the first moment the waltz is seen. The index i counts dancers only, since the
      // followers are children of the same level.
      if (started[i] < 0 && a->IsPlaying("HiveWaltz")) started[i] = now - start;
      ++i;
    }
  }
  for (float s : started) {
    EXPECT_GE(s, 0.5f - 1e-3f);
    // A start is noticed after the frame it happens in, so one frame of 1/60 s is added to the
    // upper bound.
    EXPECT_LE(s, 0.7f + 1.0f / 60 + 1e-3f);
  }
}

TEST_F(FollowerFixture, End_WithoutADancer_SaysSo_AndLeavesTheFollowerAsItIs) {
  IFollower& f = Pickup();
  // With no template, End has to give up before it hides the model. Its message names the field
  // and does not count as an error.
  f.DancerPrefab = nullptr;
  Frame();
  (void)f.End();
  RunUntil(now + 1.0f);
  EXPECT_TRUE(Logged("DancerPrefab"));
  EXPECT_TRUE(f.transform().GetChild(0)->gameObject().activeSelf());
  EXPECT_EQ(NewErrors(), 0);
}

TEST_F(FollowerFixture, ReActivate_AfterALoss_PutsTheFollowerBackArmedWhereItWas) {
  ReturningFollower& f = Pickup(glm::vec3(3, 1, 40), glm::vec3(1.5f));
  Frame();
  // Touch and loss together change the scale, position and collider and add a body, so the return
  // has all of these to undo.
  f.OnInteraction();
  f.Die();
  (void)f.ReActivate();
  // Looks at 4.9 s and again at 5.1 s, which places the return at about 5 s.
  RunUntil(now + 4.9f);
  EXPECT_FALSE(Armed(f));
  RunUntil(now + 0.2f);
  Frame();  // the body goes at the end of the frame it was destroyed in
  EXPECT_EQ(f.GetComponent<engine::Rigidbody>(), nullptr);
  EXPECT_NEAR(glm::distance(f.transform().position(), glm::vec3(3, 1, 40)), 0.0f, 1e-4f);
  // Compared exactly, unlike the position: the scale has to be the recorded value itself, not one
  // that merely comes close.
  EXPECT_EQ(f.transform().localScale(), glm::vec3(1.5f));
  EXPECT_TRUE(Armed(f));
}
