#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/registry.h"

namespace engine {

class PhysicsSystem;

// How a push is read: Force (newtons, over the coming step), Acceleration (the same,
// without the mass), Impulse (a change of momentum, now), VelocityChange (the same,
// without the mass).
BEELINE_ENUM(ForceMode, int, Force, Acceleration, Impulse, VelocityChange);

// Puts its object under the physics scene. A dynamic body is moved by gravity, forces
// and contacts with solid colliders, and drives its transform after every step; a
// kinematic one follows its transform and pushes dynamic bodies aside. Either kind makes
// the colliders on its object (and below it) report trigger contacts.
//
// A dynamic body that falls far below the height it started from (or below the scene's
// floor, see PhysicsSystem) is frozen: it leaves the simulation, costs nothing and
// reports IsSleeping() until something moves its transform or wakes it.
//
// Forces act only on a body in the scene (enabled, on an active object); a body outside
// it keeps the velocity it was given and takes up again from there.
class Rigidbody final : public Component {
 public:
  static void Fields(FieldList<Rigidbody>& f);

  float mass() const { return mass_; }
  void SetMass(float mass);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);
  // Linear and angular damping per second.
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  // Spin is capped at this many radians per second.
  float maxAngularVelocity() const { return maxAngularVelocity_; }
  void SetMaxAngularVelocity(float limit);

  glm::vec3 velocity() const;
  void SetVelocity(const glm::vec3& velocity);
  glm::vec3 angularVelocity() const;  // radians per second, world axes
  void SetAngularVelocity(const glm::vec3& velocity);

  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  // Pushes the body away from `position` lowered by `upwardsModifier` (which lifts what
  // it throws), with `force` falling off linearly to nothing at `radius` from
  // `position`; a body beyond the radius is untouched, and a radius of 0 means no
  // falloff at all.
  void AddExplosionForce(float force, const glm::vec3& position, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  bool IsSleeping() const;
  void WakeUp();
  void Sleep();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsSystem;
  void SettingsChanged();

  float mass_ = 1.0f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  float maxAngularVelocity_ = 7.0f;
  // Kept while the body is outside a scene, and handed over when it enters one.
  glm::vec3 velocity_{0.0f};
  glm::vec3 angularVelocity_{0.0f};
  // Set while the body is in a scene; see Collider for why this pointer stays valid.
  PhysicsSystem* system_ = nullptr;
  std::uint32_t slot_ = 0;
};

}  // namespace engine
