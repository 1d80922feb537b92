#include "game/fx/flat_shadow.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"

// However the bee under it rolls and pitches, its shadow lies flat, straight below it by
// the drop in the bee's own size, turned only with its heading.
TEST(FlatShadow, UnderARollingSmallBee_LiesFlatStraightBelow_TurnedWithTheHeading) {
  engine::World world;
  engine::SceneObject& bee = world.CreateObject("Bee");
  bee.transform().SetPosition({2.0f, 1.0f, 5.0f});
  bee.transform().SetLocalScale(glm::vec3(0.6f));
  bee.transform().SetEulerAngles({15.0f, 30.0f, 40.0f});  // pitched, heading 30 degrees, rolled
  engine::SceneObject& shadow = world.CreateObject("Shadow", &bee.transform());
  shadow.transform().SetLocalPosition({0.0f, -0.78f, 0.0f});
  shadow.AddComponent<FlatShadow>().drop = 0.78f;
  world.Tick(1.0f / 60.0f);

  const glm::vec3 p = shadow.transform().position();
  EXPECT_NEAR(p.x, 2.0f, 1e-4f);
  EXPECT_NEAR(p.z, 5.0f, 1e-4f);
  EXPECT_NEAR(p.y, 1.0f - 0.78f * 0.6f, 1e-4f);
  const glm::vec3 up = shadow.transform().rotation() * glm::vec3(0, 1, 0);
  EXPECT_NEAR(up.y, 1.0f, 1e-4f) << "flat on the ground";
  const glm::vec3 f = shadow.transform().forward();
  EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), 30.0f, 0.5f);
}

// A bee that only moves keeps its shadow's local placement; one that turns or grows
// afterwards gets its shadow placed again, still flat and straight below.
TEST(FlatShadow, UnderABeeThatMovesThenTurnsAndGrows_StaysFlatStraightBelow) {
  engine::World world;
  engine::SceneObject& bee = world.CreateObject("Bee");
  bee.transform().SetEulerAngles({10.0f, 0.0f, 25.0f});
  engine::SceneObject& shadow = world.CreateObject("Shadow", &bee.transform());
  shadow.AddComponent<FlatShadow>().drop = 0.5f;
  const auto expectBelow = [&](float size, float headingDegrees) {
    const glm::vec3 b = bee.transform().position();
    const glm::vec3 p = shadow.transform().position();
    EXPECT_NEAR(p.x, b.x, 1e-4f);
    EXPECT_NEAR(p.z, b.z, 1e-4f);
    EXPECT_NEAR(p.y, b.y - 0.5f * size, 1e-4f);
    EXPECT_NEAR((shadow.transform().rotation() * glm::vec3(0, 1, 0)).y, 1.0f, 1e-4f);
    const glm::vec3 f = shadow.transform().forward();
    EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), headingDegrees, 0.5f);
  };
  world.Tick(1.0f / 60.0f);
  expectBelow(1.0f, 0.0f);
  for (int i = 1; i <= 3; ++i) {
    bee.transform().SetPosition({1.0f * static_cast<float>(i), 2.0f, -3.0f});
    world.Tick(1.0f / 60.0f);
    expectBelow(1.0f, 0.0f);
  }
  bee.transform().SetEulerAngles({-20.0f, 70.0f, 5.0f});
  world.Tick(1.0f / 60.0f);
  expectBelow(1.0f, 70.0f);
  bee.transform().SetLocalScale(glm::vec3(2.0f));
  world.Tick(1.0f / 60.0f);
  expectBelow(2.0f, 70.0f);
}
