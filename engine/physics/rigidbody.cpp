/*
 * Holds a body's settings and forwards calls to its slot in the physics scene while system_ is
 * set. OnEnable adds the body with the stored velocities, and OnDisable copies the latest ones
 * back before giving up the slot. Outside a scene, setters change only the stored fields, and
 * forces are dropped.
 */
#include "engine/physics/rigidbody.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/physics/physics_scene.h"
#include "engine/physics/physics_system.h"

namespace engine {

// Values go through the setters rather than straight into the fields, so a change to a body
// already in the scene reaches it.
void Rigidbody::Fields(FieldList<Rigidbody>& f) {
  f.AddSetter<float>("mass", [](Rigidbody& r, float v) { r.SetMass(v); });
  f.AddSetter<bool>("useGravity", [](Rigidbody& r, bool v) { r.SetUseGravity(v); });
  f.AddSetter<bool>("isKinematic", [](Rigidbody& r, bool v) { r.SetIsKinematic(v); });
  f.AddSetter<float>("drag", [](Rigidbody& r, float v) { r.SetDrag(v); });
  f.AddSetter<float>("angularDrag", [](Rigidbody& r, float v) { r.SetAngularDrag(v); });
  f.AddSetter<float>("maxAngularVelocity", [](Rigidbody& r, float v) { r.SetMaxAngularVelocity(v); });
}

// The notice carries the slot but no value, so each setter must write its field before calling
// this.
void Rigidbody::SettingsChanged() {
  if (system_) system_->scene_->BodySettingsChanged(slot_);
}

void Rigidbody::SetMass(float mass) {
  mass_ = mass;
  SettingsChanged();
}
void Rigidbody::SetUseGravity(bool use) {
  useGravity_ = use;
  SettingsChanged();
}
void Rigidbody::SetIsKinematic(bool kinematic) {
  isKinematic_ = kinematic;
  SettingsChanged();
}
void Rigidbody::SetDrag(float drag) {
  drag_ = drag;
  SettingsChanged();
}
void Rigidbody::SetAngularDrag(float drag) {
  angularDrag_ = drag;
  SettingsChanged();
}
void Rigidbody::SetMaxAngularVelocity(float limit) {
  maxAngularVelocity_ = limit;
  SettingsChanged();
}

// While the body is in a scene the simulation owns its velocity, and the stored copy may be out of
// date.
glm::vec3 Rigidbody::velocity() const { return system_ ? system_->scene_->Velocity(slot_) : velocity_; }
glm::vec3 Rigidbody::angularVelocity() const { return system_ ? system_->scene_->AngularVelocity(slot_) : angularVelocity_; }

void Rigidbody::SetVelocity(const glm::vec3& velocity) {
  velocity_ = velocity;
  if (system_) system_->scene_->SetVelocity(slot_, velocity);
}

void Rigidbody::SetAngularVelocity(const glm::vec3& velocity) {
  angularVelocity_ = velocity;
  if (system_) system_->scene_->SetAngularVelocity(slot_, velocity);
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  if (system_) system_->scene_->AddForce(slot_, force, mode);
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  if (system_) system_->scene_->AddTorque(slot_, torque, mode);
}

void Rigidbody::AddExplosionForce(float force, const glm::vec3& position, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (!system_) return;
  const glm::vec3 body = system_->scene_->BodyPosition(slot_);
  float scale = 1.0f;
  if (radius > 0.0f) {
    const float distance = glm::length(body - position);
    if (distance > radius) return;
    // Linear falloff: with force 100, radius 10 and distance 4 the scale is 0.6, so the push is
    // 60. At exactly the radius it is 0.
    scale = 1.0f - distance / radius;
  }
  // Only the direction uses the lowered point; the falloff above used the real one. For a body at
  // the origin, a blast at (3, 0, 0) and a modifier of 4, away is (-3, 4, 0), which pushes along
  // (-0.6, 0.8, 0).
  const glm::vec3 away = body - (position - glm::vec3(0.0f, upwardsModifier, 0.0f));
  const float length = glm::length(away);
  if (!(length > 0.0f)) return;  // at the very centre there is no direction to push in
  AddForce(away / length * (force * scale), mode);
}

bool Rigidbody::IsSleeping() const { return system_ && system_->scene_->IsSleeping(slot_); }

void Rigidbody::WakeUp() {
  if (system_) system_->scene_->WakeUp(slot_);
}

void Rigidbody::Sleep() {
  if (system_) system_->scene_->Sleep(slot_);
}

void Rigidbody::OnEnable() {
  if (system_) return;
  PhysicsSystem& system = PhysicsSystem::Of(world());
  slot_ = system.scene_->AddBody(*this, velocity_, angularVelocity_);
  // Set only after AddBody has returned, so a non-null system_ means that slot_ is valid.
  system_ = &system;
}

void Rigidbody::OnDisable() {
  if (!system_) return;
  // Both velocities must be read before RemoveBody, while the slot still belongs to this body.
  velocity_ = system_->scene_->Velocity(slot_);
  angularVelocity_ = system_->scene_->AngularVelocity(slot_);
  system_->scene_->RemoveBody(slot_);
  system_ = nullptr;
}

// After an earlier OnDisable this does nothing, because system_ is already null.
void Rigidbody::OnDestroy() { OnDisable(); }

}  // namespace engine

BEELINE_COMPONENT(engine::Rigidbody, "Rigidbody");
