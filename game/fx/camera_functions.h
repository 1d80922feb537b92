#pragma once
#include <map>

#include "engine/core/routine.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "game/core/manager_base.h"
#include "game/fx/vir_cam.h"

namespace Base {

// The one place that decides which of the game's three virtual cameras is live (the live
// one has priority 15, the others 9). It also sets their targets, shakes them through
// their noise gains, walks their field of view towards a value, and puts them back as
// they were when a level is taken down. Shakes and field-of-view changes run on the
// shared routine queue of the routine runner.
class B_CF_Main_CameraFunctions : public B_M_ManagerBase {
 public:
  static inline engine::Ref<B_CF_Main_CameraFunctions> instance;
  static constexpr int kLivePriority = 15;
  static constexpr int kIdlePriority = 9;

  VirCam VirtualCamera1;
  VirCam VirtualCamera2;
  VirCam VirtualCamera3;
  // Built at strapping; walked in VirCam1, VirCam2, VirCam3 order.
  std::map<ActiveVirtualCameras, VirCam*> VirtualCameras;

  static void Fields(engine::FieldList<B_CF_Main_CameraFunctions>& f);

  engine::Task<> ManagerStrapping() override;
  engine::Task<> ManagerDataFlush() override;

  void SwitchToCamera(ActiveVirtualCameras Camera, engine::Ref<engine::Transform> Target = {});
  void VirtualCameraSetAll(ActiveVirtualCameras Camera, engine::Ref<engine::Transform> Target);
  void VrtualCameraSetFollow(ActiveVirtualCameras Camera, engine::Ref<engine::Transform> Target);
  void VirtualCameraSetAim(ActiveVirtualCameras Camera, engine::Ref<engine::Transform> Target);
  // The amplitude gain starts at Amp and falls in a straight line to the camera's
  // resting amplitude over TimeToShake seconds (negative counts as 0), at frequency gain
  // 1; then both resting gains are back.
  void VirtualCameraShake(ActiveVirtualCameras Camera, float Amp, float TimeToShake);
  // Queues a walk of the field of view to `To` at `Speed` degrees per second. A speed of
  // zero or less (or not a number) sets `To` at once, so the queue is never held up.
  void ChangeCameraFOW(ActiveVirtualCameras Camera, float To, float Speed);

  // The record of a camera; null before strapping.
  VirCam* Record(ActiveVirtualCameras Camera) const;

 private:
  void FlushData();
  engine::Routine Shaker(ActiveVirtualCameras Camera, float Amp, float TimeForShake);
  static engine::Routine Ieum_ChangeCameraFOW(engine::Ref<engine::VirtualCamera> camera, float To, float Speed);
};

}  // namespace Base
