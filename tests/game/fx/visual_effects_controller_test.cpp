/*
 * Tests the end-of-level visual sequence on a controller wired by hand, so single parts such as
 * the vignette can be left out. ChangeScenery swaps the sky and makes camera 2, then camera 3,
 * then camera 1 live while the vignette closes and eases off; OnAfterLevelLoaded brings back the
 * day sky and the camera height. The live camera is the one with priority 15, the others have 9.
 * The index passed to Priority counts from zero.
 */
#include "fx_fixture.h"

#include "engine/render/material.h"
#include "engine/render/post_process_volume.h"
#include "engine/render/sky.h"
#include "game/fx/visual_effects_controller.h"

using namespace Base;

namespace {
struct VfxFixture : fxtest::FxFixture {
  VisualEffectsController* vfx = nullptr;
  engine::Sky* sky = nullptr;
  engine::PostProcessVolume* volume = nullptr;
  // The tests compare these pointers with the sky's material, so they check which material object
  // is in use and not merely equal colours.
  std::shared_ptr<const engine::Material> honey, day;

  void MakeController(bool withVignette) {
    honey = std::make_shared<engine::Material>(engine::Material::SkyGradient(engine::HexColor("#F29E1F"), engine::HexColor("#FFE48A")));
    day = std::make_shared<engine::Material>(engine::Material::SkyGradient(engine::HexColor("#6EC6F5"), engine::HexColor("#E9F7FF")));
    engine::SceneObject& fx = world->CreateObject("VisualEffects");
    // The object stays inactive while it is put together, so that the controller first runs with
    // its sky, materials and volume already assigned.
    fx.SetActive(false);
    sky = &fx.AddComponent<engine::Sky>();
    sky->SetMaterial(day);
    volume = &fx.AddComponent<engine::PostProcessVolume>();
    if (withVignette) volume->profile().AddSettings<engine::Vignette>();
    vfx = &fx.AddComponent<VisualEffectsController>();
    vfx->Skybox = sky;
    vfx->HoneySkybox = honey;
    vfx->MainSkybox = day;
    vfx->vol = volume;
    fx.SetActive(true);
    world->Tick(kDt);  // its first frame: vignette found, reset subscribed
  }
  // Meant for controllers made with a vignette: the lookup result is dereferenced unchecked.
  float Vignette() { return volume->profile().TryGetSettings<engine::Vignette>()->intensity(); }
  float Camera1Height() { return cams[0]->Body()->followOffset.y; }
};
}  // namespace

TEST_F(VfxFixture, TwoSecondsAfterChangeScenery_HoneySkyCamera1LiveLowVignetteAndHeight4) {
  MakeController(true);
  vfx->ChangeScenery();
  EXPECT_EQ(sky->material(), honey);
  EXPECT_EQ(Priority(1), 15) << "camera 2 at once";
  Run(2.0f);
  EXPECT_EQ(sky->material(), honey);
  EXPECT_EQ(Priority(0), 15);
  EXPECT_EQ(Priority(1), 9);
  EXPECT_EQ(Priority(2), 9);
  EXPECT_FLOAT_EQ(Vignette(), 0.1f);
  EXPECT_FLOAT_EQ(Camera1Height(), 4.0f);
  EXPECT_EQ(brain->ActiveVirtualCamera(), cams[0]);

  // The next level comes in.
  B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::OnAfterLevelLoaded);
  EXPECT_FLOAT_EQ(Vignette(), 0.0f);
  EXPECT_EQ(sky->material(), day);
  EXPECT_FLOAT_EQ(Camera1Height(), 8.5f);
  EXPECT_EQ(Priority(0), 15) << "camera 1 stays live";
}

TEST_F(VfxFixture, Camera2IsLiveForTenMilliseconds_Camera3ForSevenHundred) {
  MakeController(true);
  const float dt = 0.005f;
  vfx->ChangeScenery();
  float live2 = 0.0f, live3 = 0.0f, peak = 0.0f;
  // 400 steps of 0.005 s cover 2 s, well past the 0.71 s that cameras 2 and 3 take together.
  for (int i = 0; i < 400; ++i) {
    world->Tick(dt);
    if (Priority(1) == 15) live2 += dt;
    if (Priority(2) == 15) live3 += dt;
    peak = std::max(peak, Vignette());
  }
  // The tolerance is just over one step, so a switch may land a tick early or late: camera 2 may
  // be live for 1 to 3 ticks, camera 3 for 139 to 141.
  EXPECT_NEAR(live2, 0.010f, 0.0051f);
  EXPECT_NEAR(live3, 0.700f, 0.0051f);
  EXPECT_GT(peak, 0.95f) << "the vignette closes in to about 1 while camera 3 is live";
  EXPECT_FLOAT_EQ(Vignette(), 0.1f);
}

TEST_F(VfxFixture, WithoutAVignette_TheSequenceAndTheResetStillRun) {
  MakeController(false);
  EXPECT_EQ(vfx->vignette(), nullptr);
  vfx->ChangeScenery();
  Run(1.0f);
  EXPECT_EQ(Priority(0), 15);
  EXPECT_FLOAT_EQ(Camera1Height(), 4.0f);
  B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::OnAfterLevelLoaded);
  EXPECT_EQ(sky->material(), day);
  EXPECT_FLOAT_EQ(Camera1Height(), 8.5f);
}

TEST_F(VfxFixture, ASecondController_RemovesItself_WithoutUnregisteringTheFirst) {
  MakeController(true);
  engine::SceneObject& extra = world->CreateObject("Extra");
  extra.AddComponent<VisualEffectsController>();
  world->Tick(kDt);
  EXPECT_EQ(world->Find("Extra"), nullptr);
  EXPECT_EQ(VisualEffectsController::instance.get(), vfx);
  // Deactivating the registered controller clears the instance, whereas removing the surplus one
  // above left it alone.
  vfx->gameObject().SetActive(false);
  EXPECT_FALSE(VisualEffectsController::instance);
}

TEST_F(VfxFixture, TheControllerGoingAwayMidSequence_StopsItQuietly) {
  MakeController(true);
  vfx->ChangeScenery();
  world->Tick(kDt);
  world->Destroy(vfx->gameObject());
  Run(1.0f);
  EXPECT_EQ(Priority(2), 15) << "left on camera 3: the sequence ended with its controller";
  // The lower height of 4 comes later in the sequence than the switch to camera 3, so it was never
  // applied.
  EXPECT_FLOAT_EQ(Camera1Height(), 8.5f);
}
