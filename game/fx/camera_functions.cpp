/*
 * Chooses the live virtual camera by priority and runs shakes and field-of-view changes as
 * routines on the shared queue. Strapping fills a table from camera name to record, and the other
 * methods find their camera there; a name without a record has nothing to aim, shake or zoom.
 * Shakes and zooms also need the coroutine runner with its queue and are dropped otherwise.
 * Switching takes effect at once, while the routines advance once a frame by that frame's time.
 */
#include "game/fx/camera_functions.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/core/central_event_system.h"
#include "game/core/coroutine_runner.h"
#include "game/util/single_instance.h"

namespace Base {
namespace {
// Given a step of 0 or more, returns the target itself once it is within reach, so the exact
// comparisons that end the routines below do come true. From 60 towards 40 by 3 gives 57; from 42
// it gives 40.
float MoveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
}  // namespace

void B_CF_Main_CameraFunctions::Fields(engine::FieldList<B_CF_Main_CameraFunctions>& f) {
  f.Add("VirtualCamera1", &B_CF_Main_CameraFunctions::VirtualCamera1)
      .Add("VirtualCamera2", &B_CF_Main_CameraFunctions::VirtualCamera2)
      .Add("VirtualCamera3", &B_CF_Main_CameraFunctions::VirtualCamera3);
}

engine::Task<> B_CF_Main_CameraFunctions::ManagerStrapping() {
  Base::ClaimInstance(instance, *this);  // a later one still finishes its strapping
  VirtualCameras = {{ActiveVirtualCameras::VirCam1, &VirtualCamera1},
                    {ActiveVirtualCameras::VirCam2, &VirtualCamera2},
                    {ActiveVirtualCameras::VirCam3, &VirtualCamera3}};
  for (auto& [name, record] : VirtualCameras) record->SetupVirtualCamera();
  // Marked constant, so the flush is still subscribed after the non-constant functions are dropped
  // with a level.
  B_CES_CentralEventSystem::Get(B_CES_CentralEventSystem::OnLevelDisable)
      .AddFunction(EventFunction::Bind<&B_CF_Main_CameraFunctions::FlushData>(*this), true);
  return B_M_ManagerBase::ManagerStrapping();
}

engine::Task<> B_CF_Main_CameraFunctions::ManagerDataFlush() {
  instance = nullptr;
  return B_M_ManagerBase::ManagerDataFlush();
}

VirCam* B_CF_Main_CameraFunctions::Record(ActiveVirtualCameras Camera) const {
  auto it = VirtualCameras.find(Camera);
  return it == VirtualCameras.end() ? nullptr : it->second;
}

void B_CF_Main_CameraFunctions::SwitchToCamera(ActiveVirtualCameras Camera, engine::Ref<engine::Transform> Target) {
  // All go idle first so that at most one is live; a camera not found leaves every one idle.
  for (auto& [name, record] : VirtualCameras)
    if (auto* cam = record->VirtualCamera.get()) cam->priority = kIdlePriority;
  VirCam* chosen = Record(Camera);
  engine::VirtualCamera* cam = chosen ? chosen->VirtualCamera.get() : nullptr;
  if (!cam) return;
  cam->priority = kLivePriority;
  // Without a target the camera keeps what it followed and looked at; the setters below rely on
  // this to switch first and then change only their own part.
  if (engine::Transform* t = Target.get()) {
    cam->SetFollow(t);
    cam->SetLookAt(t);
  }
}

void B_CF_Main_CameraFunctions::VirtualCameraSetAll(ActiveVirtualCameras Camera, engine::Ref<engine::Transform> Target) {
  SwitchToCamera(Camera);
  VirCam* r = Record(Camera);
  if (engine::VirtualCamera* cam = r ? r->VirtualCamera.get() : nullptr) {
    cam->SetFollow(Target.get());
    cam->SetLookAt(Target.get());
  }
}

void B_CF_Main_CameraFunctions::VrtualCameraSetFollow(ActiveVirtualCameras Camera, engine::Ref<engine::Transform> Target) {
  SwitchToCamera(Camera);
  VirCam* r = Record(Camera);
  if (engine::VirtualCamera* cam = r ? r->VirtualCamera.get() : nullptr) cam->SetFollow(Target.get());
}

void B_CF_Main_CameraFunctions::VirtualCameraSetAim(ActiveVirtualCameras Camera, engine::Ref<engine::Transform> Target) {
  SwitchToCamera(Camera);
  VirCam* r = Record(Camera);
  if (engine::VirtualCamera* cam = r ? r->VirtualCamera.get() : nullptr) cam->SetLookAt(Target.get());
}

void B_CF_Main_CameraFunctions::VirtualCameraShake(ActiveVirtualCameras Camera, float Amp, float TimeToShake) {
  VirCam* r = Record(Camera);
  B_CR_CoroutineRunner* runner = B_CR_CoroutineRunner::instance.get();
  if (!r || !runner || !runner->CQ) return;
  // The negated test catches NaN as well as negative times; with 0 the routine puts the defaults
  // back in its first pass.
  if (!(TimeToShake > 0.0f)) TimeToShake = 0.0f;
  r->coroutine = runner->CQ->RunCoroutine(r->coroutine, Shaker(Camera, Amp, TimeToShake));
}

engine::Routine B_CF_Main_CameraFunctions::Shaker(ActiveVirtualCameras Camera, float Amp, float TimeForShake) {
  // The routine runs on the runner: every pass makes sure the manager and the noise are
  // still there before touching them.
  engine::Ref<B_CF_Main_CameraFunctions> self(this);
  VirCam* record = Record(Camera);
  if (!record) co_return;
  engine::Ref<engine::PerlinNoise> channel = record->VirtualCameraPerlinChannel;
  if (!channel) co_return;
  // Spreads Amp over the given time: 2 over 0.5 s is a rate of 4 per second, so a frame of 0.1 s
  // moves the gain by 0.4 until DefaultAmp.x is reached.
  float rate = TimeForShake > 0.0f ? Amp / TimeForShake : 0.0f;
  channel->amplitudeGain = Amp;
  channel->frequencyGain = 1.0f;
  for (;;) {
    // The record lies inside the manager, so it may be read only while self holds.
    if (!self || !channel) co_return;
    if (TimeForShake == 0.0f) {
      channel->amplitudeGain = record->DefaultAmp.x;
      channel->frequencyGain = record->DefaultAmp.y;
      co_return;
    }
    float dt = engine::Time::deltaTime;
    TimeForShake = MoveTowards(TimeForShake, 0.0f, dt);
    channel->amplitudeGain = MoveTowards(channel->amplitudeGain, record->DefaultAmp.x, std::abs(rate) * dt);
    co_await engine::EndOfFrame{};
  }
}

void B_CF_Main_CameraFunctions::ChangeCameraFOW(ActiveVirtualCameras Camera, float To, float Speed) {
  VirCam* r = Record(Camera);
  B_CR_CoroutineRunner* runner = B_CR_CoroutineRunner::instance.get();
  if (!r || !runner || !runner->CQ) return;
  runner->CQ->EnqueueAction(Ieum_ChangeCameraFOW(r->VirtualCamera, To, Speed));
}

engine::Routine B_CF_Main_CameraFunctions::Ieum_ChangeCameraFOW(engine::Ref<engine::VirtualCamera> camera, float To,
                                                               float Speed) {
  for (;;) {
    engine::VirtualCamera* cam = camera.get();
    if (!cam || cam->lens.fieldOfView == To) co_return;
    // Without a positive speed the steps would not arrive, so the value is set at once. At speed
    // 10, going from 60 to 40 takes about 2 seconds.
    if (!(Speed > 0.0f)) {
      cam->lens.fieldOfView = To;
      co_return;
    }
    cam->lens.fieldOfView = MoveTowards(cam->lens.fieldOfView, To, Speed * engine::Time::deltaTime);
    co_await engine::EndOfFrame{};
  }
}

void B_CF_Main_CameraFunctions::FlushData() {
  for (auto& [name, record] : VirtualCameras) record->FlushData();
}

}  // namespace Base

BEELINE_COMPONENT(Base::B_CF_Main_CameraFunctions, "B_CF_Main_CameraFunctions");
