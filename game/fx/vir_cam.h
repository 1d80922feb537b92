#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/routine.h"
#include "engine/camera/lens_settings.h"
#include "engine/camera/perlin_noise.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/enum_names.h"
#include "engine/core/field_codec.h"
#include "engine/core/ref.h"

namespace Base {

BEELINE_ENUM(ActiveVirtualCameras, int, VirCam1, VirCam2, VirCam3)

// One of the game's virtual cameras and what is needed to put it back as it was when
// the run began. Held by value in the camera manager and authored with it.
struct VirCam {
  // Authored.
  engine::Ref<engine::VirtualCamera> VirtualCamera;
  glm::vec2 DefaultAmp{0.0f, 1.0f};  // resting noise gains: amplitude, frequency
  bool ResetOnLoad = false;
  bool ResetOnlyLens = false;
  // Filled at setup.
  engine::Ref<engine::PerlinNoise> VirtualCameraPerlinChannel;
  engine::RoutineHandle coroutine;
  engine::LensSettings LensSettings;
  bool Locked = true;
  float OriginalFieldOfView = 0.0f;
  glm::vec3 OriginalPosition{0.0f};
  glm::quat OriginalRotation{1.0f, 0.0f, 0.0f, 0.0f};

  // Records the camera's lens, noise component and placement. Throws std::runtime_error
  // when the record names no camera: the scene cannot be run without it.
  void SetupVirtualCamera();
  // Puts the camera back as its reset flags say.
  void FlushData();
  void LockSettings() { Locked = true; }
  void UnlockSettings() { Locked = false; }

  static void Fields(engine::FieldList<VirCam>& f) {
    f.Add("VirtualCamera", &VirCam::VirtualCamera)
        .Add("DefaultAmp", &VirCam::DefaultAmp)
        .Add("ResetOnLoad", &VirCam::ResetOnLoad)
        .Add("ResetOnlyLens", &VirCam::ResetOnlyLens);
  }
};

}  // namespace Base
