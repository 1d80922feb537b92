/*
 * Measures collider shapes from outside with ray casts, so the checks cover the volume the scene
 * really uses and not just the stored fields. Reach casts from far out towards the origin and
 * turns the hit distance into the extent of the shape on that side. The tests apply it to scaled,
 * turned and re-shaped colliders. Others check that a collider made a trigger during contact
 * reports it, and that template fields arrive on the components.
 */
#include "engine/physics/collider.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/template.h"
#include "scene_helpers.h"

using namespace engine;
using namespace physics_test;

namespace {

// How far the surface of whatever stands at the origin reaches along `axis`, measured
// with a ray cast from outside towards the origin.
std::optional<float> Reach(World& world, const glm::vec3& axis) {
  // The cast starts 100 units out, so a shape must end nearer than that to be measured.
  const glm::vec3 from = axis * 100.0f;
  auto hit = engine::Raycast(Ray(from, -axis), kUnlimitedDistance, LayerMask::Everything(), &world);
  if (!hit) return std::nullopt;
  // A box with half size 1 is hit after 99 units and gives 100 - 99 = 1. A miss gives no value,
  // which callers turn into -1 so it cannot pass for a real reach.
  return 100.0f - hit->distance;
}

const glm::vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};

TEST(Collider, ScaleOfTheTransform_SizesEachShapeTheUsualWay) {
  struct Case {
    const char* name;
    std::function<void(SceneObject&)> build;
    glm::vec3 scale;
    float x, y, z;  // expected reach along each axis
  };
  // Expected values are half extents. For the first box, size (1, 2, 4) times scale (2, 1, 0.5) is
  // 2 on each axis, so it reaches 1. The sphere has radius 0.5 times the largest scale, 3, giving
  // 1.5.
  const Case cases[] = {
      {"box scales per axis",
       [](SceneObject& o) { o.AddComponent<BoxCollider>().SetSize({1, 2, 4}); },
       {2, 1, 0.5f}, 1.0f, 1.0f, 1.0f},
      {"negative scale mirrors, same size",
       [](SceneObject& o) { o.AddComponent<BoxCollider>().SetSize({2, 2, 2}); },
       {-1, 1, 1}, 1.0f, 1.0f, 1.0f},
      {"sphere takes the largest axis",
       [](SceneObject& o) { o.AddComponent<SphereCollider>().SetRadius(0.5f); },
       {1, 3, 1}, 1.5f, 1.5f, 1.5f},
      {"capsule: length by its axis, radius by the larger other",
       [](SceneObject& o) {
         // Along Y the height is 4 * 2 = 8, so it reaches 4. The radius takes the larger of the X
         // and Z scales: 0.5 * 3 = 1.5.
         auto& c = o.AddComponent<CapsuleCollider>();
         c.SetHeight(4.0f);
         c.SetRadius(0.5f);
       },
       {1, 2, 3}, 1.5f, 4.0f, 1.5f},
      {"capsule along Z",
       [](SceneObject& o) {
         // The radius is left at its default of 0.5, and half of height 3 gives 1.5 along Z.
         auto& c = o.AddComponent<CapsuleCollider>();
         c.SetDirection(CapsuleDirection::ZAxis);
         c.SetHeight(3.0f);
       },
       {1, 1, 1}, 0.5f, 0.5f, 1.5f},
      {"capsule shorter than its width is a ball",
       [](SceneObject& o) {
         // Height 0.2 is less than twice the radius, so no straight part is left and the radius
         // decides the reach on each axis.
         auto& c = o.AddComponent<CapsuleCollider>();
         c.SetHeight(0.2f);
         c.SetRadius(1.0f);
       },
       {1, 1, 1}, 1.0f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    auto& o = world.CreateObject("Shape");
    o.transform().SetLocalScale(c.scale);
    c.build(o);
    EXPECT_NEAR(Reach(world, X).value_or(-1), c.x, 1e-3f);
    EXPECT_NEAR(Reach(world, Y).value_or(-1), c.y, 1e-3f);
    EXPECT_NEAR(Reach(world, Z).value_or(-1), c.z, 1e-3f);
  }
}

// The centre (0, 1, 0) turns to (-1, 0, 0) and the parent's scale doubles it to x = -2. The box is
// 0.5 * 2 = 1 wide, so its outer face stands at -2.5. The vertical ray at x = 0 passes it by.
TEST(Collider, CentreIsScaledAndTurnedWithTheObject) {
  World world;
  auto& parent = world.CreateObject("Parent");
  parent.transform().SetLocalScale({2, 2, 2});
  auto& o = world.CreateObject("Shape", &parent.transform());
  o.transform().SetLocalEulerAngles({0, 0, 90});  // local +Y points to world -X
  auto& box = o.AddComponent<BoxCollider>();
  box.SetCenter({0, 1, 0});
  box.SetSize({0.5f, 0.5f, 0.5f});
  // Centre at world (-2, 0, 0), half a unit across after the parent's scale.
  EXPECT_NEAR(Reach(world, -X).value_or(-1), 2.5f, 1e-3f);
  EXPECT_FALSE(Reach(world, Y));  // nothing above the origin
}

TEST(Collider, ChangesAtRunTime_ReshapeTheVolume) {
  World world;
  auto& o = world.CreateObject("Shape");
  auto& sphere = o.AddComponent<SphereCollider>();
  EXPECT_NEAR(Reach(world, X).value_or(-1), 0.5f, 1e-3f);
  sphere.SetRadius(2.0f);
  EXPECT_NEAR(Reach(world, X).value_or(-1), 2.0f, 1e-3f);
  o.transform().SetLocalScale({0.5f, 0.5f, 0.5f});  // as a shrink tween would
  world.Tick(kStep);
  EXPECT_NEAR(Reach(world, X).value_or(-1), 1.0f, 1e-3f);
  // A miss would read as -1 here, so the check below also shows that the flattened sphere can
  // still be hit at the origin.
  o.transform().SetLocalScale({0, 0, 0});  // shrunk to nothing: still a valid scene
  world.Tick(kStep);
  EXPECT_NEAR(Reach(world, X).value_or(-1), 0.0f, 1e-3f);

  auto& capsule = o.AddComponent<CapsuleCollider>();
  // Both colliders sit on the same object, so the sphere is switched off to leave the capsule as
  // the one thing rays can hit.
  sphere.SetEnabled(false);
  o.transform().SetLocalScale({1, 1, 1});
  EXPECT_NEAR(Reach(world, Y).value_or(-1), 1.0f, 1e-3f);
  // The long side moves from Y to X: reach 1 is now found along X, and Y falls to the radius of
  // 0.5.
  capsule.SetDirection(CapsuleDirection::XAxis);  // a new shape
  EXPECT_NEAR(Reach(world, X).value_or(-1), 1.0f, 1e-3f);
  EXPECT_NEAR(Reach(world, Y).value_or(-1), 0.5f, 1e-3f);
}

TEST(Collider, TurningIntoATriggerWhileTouching_ReportsAnEntry) {
  World world;
  auto& gate = MakeBox(world, "Gate", {0, 0, 0}, {2, 2, 1}, false);
  auto& gateLog = gate.AddComponent<TriggerLog>();
  auto& player = MakeMover(world, "Player", {0, 0, -5});
  // The gate was made solid as well, so neither side is a trigger and the sweep to its centre logs
  // nothing.
  player.GetComponent<SphereCollider>()->SetIsTrigger(false);
  Sweep(world, player, -5, 0);
  EXPECT_TRUE(gateLog.others.empty());
  // The player already stands inside and does not move again, so the entry must come from the
  // change of flag alone.
  gate.GetComponent<BoxCollider>()->SetIsTrigger(true);
  world.Tick(kStep);
  EXPECT_EQ(gateLog.others.size(), 1u);
}

TEST(Collider, AuthoredFields_ShapeTheCollidersOfATemplate) {
  auto level = Template::ParseText(R"({
    "name": "Level", "children": [
      {"name": "Gate", "position": [0, 0, 10], "layer": 4,
       "components": [{"type": "BoxCollider", "size": [2, 2, 1], "center": [0, 1, 0], "isTrigger": true}]},
      {"name": "Pole", "position": [5, 0, 0],
       "components": [{"type": "CapsuleCollider", "radius": 0.25, "height": 3, "direction": "ZAxis"}]},
      {"name": "Ball", "position": [-5, 0, 0],
       "components": [{"type": "SphereCollider", "radius": 1.5},
                      {"type": "Rigidbody", "mass": 3, "isKinematic": true, "useGravity": false}]}
    ]})",
                                   "level.json");
  World world;
  world.Instantiate(*level);
  auto* gate = world.Find("Gate")->GetComponent<BoxCollider>();
  ASSERT_NE(gate, nullptr);
  EXPECT_TRUE(gate->isTrigger());
  EXPECT_EQ(gate->center(), glm::vec3(0, 1, 0));
  EXPECT_EQ(gate->size(), glm::vec3(2, 2, 1));
  auto* pole = world.Find("Pole")->GetComponent<CapsuleCollider>();
  EXPECT_EQ(pole->direction(), CapsuleDirection::ZAxis);
  EXPECT_FLOAT_EQ(pole->radius(), 0.25f);
  auto* ball = world.Find("Ball")->GetComponent<Rigidbody>();
  EXPECT_FLOAT_EQ(ball->mass(), 3.0f);
  EXPECT_TRUE(ball->isKinematic());
  EXPECT_EQ(world.Find("Ball")->GetComponent<Collider>()->attachedRigidbody(), ball);

  // Layer 4 keeps the ray to the gate, whose centre at z = 10 and depth of 1 put the front face at
  // 9.5. No tick has run since the level was made.
  auto hit = engine::Raycast(Ray({0, 1, 0}, {0, 0, 1}), kUnlimitedDistance, LayerMask::Layer(4), &world);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);

  // An unknown direction name fails while the text is parsed, before any object is made from it.
  EXPECT_THROW(Template::ParseText(R"({"name": "Bad", "components": [{"type": "CapsuleCollider", "direction": "Up"}]})",
                                   "bad.json"),
               DataError);
}

}  // namespace
