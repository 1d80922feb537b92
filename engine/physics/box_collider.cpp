/*
 * Feeds a box's edge lengths to the physics scene: setting the size marks the shape dirty, and the
 * scene rereads Shape() at a later sync.
 */
#include "engine/physics/box_collider.h"

namespace engine {

void BoxCollider::Fields(FieldList<BoxCollider>& f) {
  ColliderFields(f);
  f.AddSetter<glm::vec3>("size", [](BoxCollider& c, glm::vec3 v) { c.SetSize(v); });
}

void BoxCollider::SetSize(const glm::vec3& size) {
  size_ = size;
  ShapeChanged();
}

ColliderShape BoxCollider::Shape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.size = size_;
  return s;
}

}  // namespace engine

BEELINE_COMPONENT(engine::BoxCollider, "BoxCollider");
