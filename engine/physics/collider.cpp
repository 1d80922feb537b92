/*
 * Ties a collider's enabled time to a slot in the physics scene, through which its setters report
 * changes; outside a scene they only store values, which AddCollider reads on entry.
 */
#include "engine/physics/collider.h"

#include "engine/core/world.h"
#include "engine/physics/physics_scene.h"
#include "engine/physics/physics_system.h"

namespace engine {

void Collider::SetCenter(const glm::vec3& center) {
  center_ = center;
  ShapeChanged();
}

void Collider::SetIsTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  // Stored before the call, since the scene reads it back through isTrigger().
  isTrigger_ = trigger;
  if (system_) system_->scene_->ColliderTriggerChanged(slot_);
}

void Collider::ShapeChanged() {
  if (system_) system_->scene_->ColliderShapeChanged(slot_);
}

Rigidbody* Collider::attachedRigidbody() const { return system_ ? system_->scene_->AttachedBody(slot_) : nullptr; }

void Collider::OnEnable() {
  if (system_) return;
  PhysicsSystem& system = PhysicsSystem::Of(world());
  slot_ = system.scene_->AddCollider(*this);
  system_ = &system;
}

void Collider::OnDisable() {
  if (!system_) return;
  system_->scene_->RemoveCollider(slot_);
  // Null makes a following OnDestroy a no-op, so a slot since reused is not removed.
  system_ = nullptr;
}

void Collider::OnDestroy() { OnDisable(); }

}  // namespace engine
