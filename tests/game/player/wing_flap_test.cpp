#include <gtest/gtest.h>

#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "game/player/wing_flap.h"
#include "game/player/wing_flap_system.h"

namespace {
// Bees before a camera at the origin that looks along +Z and sees 50 units far. A pickup's
// bee sits in a model its animator bobs; the player's bee has no animator above its wings.
struct WingViewFixture : ::testing::Test {
  engine::World world;
  engine::Camera* camera = nullptr;
  void SetUp() override {
    camera = &world.CreateObject("Camera").AddComponent<engine::Camera>();
    camera->farClipPlane = 50.0f;
  }
  engine::Transform& Bee(const glm::vec3& at, bool animated) {
    engine::SceneObject& root = world.CreateObject("Pickup");
    root.transform().SetPosition(at);
    engine::Transform& model = world.CreateObject("Model", &root.transform()).transform();
    model.SetLocalPosition({0, 1, 0});
    if (animated) {
      auto& anim = root.AddComponent<engine::Animator>();
      engine::AnimatorState idle;
      idle.name = "Idle";
      idle.bobHeight = 0.15f;
      idle.bobFrequency = 1.5f;
      anim.states = {idle};
      anim.defaultState = "Idle";
    }
    engine::SceneObject& wings = world.CreateObject("Wings", &model);
    wings.transform().SetLocalRotation(engine::Transform::Euler({0, 12, 10}));
    wings.AddComponent<WingFlap>();
    return wings.transform();
  }
};
}  // namespace

// Wings in a model out of view are left alone; the beat is a function of the time, so the
// frame the camera turns to them they show the very turn the seen ones show.
TEST_F(WingViewFixture, WingsOfAModelOutOfView_RestUntilSeen_ThenFlapInStepWithTheSeen) {
  engine::Transform& seen = Bee({0, 0, 20}, true);
  engine::Transform& behind = Bee({0, 0, -30}, true);
  engine::Transform& beyond = Bee({3, 0, 400}, true);
  engine::Transform& player = Bee({0, 0, -30}, false);
  const glm::quat rest = behind.localRotation();
  const float dt = 1.0f / 60.0f;
  for (int i = 0; i < 7; ++i) world.Tick(dt);
  EXPECT_NE(seen.localRotation(), rest);
  EXPECT_EQ(behind.localRotation(), rest);
  EXPECT_EQ(beyond.localRotation(), rest);
  EXPECT_EQ(player.localRotation(), seen.localRotation()) << "a bee no animator moves always flaps";
  EXPECT_EQ(world.System<WingFlapSystem>().flappedLastPass(), 2u);

  camera->transform().SetRotation(engine::Transform::Euler({0, 180, 0}));  // turned round
  world.Tick(dt);
  const glm::quat beat = player.localRotation();
  EXPECT_EQ(behind.localRotation(), beat);
  EXPECT_NE(seen.localRotation(), beat) << "left at the last beat it was seen";
  camera->transform().SetPosition({0, 0, 380});  // flown on to the far one
  camera->transform().SetRotation(glm::quat(1, 0, 0, 0));
  world.Tick(dt);
  EXPECT_EQ(beyond.localRotation(), player.localRotation());
  EXPECT_NE(beat, player.localRotation());
}

// The wings of pickups far down the track are not visited at all; a model carried near
// (a pickup flown back to its place) flaps in step with the rest the frame it arrives.
TEST_F(WingViewFixture, WingsOfFarModels_AreNotVisited_AndFlapInStepOnceNear) {
  engine::Transform& seen = Bee({0, 0, 20}, true);
  engine::Transform& player = Bee({0, 0, -30}, false);
  std::vector<engine::Transform*> far;
  for (int i = 0; i < 500; ++i) far.push_back(&Bee({0.5f * static_cast<float>(i), 0, 900.0f + 3.0f * static_cast<float>(i)}, true));
  const glm::quat rest = far[0]->localRotation();
  const float dt = 1.0f / 60.0f;
  for (int i = 0; i < 30; ++i) world.Tick(dt);
  EXPECT_EQ(world.System<WingFlapSystem>().size(), 502u);
  EXPECT_EQ(world.System<WingFlapSystem>().flappedLastPass(), 2u);
  EXPECT_LE(world.standing().visitedLastTime(), 2u) << "far models are not looked at";
  EXPECT_EQ(seen.localRotation(), player.localRotation());

  engine::Transform& pickup = *far[250]->parent()->parent();
  EXPECT_EQ(far[250]->localRotation(), rest);
  pickup.SetPosition({1, 0, 25});
  world.Tick(dt);
  EXPECT_EQ(far[250]->localRotation(), player.localRotation());
  EXPECT_EQ(far[251]->localRotation(), rest);
}
