#include "game/fx/flat_shadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/frame_planner.h"
#include "engine/render/mesh_renderer.h"

namespace {

// A bee with a shadow disc under it and a camera looking down +Z at it from behind: the
// shadow's placement is the one the frame's plan draws it with.
class FlatShadowTest : public ::testing::Test {
 protected:
  FlatShadowTest() {
    engine::SceneObject& cam = world.CreateObject("Camera");
    cam.transform().SetPosition({0.0f, 2.0f, -8.0f});
    cam.AddComponent<engine::Camera>();
    engine::SceneObject& shadowObject = world.CreateObject("Shadow", &bee.transform());
    shadowObject.transform().SetLocalPosition({0.0f, -0.78f, 0.0f});
    shadowObject.transform().SetLocalScale({0.9f, 0.004f, 0.9f});
    renderer = &shadowObject.AddComponent<engine::MeshRenderer>();
    renderer->SetMesh(engine::MeshShape::Cylinder);
    renderer->material().SetColor({0.0f, 0.0f, 0.0f, 0.22f});
    shadow = &shadowObject.AddComponent<FlatShadow>();
  }
  // The model matrix the shadow is drawn with this frame, if it is drawn.
  std::optional<glm::mat4> Drawn() {
    world.Tick(1.0f / 60.0f);
    const engine::FramePlan& plan = planner.Plan(world, {120, 200});
    if (plan.transparent.empty()) return std::nullopt;
    return plan.instances[plan.transparent[0].firstInstance].model;
  }
  // Flat on the ground, `drop * size` straight below the bee, turned by its heading alone.
  void ExpectFlatBelow(const glm::mat4& m, float drop, float size, float headingDegrees) {
    const glm::vec3 b = bee.transform().position();
    EXPECT_NEAR(m[3].x, b.x, 1e-4f);
    EXPECT_NEAR(m[3].z, b.z, 1e-4f);
    EXPECT_NEAR(m[3].y, b.y - drop * size, 1e-4f);
    EXPECT_NEAR(glm::normalize(glm::vec3(m[1])).y, 1.0f, 1e-4f) << "flat on the ground";
    EXPECT_NEAR(m[0].y, 0.0f, 1e-4f);
    EXPECT_NEAR(m[2].y, 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(glm::vec3(m[0])), 0.9f * size, 1e-4f) << "as wide as authored, in the bee's size";
    EXPECT_NEAR(glm::degrees(std::atan2(m[2].x, m[2].z)), headingDegrees, 0.5f);
  }

  engine::World world;
  engine::SceneObject& bee = world.CreateObject("Bee");
  engine::MeshRenderer* renderer = nullptr;
  FlatShadow* shadow = nullptr;
  engine::FramePlanner planner;
};

// However the bee under it rolls and pitches, its shadow lies flat, straight below it by
// the drop in the bee's own size, turned only with its heading; the shadow's transform
// keeps its authored placement (only the picture needs the flat one).
TEST_F(FlatShadowTest, UnderARollingSmallBee_IsDrawnFlatStraightBelow_TurnedWithTheHeading) {
  bee.transform().SetPosition({2.0f, 1.0f, 5.0f});
  bee.transform().SetLocalScale(glm::vec3(0.6f));
  bee.transform().SetEulerAngles({15.0f, 30.0f, 40.0f});  // pitched, heading 30 degrees, rolled
  const auto m = Drawn();
  ASSERT_TRUE(m);
  ExpectFlatBelow(*m, 0.78f, 0.6f, 30.0f);
  EXPECT_EQ(renderer->transform().localPosition(), glm::vec3(0.0f, -0.78f, 0.0f));
  EXPECT_EQ(renderer->transform().localRotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// Deeper in a hierarchy (a follower scaled 0.6 above the model, as the pickups are), the
// drop and size follow the bee's world size and the heading its world turn.
TEST_F(FlatShadowTest, UnderATurnedScaledBeeInAHierarchy_IsDrawnFlatBelowInItsWorldSize) {
  engine::SceneObject& follower = world.CreateObject("Follower");
  follower.transform().SetPosition({-1.0f, 2.0f, 3.0f});
  follower.transform().SetLocalScale(glm::vec3(0.6f));
  follower.transform().SetEulerAngles({-10.0f, -40.0f, 0.0f});
  bee.transform().SetParent(&follower.transform(), false);
  bee.transform().SetLocalPosition({0.0f, 1.0f, 0.0f});
  bee.transform().SetLocalScale(glm::vec3(1.5f));
  bee.transform().SetLocalEulerAngles({0.0f, 10.0f, 35.0f});
  shadow->drop = 0.5f;
  const auto m = Drawn();
  ASSERT_TRUE(m);
  ExpectFlatBelow(*m, 0.5f, 0.9f, -30.0f);
}

// A bee that only moves keeps its shadow's placement; one that turns or grows afterwards
// gets it worked out again, still flat and straight below.
TEST_F(FlatShadowTest, UnderABeeThatMovesThenTurnsAndGrows_StaysFlatStraightBelow) {
  bee.transform().SetEulerAngles({10.0f, 0.0f, 25.0f});
  shadow->drop = 0.5f;
  auto m = Drawn();
  ASSERT_TRUE(m);
  ExpectFlatBelow(*m, 0.5f, 1.0f, 0.0f);
  for (int i = 1; i <= 3; ++i) {
    bee.transform().SetPosition({0.5f * static_cast<float>(i), 2.0f, 3.0f});
    m = Drawn();
    ASSERT_TRUE(m);
    ExpectFlatBelow(*m, 0.5f, 1.0f, 0.0f);
  }
  bee.transform().SetEulerAngles({-20.0f, 70.0f, 5.0f});
  m = Drawn();
  ASSERT_TRUE(m);
  ExpectFlatBelow(*m, 0.5f, 1.0f, 70.0f);
  bee.transform().SetLocalScale(glm::vec3(2.0f));
  m = Drawn();
  ASSERT_TRUE(m);
  ExpectFlatBelow(*m, 0.5f, 2.0f, 70.0f);
}

// Behind the camera the shadow is not drawn; a bee that turned and moved meanwhile comes
// back into view with its shadow placed from where it is now.
TEST_F(FlatShadowTest, OfABeeOutOfView_IsNotDrawn_AndIsDrawnRightWhenItComesBack) {
  bee.transform().SetPosition({0.0f, 1.0f, 4.0f});
  ASSERT_TRUE(Drawn());
  bee.transform().SetPosition({0.0f, 1.0f, -20.0f});
  bee.transform().SetEulerAngles({0.0f, 120.0f, 30.0f});
  EXPECT_FALSE(Drawn());
  EXPECT_EQ(planner.plan().culled, 1);
  bee.transform().SetPosition({1.0f, 1.5f, 6.0f});
  const auto m = Drawn();
  ASSERT_TRUE(m);
  ExpectFlatBelow(*m, 0.78f, 1.0f, 120.0f);
}

// A bee just above the top of the view still shows the shadow that hangs into it: the
// quick test before a shadow is placed never drops one the exact test would keep.
TEST_F(FlatShadowTest, OfABeeJustAboveTheView_IsDrawnWhereItHangsIntoTheView) {
  shadow->drop = 7.0f;
  bee.transform().SetPosition({0.0f, 14.0f, 4.0f});  // some 5 units above the top edge
  bee.transform().SetEulerAngles({0.0f, 0.0f, 60.0f});
  const auto m = Drawn();
  ASSERT_TRUE(m);
  ExpectFlatBelow(*m, 7.0f, 1.0f, 0.0f);
}

// Turned off, the shadow is drawn where its transform says; turned on again, flat below.
TEST_F(FlatShadowTest, Disabled_LeavesTheRendererAtItsTransform_UntilEnabledAgain) {
  bee.transform().SetPosition({0.0f, 1.0f, 4.0f});
  bee.transform().SetEulerAngles({0.0f, 0.0f, 40.0f});
  shadow->SetEnabled(false);
  auto m = Drawn();
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, renderer->transform().localToWorldMatrix());
  shadow->SetEnabled(true);
  m = Drawn();
  ASSERT_TRUE(m);
  ExpectFlatBelow(*m, 0.78f, 1.0f, 0.0f);
}

}  // namespace
