// Colliders far from every body wait outside the simulation; these tests check that one
// coming near takes part exactly as it would have, and that a collider is found where it
// stands however it got there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_helpers.h"

using namespace engine;
using namespace physics_test;

namespace {

// Gates along +Z, 1 deep and 2 wide, with filler boxes between them so that most of the
// track lies far from the mover.
struct LongTrack {
  World world;
  std::vector<TriggerLog*> gates;
  std::vector<float> at;

  explicit LongTrack(const std::vector<float>& gateZ) : at(gateZ) {
    for (float z : gateZ) {
      auto& g = MakeBox(world, "Gate" + std::to_string(static_cast<int>(z)), {0, 0, z}, {2, 2, 1}, true);
      gates.push_back(&g.AddComponent<TriggerLog>());
    }
    for (int i = 0; i < 400; ++i)  // beside the path: never touched, but in the tree
      MakeBox(world, "Filler", {6, 0, 12.5f * static_cast<float>(i)}, {1, 1, 1}, true);
  }
};

// The mover's ball (radius 0.4) meets a gate (half depth 0.5) once their centres are
// less than 0.9 apart along Z.
float At(int step, float stride) { return 0.3f + stride * static_cast<float>(step); }
int FirstTouchingStep(float gateZ, float stride) {
  int step = 0;
  while (At(step, stride) <= gateZ - 0.9f) ++step;
  return step;
}

TEST(FarColliders, GatesAlongALongTrack_EachEntersTheStepTheMoverFirstOverlapsIt) {
  struct Case {
    const char* name;
    float stride;
  };
  const Case cases[] = {{"walking", 0.25f}, {"flying", 0.85f}, {"darting", 1.7f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LongTrack t({3.0f, 40.0f, 400.0f, 2600.0f, 4990.0f});
    auto& mover = MakeMover(t.world, "Player", {0, 0, 0.3f});
    auto& log = mover.AddComponent<TriggerLog>();
    std::vector<int> entered(t.gates.size(), -1);
    for (int step = 0; At(step, k.stride) < 5000.0f; ++step) {
      mover.transform().SetPosition({0, 0, At(step, k.stride)});
      t.world.Tick(kStep);
      for (std::size_t g = 0; g < t.gates.size(); ++g)
        if (entered[g] < 0 && !t.gates[g]->others.empty()) entered[g] = step;
    }
    for (std::size_t g = 0; g < t.gates.size(); ++g) {
      EXPECT_EQ(entered[g], FirstTouchingStep(t.at[g], k.stride)) << "gate at " << t.at[g];
      EXPECT_EQ(t.gates[g]->others.size(), 1u);
    }
    EXPECT_EQ(log.others.size(), t.gates.size());  // no filler was touched
  }
}

TEST(FarColliders, MoverJumpingOntoAFarGate_EntersInThatStep) {
  LongTrack t({3000.0f});
  auto& mover = MakeMover(t.world, "Player", {0, 0, 0});
  Ticks(t.world, 3);
  mover.transform().SetPosition({0, 0, 3000.2f});
  t.world.Tick(kStep);
  EXPECT_EQ(t.gates[0]->others, std::vector<std::string>{"Player"});
  mover.transform().SetPosition({0, 0, 0});  // and back: it leaves, and enters again on return
  Ticks(t.world, 2);
  mover.transform().SetPosition({0, 0, 3000.2f});
  t.world.Tick(kStep);
  EXPECT_EQ(t.gates[0]->others.size(), 2u);
}

TEST(FarColliders, FarGateMovedOntoAStillMover_EntersInThatStep) {
  LongTrack t({2000.0f});
  auto& mover = MakeMover(t.world, "Player", {0, 0, 0});
  Ticks(t.world, 3);
  SceneObject& gate = t.gates[0]->gameObject();
  gate.transform().SetPosition({0, 0, 900});  // still far: nothing, but found there
  Ticks(t.world, 2);
  EXPECT_TRUE(t.gates[0]->others.empty());
  auto hit = Raycast(Ray({0, 5, 900}, {0, -1, 0}), kUnlimitedDistance, LayerMask::Everything(), &t.world);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->transform, &gate.transform());
  gate.transform().SetPosition({0, 0, 0.5f});
  t.world.Tick(kStep);
  EXPECT_EQ(t.gates[0]->others, std::vector<std::string>{"Player"});
  EXPECT_EQ(mover.transform().position(), glm::vec3(0.0f));
}

TEST(FarColliders, CollidersMadeAtTheOriginThenPlaced_AreFoundWhereTheyStand) {
  World world;
  auto& mover = MakeMover(world, "Player", {0, 0, 0});
  auto& log = mover.AddComponent<TriggerLog>();
  std::vector<SceneObject*> boxes;
  for (int i = 0; i < 300; ++i) {
    boxes.push_back(&MakeBox(world, "Box" + std::to_string(i), {0, 0, 0}, {1, 1, 1}, true));
    boxes.back()->transform().SetPosition({0, 0, 10.0f + 10.0f * static_cast<float>(i)});
  }
  // Seen by a ray cast before any step, where they now stand and not at the origin.
  auto hit = Raycast(Ray({0, 5, 20}, {0, -1, 0}), kUnlimitedDistance, LayerMask::Everything(), &world);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->transform->gameObject().name(), "Box1");
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_FALSE(Raycast(Ray({3, 0, 0}, {-1, 0, 0}), 2.0f, LayerMask::Everything(), &world));
  Ticks(world, 3);  // the mover standing at the origin meets none of them
  EXPECT_TRUE(log.others.empty());
  Sweep(world, mover, 0, 3005, 0.5f);
  EXPECT_EQ(log.others.size(), 300u);
  EXPECT_EQ(log.others.front(), "Box0");
  EXPECT_EQ(log.others.back(), "Box299");
}

TEST(FarColliders, Raycast_FindsTheNearestAmongNearAndFarColliders) {
  World world;
  MakeMover(world, "Player", {0, 0, 0});
  MakeBox(world, "Near", {0, 0, 3}, {1, 1, 1}, false);
  MakeBox(world, "Far", {0, 0, 900}, {1, 1, 1}, false);
  MakeBox(world, "Farther", {0, 0, 1800}, {1, 1, 1}, false);
  Ticks(world, 3);
  auto name = [&](Ray ray) {
    auto hit = Raycast(ray, kUnlimitedDistance, LayerMask::Everything(), &world);
    return hit ? hit->transform->gameObject().name() : std::string();
  };
  EXPECT_EQ(name(Ray({0, 0, 0}, {0, 0, 1})), "Near");
  EXPECT_EQ(name(Ray({0, 0, 10}, {0, 0, 1})), "Far");
  EXPECT_EQ(name(Ray({0, 0, 1000}, {0, 0, 1})), "Farther");
  EXPECT_EQ(name(Ray({0, 0, 1000}, {0, 0, -1})), "Far");
  auto hit = Raycast(Ray({0, 0, 10}, {0, 0, 1}), kUnlimitedDistance, LayerMask::Everything(), &world);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 889.5f, 1e-2f);
}

TEST(FarColliders, DynamicBodiesFarFromTheStart_LandOnAndStrikeFarSolidColliders) {
  World world;
  MakeBox(world, "Floor", {0, -0.5f, 0}, {10, 1, 10}, false);
  MakeBox(world, "FarFloor", {0, -0.5f, 1500}, {10, 1, 10}, false);  // top at 0
  MakeBox(world, "Wall", {2000, 5, 0}, {1, 20, 20}, false);          // face at x = 1999.5
  Ticks(world, 3);  // nothing moves near them: they wait in the store
  auto makeBall = [&](const glm::vec3& at) -> Rigidbody& {
    auto& o = world.CreateObject("Ball");
    o.transform().SetPosition(at);
    o.AddComponent<SphereCollider>().SetRadius(0.5f);
    return o.AddComponent<Rigidbody>();
  };
  Rigidbody& dropped = makeBall({0, 3, 1500});
  Rigidbody& thrown = makeBall({1900, 5, 0});
  thrown.SetUseGravity(false);
  thrown.SetVelocity({40, 0, 0});  // 0.8 a step
  Ticks(world, 200);
  EXPECT_NEAR(dropped.transform().position().y, 0.5f, 0.05f);
  EXPECT_LT(thrown.transform().position().x, 1999.5f);
  EXPECT_LT(thrown.velocity().x, 1.0f);  // stopped, not through
}

}  // namespace
