/*
 * Gives a collider a sphere shape, described afresh from the stored radius at each request.
 */
#include "engine/physics/sphere_collider.h"

namespace engine {

void SphereCollider::Fields(FieldList<SphereCollider>& f) {
  ColliderFields(f);
  f.AddSetter<float>("radius", [](SphereCollider& c, float v) { c.SetRadius(v); });
}

void SphereCollider::SetRadius(float radius) {
  // Stored first, so a Shape call made during ShapeChanged sees the new radius.
  radius_ = radius;
  ShapeChanged();
}

ColliderShape SphereCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.radius = radius_;
  return s;
}

}  // namespace engine

BEELINE_COMPONENT(engine::SphereCollider, "SphereCollider");
