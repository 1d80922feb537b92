#pragma once
// Bullet-facing helpers of the physics module; not included outside engine/physics.
#include <memory>

// GCC 12 reports an uninitialised-use false positive inside Bullet's box shape once it
// is inlined into a subclass here, system header or not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <btBulletCollisionCommon.h>
#pragma GCC diagnostic pop
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/collider.h"

namespace engine::physics_detail {

inline btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// A collider's volume in world units: its authored shape with the object's scale applied
// the usual way (a box scales per axis, a sphere by the largest axis, a capsule's length
// by its own axis and its radius by the larger of the two others).
struct ScaledShape {
  ColliderShape::Kind kind = ColliderShape::Kind::Box;
  glm::vec3 halfExtents{0.5f};
  float radius = 0.5f;
  float halfHeight = 0.0f;  // capsule: half the distance between the centres of its caps
  int axis = 1;
  glm::vec3 offset{0.0f};   // the collider's centre, scaled, in the object's rotated frame
};
ScaledShape Scale(const ColliderShape& shape, const glm::vec3& center, const glm::vec3& lossyScale);

// Bullet shapes whose dimensions are rewritten in place, so that a collider whose object
// changes scale does not allocate; the collision algorithms read dimensions afresh
// each step. Every one keeps a non-degenerate size so that the solver and the ray
// tests never see a zero extent.
std::unique_ptr<btConvexInternalShape> MakeShape(const ScaledShape& shape);
// False when the shape's kind or axis differs and it must be made anew.
bool ResizeShape(btConvexInternalShape& shape, const ScaledShape& scaled);

}  // namespace engine::physics_detail
