#include "engine/camera/virtual_camera.h"

#include <cstring>

#include "engine/camera/camera_system.h"
#include "engine/camera/follow_offset.h"
#include "engine/camera/perlin_noise.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {

void VirtualCamera::Fields(FieldList<VirtualCamera>& f) {
  f.Add("priority", &VirtualCamera::priority)
      .Add("follow", &VirtualCamera::follow)
      .Add("lookAt", &VirtualCamera::lookAt)
      .Add("lookAtOffset", &VirtualCamera::lookAtOffset)
      .Add("lens", &VirtualCamera::lens);
}

FollowOffset* VirtualCamera::Body() const {
  if (FollowOffset* b = body_.get(); b && !b->isDestroyRequested()) return b;
  const std::size_t count = gameObject().components().size();
  if (count == bodySearched_) return nullptr;
  body_ = GetComponent<FollowOffset>();
  bodySearched_ = body_ ? kNotSearched : count;
  return body_.get();
}

PerlinNoise* VirtualCamera::Noise() const {
  if (PerlinNoise* n = noise_.get(); n && !n->isDestroyRequested()) return n;
  const std::size_t count = gameObject().components().size();
  if (count == noiseSearched_) return nullptr;
  noise_ = GetComponent<PerlinNoise>();
  noiseSearched_ = noise_ ? kNotSearched : count;
  return noise_.get();
}

void VirtualCamera::SetFollow(Transform* target) { follow = target; }

void VirtualCamera::OnEnable() {
  CameraSystem& system = world().System<CameraSystem>();
  activationSerial_ = system.NextSerial();
  system.Add(*this);
  UpdateCameraState(0.0f);
}

void VirtualCamera::OnDisable() {
  if (auto* system = world().FindSystem<CameraSystem>()) system->Remove(*this);
}

void VirtualCamera::UpdateCameraState(float dt) {
  Transform& t = transform();
  Transform* target = follow.get();
  FollowOffset* body = Body();
  const bool placed = target && body;
  if (placed) {
    if (target != lastFollow_.get()) body->Snap();
    placement_.PlacePosition(t, body->Place(*target, t.position(), dt));
  }
  lastFollow_ = target;
  if (Transform* aim = lookAt.get()) {
    glm::vec3 heading = aim->forward();
    heading.y = 0.0f;
    glm::quat frame(1, 0, 0, 0);
    if (glm::length(heading) > 1e-4f) {
      // Aiming at what the body follows by its heading: the body has just turned to that
      // very heading (the same forward, the same world up).
      const bool sameHeading = placed && aim == target && body->bindingMode == FollowBinding::LockToTargetWithWorldUp;
      frame = sameHeading ? body->lastHeading() : Transform::LookRotation(glm::normalize(heading));
    }
    glm::vec3 point = aim->position() + frame * lookAtOffset;
    if (glm::length(point - t.position()) > 1e-5f) t.LookAt(point);
  }
  placement_.Rewrote(t);
  PerlinNoise* noise = Noise();
  shaken_ = noise && noise->enabled();
  if (shaken_) noise->Advance(dt);
  stateStale_ = true;
}

void VirtualCamera::ComposeState() const {
  stateStale_ = false;
  const Transform& t = transform();
  if (!dutchKept_ || std::memcmp(&dutchOf_, &lens.dutch, sizeof dutchOf_) != 0) {  // -0 apart from +0
    dutchOf_ = lens.dutch;
    dutchTurn_ = Transform::Euler(glm::vec3(0.0f, 0.0f, lens.dutch));
    dutchKept_ = true;
  }
  state_.position = t.position();
  state_.rotation = t.rotation() * dutchTurn_;
  state_.lens = lens;
  if (PerlinNoise* noise = shaken_ ? noise_.get() : nullptr) {
    state_.position += state_.rotation * noise->positionOffset();
    state_.rotation = state_.rotation * noise->rotationOffset();
  }
}

}  // namespace engine

BEELINE_COMPONENT(engine::VirtualCamera, "VirtualCamera");
