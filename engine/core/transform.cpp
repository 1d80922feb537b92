/*
 * Keeps an object's placement relative to its parent and derives the world placement from it.
 * World parts are cached and worked out from the parent's when a stale bit asks for it, so a read
 * can climb the hierarchy. Setters given world values convert them to local ones first, then call
 * Touch. MarkStale carries staleness down to the children and notifies the watchers. Angles are in
 * degrees at the interface, in a left-handed frame.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/scene_object.h"

namespace engine {

Transform::Transform(SceneObject& owner) : Object(owner.life()), owner_(&owner) {}

bool Transform::SetParent(Transform* newParent, bool keepWorld) {
  if (newParent == parent_) return true;
  // IsChildOf also holds for the transform itself, so this refuses both a cycle and becoming one's
  // own parent.
  if (newParent && newParent->IsChildOf(*this)) return false;
  glm::vec3 worldPos{}, worldScale{};
  glm::quat worldRot{};
  if (keepWorld) {
    worldPos = position();
    worldRot = rotation();
    worldScale = lossyScale();
  }
  DetachFromParent();
  parent_ = newParent;
  if (newParent) {
    newParent->children_.push_back(this);
    // The newcomer may have fresh parts, so the record of what the children were already told no
    // longer holds. Without the reset, MarkStale could return early and leave the new child with
    // an old placement.
    newParent->childrenStale_ = 0;
  }
  if (keepWorld) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    glm::vec3 parentScale = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
    // A world scale of 2 under a parent scale of 4 gives a local 0.5. Under a parent scale of 0 no
    // local value could restore it, so the world scale is kept as it is.
    auto safeDiv = [](float a, float b) { return b == 0.0f ? a : a / b; };
    localScale_ = {safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                   safeDiv(worldScale.z, parentScale.z)};
  }
  // Needed even when the local values were kept, since the same values under another parent give
  // another world placement.
  Touch();
  owner_->OnParentChanged();
  return true;
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

std::size_t Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& siblings = parent_->children_;
  return static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

// Looks at direct children only and returns the first match, or null. Paths such as "Model/Wing"
// are walked by the caller, one call per name.
Transform* Transform::Find(std::string_view childName) const {
  for (Transform* child : children_)
    if (child->gameObject().name() == childName) return child;
  return nullptr;
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

glm::vec3 Transform::localEulerAngles() const { return ToEuler(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
  localRotation_ = Euler(degrees);
  Touch(kTurnedStale);
}

// Each watcher is told once, then not again until its synced call clears the flag. Children also
// get kPositionStale whatever changed here, because a parent's turn or scaling moves them too.
// childrenStale_ remembers what was passed down, so repeated changes do not visit the children
// again.
void Transform::MarkStale(std::uint8_t parts) {
  stale_ |= parts;
  if (watcher_ && !moveTold_) {
    moveTold_ = true;
    watcher_->TransformMoved(watchTag_);
  }
  if (indexWatcher_ && !indexMoveTold_) {
    indexMoveTold_ = true;
    indexWatcher_->TransformMoved(indexTag_);
  }
  const std::uint8_t below = parts | kPositionStale;
  if ((childrenStale_ & below) == below) return;
  for (Transform* child : children_)
    if ((child->stale_ & below) != below) child->MarkStale(below);
  childrenStale_ |= below;
}

// Brings the matrix up to date before the watcher can be notified again. The index watcher has its
// own flag, so syncing one leaves the other's notice standing.
void Transform::MarkSynced() const {
  if (stale_ & kMatrixStale) (void)localToWorldMatrix();
  moveTold_ = false;
}

void Transform::MarkIndexSynced() const {
  if (stale_ & kMatrixStale) (void)localToWorldMatrix();
  indexMoveTold_ = false;
}

// Each part is worked out exactly as the walk up the hierarchy did it, from the parent's
// kept part, so a kept placement is the same to the last bit as a fresh one.
glm::mat4 Transform::LocalMatrix(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale) {
  // Read from right to left: scale, then rotation, then translation. Unrotated, with scale 2 and
  // position (5, 0, 0), the point (1, 0, 0) lands at (7, 0, 0).
  return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) * glm::scale(glm::mat4(1.0f), scale);
}

const glm::mat4& Transform::WorkOutMatrix() const {
  const glm::mat4 local = LocalMatrix(localPosition_, localRotation_, localScale_);
  worldMatrix_ = parent_ ? parent_->localToWorldMatrix() * local : local;
  Freshened(kMatrixStale);
  return worldMatrix_;
}

glm::vec3 Transform::WorkOutPosition() const {
  worldPosition_ = parent_ ? glm::vec3(parent_->localToWorldMatrix() * glm::vec4(localPosition_, 1.0f)) : localPosition_;
  Freshened(kPositionStale);
  return worldPosition_;
}

glm::quat Transform::WorkOutRotation() const {
  worldRotation_ = parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
  Freshened(kRotationStale);
  return worldRotation_;
}

glm::vec3 Transform::lossyScale() const {
  if (stale_ & kScaleStale) {
    worldScale_ = parent_ ? parent_->lossyScale() * localScale_ : localScale_;
    Freshened(kScaleStale);
  }
  return worldScale_;
}

void Transform::SetPosition(const glm::vec3& world) {
  localPosition_ = parent_ ? glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(world, 1.0f)) : world;
  Touch(kMovedStale);
}

void Transform::SetRotation(const glm::quat& world) {
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
  Touch(kTurnedStale);
}

glm::vec3 Transform::eulerAngles() const { return ToEuler(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(Euler(degrees)); }

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}
// Uses the rotation alone, so the length is kept and position and scale play no part.
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& world) const {
  return glm::inverse(rotation()) * world;
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  glm::vec3 dir = target - position();
  // A target closer than about a millionth of a unit gives no usable direction, so the rotation
  // stays as it was.
  if (glm::dot(dir, dir) < 1e-12f) return;
  SetRotation(LookRotation(dir, worldUp));
}

void Transform::Rotate(const glm::vec3& eulerDegrees) {
  // Multiplying on the right turns about the transform's own axes; normalizing keeps rounding from
  // building up over repeated calls.
  localRotation_ = glm::normalize(localRotation_ * Euler(eulerDegrees));
  Touch(kTurnedStale);
}

glm::quat Transform::Euler(const glm::vec3& d) {
  const glm::vec3 r = glm::radians(d);
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 Transform::ToEuler(const glm::quat& q) {
  // Inverse of Euler(): R = Ry * Rx * Rz.
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]; element (row 1, col 2) = -sin(x)
  float sx = -m[2][1];
  sx = std::clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx), y, z;
  // Near a pitch of 90 degrees up or down, yaw and roll turn about the same axis and cannot be
  // told apart. The other branch puts the whole turn into y and sets z to 0.
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  // Brings angles into 0 to 360: -90 becomes 270. Values just short of 360 become 0, so that
  // rounding noise around zero does not read as a full turn.
  auto wrap = [](float deg) {
    deg = std::fmod(deg, 360.0f);
    if (deg < 0) deg += 360.0f;
    if (deg >= 359.9995f) deg = 0.0f;
    return deg;
  };
  return {wrap(glm::degrees(x)), wrap(glm::degrees(y)), wrap(glm::degrees(z))};
}

glm::quat Transform::LookRotationUp(const glm::vec3& direction) {
  const float horizontal2 = direction.x * direction.x + direction.z * direction.z;
  const float length2 = horizontal2 + direction.y * direction.y;
  // Straight up or down the transform's own choice of roll applies.
  if (length2 <= 0.0f || direction.y * direction.y > 0.9999f * 0.9999f * length2) return LookRotation(direction);
  const float horizontal = std::sqrt(horizontal2);
  const float cosYaw = direction.z / horizontal;
  const float sinYawSign = direction.x < 0.0f ? -1.0f : 1.0f;
  // Half-angle formulas give the quaternion without calling sine or cosine; the max guards the
  // root against a cosine rounded past 1. Direction (1, 0, 0) has cosYaw 0 and cosPitch 1, so cy
  // and sy are about 0.707, cp is 1 and sp is 0: a quarter turn about Y.
  const float cy = std::sqrt(std::max(0.0f, (1.0f + cosYaw) * 0.5f));
  const float sy = sinYawSign * std::sqrt(std::max(0.0f, (1.0f - cosYaw) * 0.5f));
  const float length = std::sqrt(length2);
  const float cosPitch = horizontal / length;
  // Pitching about +X turns forward (+Z) down in this left-handed frame.
  const float sinPitchSign = direction.y > 0.0f ? -1.0f : 1.0f;
  const float cp = std::sqrt(std::max(0.0f, (1.0f + cosPitch) * 0.5f));
  const float sp = sinPitchSign * std::sqrt(std::max(0.0f, (1.0f - cosPitch) * 0.5f));
  // yaw(about Y) * pitch(about X)
  return glm::quat(cy * cp, cy * sp, sy * cp, -sy * sp);
}

glm::quat Transform::LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  glm::vec3 f = glm::normalize(forward);
  glm::vec3 u = up;
  // With `up` almost parallel to the direction the cross product below would nearly vanish. Y
  // takes its place, or Z when the direction itself is close to vertical.
  if (std::abs(glm::dot(f, glm::normalize(u))) > 0.9999f) u = std::abs(f.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
  glm::vec3 r = glm::normalize(glm::cross(u, f));  // right = up x forward in this left-handed frame
  glm::vec3 trueUp = glm::cross(f, r);
  glm::mat3 m(r, trueUp, f);  // columns: the local X, Y, Z axes in world space
  return glm::normalize(glm::quat_cast(m));
}

}  // namespace engine
