/*
 * Moves a camera's transform and works out the state that is shown of it, in two separate steps.
 * UpdateCameraState either places the transform or, when PlacementStill finds nothing changed,
 * leaves it alone; then it advances the noise and marks the state stale. ComposeState does the
 * rest at the next State() read, adding roll and shake without writing them to the transform.
 * Place leaves behind the inputs and change stamps that PlacementStill compares on the following
 * update, so the two must be kept in step.
 */
#include "engine/camera/virtual_camera.h"

#include <algorithm>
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

// A body marked for destruction counts as gone at once. After a failed search on an object with 3
// components, later calls return null without searching until the count is no longer 3.
FollowOffset* VirtualCamera::Body() const {
  if (FollowOffset* b = body_.get(); b && !b->isDestroyRequested()) return b;
  const std::size_t count = gameObject().components().size();
  if (count == bodySearched_) return nullptr;
  body_ = GetComponent<FollowOffset>();
  // kNotSearched is larger than a real component count, so once a found body disappears the next
  // call searches again.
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
  // A zero time step gives State() something to compose at once; before the first update it would
  // return a default state.
  UpdateCameraState(0.0f);
}

void VirtualCamera::OnDisable() {
  if (auto* system = world().FindSystem<CameraSystem>()) system->Remove(*this);
}

namespace {
// Comparing bytes treats -0 and +0 as different, which costs at most a needless recompute, and an
// unchanged NaN as equal.
bool SameBits(const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The newest change stamp of a transform and its ancestors.
std::uint64_t ChainStamp(const Transform* t) {
  std::uint64_t stamp = 0;
  // A null transform gives 0, so an absent target or parent passes the stamp tests below.
  for (; t; t = t->parent()) stamp = std::max(stamp, t->changeStamp());
  return stamp;
}
}  // namespace

bool VirtualCamera::PlacementStill(const Transform* target, const FollowOffset* body, float dt) const {
  if (!placementStill_ || target != lastFollow_.get()) return false;
  const Inputs& in = placedFrom_;
  const bool placed = target && body;
  if (in.aim != lookAt.get() || in.body != (placed ? body : nullptr) || !SameBits(in.dt, dt) || !SameBits(in.lookAtOffset, lookAtOffset))
    return false;
  if (placed && !(SameBits(in.followOffset, body->followOffset) && SameBits(in.damping, body->damping) &&
                  in.bindingMode == static_cast<int>(body->bindingMode) && body->snapped()))
    return false;
  const Transform& t = transform();
  // The camera's own stamp must match exactly, because Place itself may have raised it past
  // placedSince_. If placement began at 40 and ended with the camera at 42, then 42 passes here,
  // while a parent stamped 41 forces a new placement.
  return t.changeStamp() == placedStamp_ && ChainStamp(t.parent()) <= placedSince_ && ChainStamp(placed ? target : nullptr) <= placedSince_ &&
         ChainStamp(in.aim) <= placedSince_;
}

void VirtualCamera::UpdateCameraState(float dt) {
  Transform* target = follow.get();
  FollowOffset* body = Body();
  if ((target && body) || lookAt) {
    if (!PlacementStill(target, body, dt)) Place(target, body, dt);
  } else {
    if (lastFollow_.get() != target) lastFollow_ = target;
    // With nothing to place it, the camera's transform belongs to others, so the next real
    // placement must not be skipped.
    placementStill_ = false;
    placement_.Rewrote(transform());
  }
  PerlinNoise* noise = Noise();
  shaken_ = noise && noise->enabled();
  if (shaken_) noise->Advance(dt);
  stateStale_ = true;
}

void VirtualCamera::Place(Transform* target, FollowOffset* body, float dt) {
  Transform& t = transform();
  const bool placed = target && body;
  const glm::vec3 wasAt = t.localPosition();
  const glm::quat wasTurned = t.localRotation();
  // Read before the inputs are used, so a change made during placement counts as newer.
  const std::uint64_t since = Transform::LatestChangeStamp();
  // Worked out before Snap, Place and the lastFollow_ update below, which would hide that the
  // target is new.
  const bool damped = placed && body->snapped() && target == lastFollow_.get();
  if (placed) {
    if (target != lastFollow_.get()) body->Snap();
    placement_.PlacePosition(t, body->Place(*target, t.position(), dt));
  }
  if (lastFollow_.get() != target) lastFollow_ = target;  // the same target keeps its handle
  Transform* aim = lookAt.get();
  if (aim) {
    glm::vec3 heading = aim->forward();
    heading.y = 0.0f;
    glm::quat frame(1, 0, 0, 0);
    // A target facing straight up or down has no flat heading to normalise; the offset then
    // applies along world axes.
    if (glm::length(heading) > 1e-4f) {
      // Aiming at what the body follows by its heading: the body has just turned to that
      // very heading (the same forward, the same world up).
      const bool sameHeading = placed && aim == target && body->bindingMode == FollowBinding::LockToTargetWithWorldUp;
      if (sameHeading) {
        frame = body->lastHeading();
      } else {
        if (!aimHeadingKept_ || !SameBits(aimHeadingOf_, heading)) {
          aimHeading_ = Transform::LookRotation(glm::normalize(heading));
          aimHeadingOf_ = heading;
          aimHeadingKept_ = true;
        }
        frame = aimHeading_;
      }
    }
    glm::vec3 point = aim->position() + frame * lookAtOffset;
    // This runs after the body has moved the camera, so it aims from the new position. A point on
    // top of the camera gives no direction, and the rotation stays.
    if (glm::length(point - t.position()) > 1e-5f) t.LookAt(point);
  }
  placement_.Rewrote(t);
  // Still when the camera ends where it began, damped towards a target that stands: placing
  // it again from the same inputs would write the same again.
  placementStill_ = (!placed || damped) && SameBits(wasAt, t.localPosition()) && SameBits(wasTurned, t.localRotation());
  if (!placementStill_) return;
  placedSince_ = since;
  placedStamp_ = t.changeStamp();
  placedFrom_ = Inputs{aim, placed ? body : nullptr, placed ? body->followOffset : glm::vec3(0.0f), placed ? body->damping : glm::vec3(0.0f),
                       lookAtOffset, placed ? static_cast<int>(body->bindingMode) : 0, dt};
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
  // Multiplying on the right rolls the camera about its own axis, not the world's.
  state_.rotation = t.rotation() * dutchTurn_;
  state_.lens = lens;
  if (PerlinNoise* noise = shaken_ ? noise_.get() : nullptr) {
    // The offset uses the rotation before the shake; swapping these two lines would turn it by the
    // noise as well.
    state_.position += state_.rotation * noise->positionOffset();
    state_.rotation = state_.rotation * noise->rotationOffset();
  }
}

}  // namespace engine

BEELINE_COMPONENT(engine::VirtualCamera, "VirtualCamera");
