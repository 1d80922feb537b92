/*
 * Checks how a camera maps world points to pixels, which camera counts as the main one, and that
 * absurd lens values still give finite numbers. Each test builds its own world and places its
 * cameras in it.
 */
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"

namespace engine {
namespace {

TEST(CameraProjection, Camera_PointStraightAhead_IsAtTheScreenCentre_AndNarrowerViewsMagnify) {
  World world;
  SceneObject& o = world.CreateObject("Camera");
  o.transform().SetPosition({1, 2, 3});
  auto& cam = o.AddComponent<Camera>();
  const glm::vec2 screen(540, 960);
  // The point lies 10 units along +Z from the camera, so x and y are half of 540 by 960 and z is
  // the distance ahead.
  glm::vec3 p = cam.WorldToScreenPoint({1, 2, 13}, screen);
  EXPECT_NEAR(p.x, 270, 1e-3f);
  EXPECT_NEAR(p.y, 480, 1e-3f);
  EXPECT_NEAR(p.z, 10, 1e-4f);
  // Up in the world is up on the screen (smaller y); right is right.
  EXPECT_LT(cam.WorldToScreenPoint({1, 3, 13}, screen).y, 480);
  EXPECT_GT(cam.WorldToScreenPoint({2, 2, 13}, screen).x, 270);
  const float wide = cam.WorldToScreenPoint({2, 2, 13}, screen).x - 270;
  cam.fieldOfView = 30;
  // In a perspective view the offset from the centre goes with 1 / tan(fieldOfView / 2), so a
  // narrower view moves the same point further out.
  EXPECT_GT(cam.WorldToScreenPoint({2, 2, 13}, screen).x - 270, wide * 1.9f);
  EXPECT_LT(cam.WorldToScreenPoint({1, 2, -5}, screen).z, 0) << "behind the camera";
}

TEST(CameraProjection, Camera_Main_IsTheEnabledCameraOfHighestDepth) {
  World world;
  auto& a = world.CreateObject("A").AddComponent<Camera>();
  auto& b = world.CreateObject("B").AddComponent<Camera>();
  b.depth = 5;
  EXPECT_EQ(Camera::main(), &b);
  b.SetEnabled(false);
  EXPECT_EQ(Camera::main(), &a);
  a.gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST(CameraProjection, Camera_NonsenseLensValues_StillGiveAFiniteProjection) {
  World world;
  auto& cam = world.CreateObject("Camera").AddComponent<Camera>();
  cam.fieldOfView = 0;
  cam.nearClipPlane = -1;
  cam.farClipPlane = -5;
  // With a field of view of 0 the usual 1 / tan(0) has no finite value, so the lens numbers cannot
  // go into the matrix as given.
  const glm::mat4 m = cam.ProjectionMatrix(0.5f);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(m[c][r]));
}

}  // namespace
}  // namespace engine
