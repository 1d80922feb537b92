/*
 * Describes a capsule to the physics scene, which rereads Shape() at a sync after a setter has
 * marked it dirty.
 */
#include "engine/physics/capsule_collider.h"

namespace engine {

void CapsuleCollider::Fields(FieldList<CapsuleCollider>& f) {
  ColliderFields(f);
  f.AddSetter<float>("radius", [](CapsuleCollider& c, float v) { c.SetRadius(v); });
  f.AddSetter<float>("height", [](CapsuleCollider& c, float v) { c.SetHeight(v); });
  f.AddSetter<CapsuleDirection>("direction", [](CapsuleCollider& c, CapsuleDirection v) { c.SetDirection(v); });
}

void CapsuleCollider::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  height_ = height;
  ShapeChanged();
}

// Unlike radius or height, a new axis cannot be resized in place: the scene makes a new Bullet
// shape and reinserts the collider.
void CapsuleCollider::SetDirection(CapsuleDirection direction) {
  direction_ = direction;
  ShapeChanged();
}

ColliderShape CapsuleCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  s.radius = radius_;
  s.height = height_;
  // Relies on the enum listing X, Y, Z in axis order 0, 1, 2.
  s.axis = static_cast<int>(direction_);
  return s;
}

}  // namespace engine

BEELINE_COMPONENT(engine::CapsuleCollider, "CapsuleCollider");
