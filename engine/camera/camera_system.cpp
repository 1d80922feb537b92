#include "engine/camera/camera_system.h"

#include <algorithm>

#include "engine/camera/camera_brain.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {

void CameraSystem::Add(VirtualCamera& cam) {
  if (std::find(cameras_.begin(), cameras_.end(), &cam) == cameras_.end()) cameras_.push_back(&cam);
}
void CameraSystem::Remove(VirtualCamera& cam) { std::erase(cameras_, &cam); }
void CameraSystem::Add(CameraBrain& brain) {
  if (std::find(brains_.begin(), brains_.end(), &brain) == brains_.end()) brains_.push_back(&brain);
}
void CameraSystem::Remove(CameraBrain& brain) { std::erase(brains_, &brain); }

VirtualCamera* CameraSystem::Live() const {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* c : cameras_)
    if (!best || c->priority > best->priority ||
        (c->priority == best->priority && c->activationSerial() > best->activationSerial()))
      best = c;
  return best;
}

// A camera's state is worked out when first read, from its placement then; one that
// something is about to move (a camera placing itself, a brain writing its object) first
// takes its state as it stands, so what is read is what the update left.
void CameraSystem::SettleBelow(const Transform& mover, std::size_t count) {
  for (std::size_t i = 0; i < count && i < cameras_.size(); ++i)
    if (cameras_[i]->transform().IsChildOf(mover)) (void)cameras_[i]->State();
}

void CameraSystem::OnAfterLateUpdate(World&) {
  float dt = Time::deltaTime;
  // By index: a camera's update may not add or remove cameras, but be safe if it does.
  for (std::size_t i = 0; i < cameras_.size(); ++i) {
    if (i > 0 && cameras_[i]->PlacesItself()) SettleBelow(cameras_[i]->transform(), i);
    cameras_[i]->UpdateCameraState(dt);
  }
  VirtualCamera* live = Live();
  for (std::size_t i = 0; i < brains_.size(); ++i) {
    SettleBelow(brains_[i]->transform(), cameras_.size());
    brains_[i]->UpdateBrain(live, dt);
  }
}

void CameraSystem::OnWorldDestroying(World&) {
  cameras_.clear();
  brains_.clear();
}

}  // namespace engine
