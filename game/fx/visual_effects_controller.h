#pragma once
#include <memory>

#include "engine/core/task.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/render/material.h"
#include "engine/render/post_process_volume.h"
#include "engine/render/sky.h"

namespace Base {

// Stages the end of a level: the honey sky, a pass through cameras 2 and 3 while a
// vignette closes in, then camera 1 following lower with a light vignette. Puts the
// normal sky, no vignette and the usual camera height back whenever a level is loaded.
// Cameras are driven only through the camera functions.
class VisualEffectsController : public engine::Component {
 public:
  static inline engine::Ref<VisualEffectsController> instance;

  static constexpr float kEndVignette = 1.0f;
  static constexpr float kEndVignetteTime = 0.7f;
  static constexpr long long kCamera2Ms = 10;
  static constexpr long long kCamera3Ms = 700;
  static constexpr float kSettledVignette = 0.1f;
  static constexpr float kSettledVignetteTime = 0.2f;
  static constexpr float kEndFollowHeight = 4.0f;
  static constexpr float kNormalFollowHeight = 8.5f;

  engine::Ref<engine::Sky> Skybox;
  std::shared_ptr<const engine::Material> HoneySkybox;
  std::shared_ptr<const engine::Material> MainSkybox;
  engine::Ref<engine::PostProcessVolume> vol;

  static void Fields(engine::FieldList<VisualEffectsController>& f);

  // Switches to the honey sky and starts the camera sequence; returns at once.
  void ChangeScenery();

  // The vignette effect found before the first frame; null when the profile has none.
  engine::Vignette* vignette() const { return vol ? _vignette : nullptr; }

  void Awake() override;
  void Start() override;
  void OnDisable() override;

 private:
  void ResetEffects();
  engine::Task<> ChangeCamera();
  float GetVignetteIntensity() const;
  void SetVignetteIntensity(float value);
  static void SetCamera1Height(float height);

  engine::Vignette* _vignette = nullptr;  // owned by vol's profile; reached only while vol lives
  bool duplicate_ = false;
};

}  // namespace Base
