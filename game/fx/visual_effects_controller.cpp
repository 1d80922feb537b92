/*
 * Runs the change to the honey scenery and undoes it after a level load. ChangeScenery plays a
 * sound, swaps the skybox material and starts a timed sequence that switches between the three
 * virtual cameras while the vignette is tweened. ResetEffects, bound to the level-loaded event in
 * Start, sets the vignette, the main skybox and the first camera's follow height back.
 */
#include "game/fx/visual_effects_controller.h"

#include "engine/camera/follow_offset.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/tween/tweens.h"
#include "game/audio/sound_manager.h"
#include "game/core/central_event_system.h"
#include "game/fx/camera_functions.h"
#include "game/util/single_instance.h"

namespace Base {

void VisualEffectsController::Fields(engine::FieldList<VisualEffectsController>& f) {
  f.Add("Skybox", &VisualEffectsController::Skybox)
      .Add("HoneySkybox", &VisualEffectsController::HoneySkybox)
      .Add("MainSkybox", &VisualEffectsController::MainSkybox)
      .Add("vol", &VisualEffectsController::vol);
}

void VisualEffectsController::Awake() {
  duplicate_ = !Base::ClaimInstance(instance, *this);
}

void VisualEffectsController::Start() {
  // A duplicate must not subscribe, or the reset would also run on an instance that is not the
  // registered one.
  if (duplicate_) return;
  _vignette = vol ? vol->profile().TryGetSettings<engine::Vignette>() : nullptr;
  B_CES_CentralEventSystem::Get(B_CES_CentralEventSystem::OnAfterLevelLoaded)
      .AddFunction(EventFunction::Bind<&VisualEffectsController::ResetEffects>(*this), true);
}

void VisualEffectsController::OnDisable() {
  Base::ReleaseInstance(instance, *this);
}

float VisualEffectsController::GetVignetteIntensity() const {
  engine::Vignette* v = vignette();
  return v ? v->intensity() : 0.0f;
}

void VisualEffectsController::SetVignetteIntensity(float value) {
  if (engine::Vignette* v = vignette()) v->SetIntensity(value);
}

void VisualEffectsController::SetCamera1Height(float height) {
  B_CF_Main_CameraFunctions* cf = B_CF_Main_CameraFunctions::instance.get();
  engine::VirtualCamera* cam = cf ? cf->VirtualCamera1.VirtualCamera.get() : nullptr;
  // A missing manager, camera or follow body each ends the chain in null, and the height is then
  // left alone.
  if (engine::FollowOffset* body = cam ? cam->Body() : nullptr) body->followOffset.y = height;
}

void VisualEffectsController::ChangeScenery() {
  SoundManager::Play(Sfx::HoneySky);
  if (Skybox) Skybox->SetMaterial(HoneySkybox);
  (void)ChangeCamera();
}

// The order is VirCam2, a wait of kCamera2Ms, VirCam3, a wait of kCamera3Ms, then VirCam1 with its
// new follow height. After each wait the handle is tested first, because the component may be gone
// by then.
engine::Task<> VisualEffectsController::ChangeCamera() {
  engine::Ref<VisualEffectsController> self(this);
  // Looked up again at each switch, since the camera manager may have changed or gone during a
  // wait.
  auto cameras = [] { return B_CF_Main_CameraFunctions::instance.get(); };
  auto vignetteTween = [&](float to, float seconds) {
    engine::Tween t;
    if (!vignette()) return t;  // no vignette: the rest of the sequence still runs
    // The getter and setter hold the handle by value because they can be called after this
    // coroutine's locals are gone.
    t = engine::Tweens::To<float>([self] { return self ? self->GetVignetteIntensity() : 0.0f; },
                                  [self](float v) {
                                    if (self) self->SetVignetteIntensity(v);
                                  },
                                  to, seconds);
    t.SetLink(*this);
    return t;
  };
  if (auto* cf = cameras()) cf->SwitchToCamera(ActiveVirtualCameras::VirCam2);
  engine::Tween closeIn = vignetteTween(kEndVignette, kEndVignetteTime);
  co_await engine::Delay(kCamera2Ms);
  if (!self) co_return;
  if (auto* cf = cameras()) cf->SwitchToCamera(ActiveVirtualCameras::VirCam3);
  co_await engine::Delay(kCamera3Ms);
  if (!self) co_return;
  // Ended before the next tween starts, so that two tweens never pull the same intensity towards
  // different values.
  closeIn.Kill(false);
  vignetteTween(kSettledVignette, kSettledVignetteTime);
  if (auto* cf = cameras()) cf->SwitchToCamera(ActiveVirtualCameras::VirCam1);
  SetCamera1Height(kEndFollowHeight);
}

void VisualEffectsController::ResetEffects() {
  SetVignetteIntensity(0.0f);
  if (Skybox) Skybox->SetMaterial(MainSkybox);
  SetCamera1Height(kNormalFollowHeight);
}

}  // namespace Base

BEELINE_COMPONENT(Base::VisualEffectsController, "VisualEffectsController");
