/*
 * Takes a snapshot of a virtual camera at setup and writes it back on a flush. Setup has to come
 * first, or a flush would write the record's default values into the camera.
 */
#include "game/fx/vir_cam.h"

#include <stdexcept>

#include "engine/core/transform.h"

namespace Base {

void VirCam::SetupVirtualCamera() {
  engine::VirtualCamera* cam = VirtualCamera.get();
  if (!cam) throw std::runtime_error("A camera record of the camera functions names no virtual camera");
  LensSettings = cam->lens;
  VirtualCameraPerlinChannel = cam->Noise();
  OriginalPosition = cam->transform().position();
  OriginalRotation = cam->transform().rotation();
  coroutine = {};
  OriginalFieldOfView = cam->lens.fieldOfView;
}

void VirCam::FlushData() {
  engine::VirtualCamera* cam = VirtualCamera.get();
  if (!cam) return;
  // ResetOnLoad wins when both flags are set; with neither, the camera stays as it is.
  if (ResetOnLoad) {
    cam->transform().SetPosition(OriginalPosition);
    cam->transform().SetRotation(OriginalRotation);
    cam->lens.fieldOfView = OriginalFieldOfView;
    cam->lens = LensSettings;
  } else if (ResetOnlyLens) {
    cam->lens = LensSettings;
  }
}

}  // namespace Base
