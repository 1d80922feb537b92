#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "game/fx/camera_near_fade.h"

namespace {
constexpr float kDt = 1.0f / 60.0f;

// A camera at the origin and a model of two parts (one authored half transparent) with
// the fade on its root.
struct NearFade : ::testing::Test {
  engine::World world;
  engine::SceneObject* model = nullptr;
  engine::MeshRenderer* body = nullptr;
  engine::MeshRenderer* glow = nullptr;
  CameraNearFade* fade = nullptr;

  void SetUp() override {
    world.CreateObject("Main Camera").AddComponent<engine::Camera>();
    model = &world.CreateObject("Dancer");
    body = &world.CreateObject("Body", &model->transform()).AddComponent<engine::MeshRenderer>();
    body->material().SetColor({1.0f, 0.8f, 0.2f, 1.0f});
    glow = &world.CreateObject("Glow", &model->transform()).AddComponent<engine::MeshRenderer>();
    glow->material().SetColor({1.0f, 1.0f, 0.5f, 0.5f});
    fade = &model->AddComponent<CameraNearFade>();
    At(20.0f);
  }
  void At(float z) {
    model->transform().SetPosition({0.0f, 0.0f, z});
    world.Tick(kDt);
  }
};
}  // namespace

// A model flown through the camera fades out on the way in, is not drawn at the camera,
// and comes back exactly as authored once it is clear again.
TEST_F(NearFade, AModelCrossingTheCamera_FadesOutAndComesBackAsAuthored) {
  EXPECT_FLOAT_EQ(body->material().color().a, 1.0f);
  EXPECT_FALSE(body->material().isTransparent()) << "far away it is drawn as authored";
  At(3.0f);
  EXPECT_GT(fade->visible(), 0.0f);
  EXPECT_LT(fade->visible(), 1.0f);
  EXPECT_FLOAT_EQ(body->material().color().a, fade->visible());
  EXPECT_FLOAT_EQ(glow->material().color().a, 0.5f * fade->visible()) << "each part from its own alpha";
  EXPECT_TRUE(body->material().isTransparent());
  At(0.2f);
  EXPECT_EQ(fade->visible(), 0.0f);
  EXPECT_FALSE(body->enabled()) << "nothing of it drawn at the lens";
  At(-10.0f);
  EXPECT_EQ(fade->visible(), 1.0f);
  EXPECT_TRUE(body->enabled());
  EXPECT_FLOAT_EQ(body->material().color().a, 1.0f);
  EXPECT_FLOAT_EQ(glow->material().color().a, 0.5f);
  EXPECT_FALSE(body->material().isTransparent());
  EXPECT_EQ(body->material().color().g, 0.8f) << "its colour untouched";
}

// A part switched off by its owner stays off through a fade.
TEST_F(NearFade, APartSwitchedOffBeforeTheFade_StaysOffAfterIt) {
  glow->SetEnabled(false);
  At(2.0f);
  At(30.0f);
  EXPECT_FALSE(glow->enabled());
  EXPECT_TRUE(body->enabled());
}
