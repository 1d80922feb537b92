/*
 * Loads the authored camera rig and effects prefabs into a fresh world and checks the numbers and
 * references stored in them. Each test builds an AuthoredFx, which straps the managers and points
 * the three cameras at a bee object, and then reads the outcome through the managers' static
 * instances. The tests cover the framing of the bee, the end-of-level sequence with its reset, and
 * the particle pools. Game time moves only when a test ticks the world, so the tick counts decide
 * how far a sequence has got.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/camera/camera_brain.h"
#include "engine/camera/follow_offset.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "engine/render/camera.h"
#include "engine/render/post_process_volume.h"
#include "engine/render/sky.h"
#include "engine/render/particle_system.h"
#include "game/core/central_event_system.h"
#include "game/core/coroutine_runner.h"
#include "game/fx/camera_functions.h"
#include "game/fx/effects_manager.h"
#include "game/fx/visual_effects_controller.h"

using namespace Base;

namespace {
// The authored rig and effects as the main scene nests them, with the managers brought
// up in the boot order.
struct AuthoredFx {
  engine::World& world;
  engine::SceneObject* bee = nullptr;
  explicit AuthoredFx(engine::World& w) : world(w) {
    (void)B_CES_CentralEventSystem::CentralEventSystemStrapping();
    world.Instantiate("Prefabs/CameraRig");
    world.Instantiate("Prefabs/Effects");
    // The runner is created here, while the camera and effects managers are looked up among the
    // objects already in the world. Both prefabs must therefore be instantiated before the
    // strapping calls below, which use the lookup results without a null check.
    auto& runner = world.CreateObject("CoroutineRunner").AddComponent<B_CR_CoroutineRunner>();
    (void)world.FindObjectOfType<B_CF_Main_CameraFunctions>()->ManagerStrapping();
    (void)runner.ManagerStrapping();
    (void)world.FindObjectOfType<B_VFM_EffectsManager>()->VFXManagerStrapping();
    bee = &world.CreateObject("Bee");
    B_CF_Main_CameraFunctions::instance->VirtualCameraSetAll(ActiveVirtualCameras::VirCam1, &bee->transform());
    world.Tick(0.02f);
  }
  // The index counts from zero, so Cam(0) is VirtualCamera1. There is no range check: i must be 0,
  // 1 or 2.
  engine::VirtualCamera* Cam(int i) const {
    VirCam* records[] = {&B_CF_Main_CameraFunctions::instance->VirtualCamera1, &B_CF_Main_CameraFunctions::instance->VirtualCamera2,
                         &B_CF_Main_CameraFunctions::instance->VirtualCamera3};
    return records[i]->VirtualCamera.get();
  }
};

struct PrefabFixture : ::testing::Test {
  void SetUp() override { engine::Log::SetSink([](engine::LogLevel, std::string_view) {}); }
  void TearDown() override { engine::Log::SetSink(nullptr); }
};
}  // namespace

TEST_F(PrefabFixture, TheRig_FramesTheBeeBehindAndAbove_AndEveryCameraSeesIt) {
  engine::World world;
  AuthoredFx fx(world);
  engine::VirtualCamera* cam1 = fx.Cam(0);
  ASSERT_NE(cam1, nullptr);
  EXPECT_EQ(cam1->priority, 15);
  EXPECT_FLOAT_EQ(cam1->Body()->followOffset.y, 8.5f);
  EXPECT_FLOAT_EQ(cam1->lens.fieldOfView, 60.0f);
  EXPECT_NE(cam1->Noise(), nullptr);
  glm::vec3 beeAt(0, 0.8f, 0);
  auto* real = engine::Camera::main();
  ASSERT_NE(real, nullptr);
  for (int i = 0; i < 3; ++i) {
    engine::VirtualCamera* c = fx.Cam(i);
    ASSERT_NE(c, nullptr) << i;
    ASSERT_NE(c->Noise(), nullptr) << "every camera can be shaken";
    glm::vec3 toBee = glm::normalize(beeAt - c->transform().position());
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN
    // and the comparison below would fail, hence the clamp.
    float off = glm::degrees(std::acos(std::clamp(glm::dot(c->transform().forward(), toBee), -1.0f, 1.0f)));
    EXPECT_LT(off, 20.0f) << "camera " << i + 1 << " looks towards the bee";
  }
  // The bee sits in the lower half of the portrait view of camera 1.
  glm::vec3 screen = real->WorldToScreenPoint(beeAt, {540, 960});
  // Screen y grows downwards here: the bee must lie between 528 and 816 of 960 pixels. Across, 270
  // is the middle of the 540 pixel width.
  EXPECT_GT(screen.y, 960 * 0.55f);
  EXPECT_LT(screen.y, 960 * 0.85f);
  EXPECT_NEAR(screen.x, 270.0f, 5.0f);
}

TEST_F(PrefabFixture, TheEffectsPrefab_EndsALevelAndResets_WithItsOwnSkiesAndVignette) {
  engine::World world;
  AuthoredFx fx(world);
  world.Tick(0.02f);  // the controller's first frame
  auto* vfx = VisualEffectsController::instance.get();
  ASSERT_NE(vfx, nullptr);
  ASSERT_NE(vfx->vignette(), nullptr);
  engine::Sky* sky = vfx->Skybox.get();
  ASSERT_NE(sky, nullptr);
  vfx->ChangeScenery();
  // 100 ticks of 0.02 s make 2 s, enough for the sequence to have settled on its final values.
  for (int i = 0; i < 100; ++i) world.Tick(0.02f);
  EXPECT_EQ(sky->topColor(), engine::HexColor("#F29E1F"));
  EXPECT_EQ(sky->horizonColor(), engine::HexColor("#FFE48A"));
  EXPECT_FLOAT_EQ(vfx->vignette()->intensity(), 0.1f);
  EXPECT_FLOAT_EQ(fx.Cam(0)->Body()->followOffset.y, 4.0f);
  B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::OnAfterLevelLoaded);
  EXPECT_EQ(sky->topColor(), engine::HexColor("#6EC6F5"));
  EXPECT_EQ(sky->horizonColor(), engine::HexColor("#E9F7FF"));
  EXPECT_FLOAT_EQ(fx.Cam(0)->Body()->followOffset.y, 8.5f);
}

TEST_F(PrefabFixture, TheEffectsPools_HoldBothEffects_WhichPlayOnlyWhenAsked) {
  engine::World world;
  AuthoredFx fx(world);
  for (Enum_Particles e : {Enum_Particles::CubeExplosion, Enum_Particles::SphereExpo}) {
    PooledParticle* p = EffectsManager::SpawnAParticle(e, glm::vec3(0, 1, 0), glm::quat(1, 0, 0, 0));
    ASSERT_NE(p, nullptr) << engine::EnumName(e);
    EXPECT_FALSE(p->particleSystem()->isPlaying());
    EXPECT_GE(p->loopDelay(), 1.0f) << "loops wait at least a whole second";
    p->PlayParticle();
    world.Tick(0.02f);
    // One tick has to bring more than 10 particles. A steady rate would need over 500 a second for
    // that, so the effect has to open with a burst.
    EXPECT_GT(p->particleSystem()->particleCount(), 10u);
  }
  EXPECT_EQ(world.FindObjectOfType<B_VFM_EffectsManager>()->PoolsDictionary.at("CubeExplosion").Count(), 8u);
}
