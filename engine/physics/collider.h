#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine {

class PhysicsSystem;
class Rigidbody;

// A collider's volume in its object's local space, before the object's scale.
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  glm::vec3 size{1.0f};  // box, edge lengths
  float radius = 0.5f;   // sphere, capsule
  float height = 2.0f;   // capsule, end to end with its caps
  int axis = 1;          // capsule: 0 X, 1 Y, 2 Z
};

// A volume of the physics scene on its object, placed by the object's transform (scale
// included). While it is enabled on an active object it is in the scene: ray casts hit
// it and trigger contacts report it; otherwise nothing sees it. A trigger reports
// `OnTriggerEnter` to both objects of a pair when a collider comes into it, provided one
// of the two is moved by a Rigidbody (kinematic counts); a solid collider also stops
// dynamic bodies.
class Collider : public Component {
 public:
  const glm::vec3& center() const { return center_; }
  void SetCenter(const glm::vec3& center);
  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);

  // The enabled Rigidbody on this object or the nearest ancestor that carries one, while
  // this collider is in the scene; null otherwise.
  Rigidbody* attachedRigidbody() const;

  virtual ColliderShape Shape() const = 0;

 protected:
  Collider() = default;
  // Subclasses call this after a change of their dimensions.
  void ShapeChanged();

  template <class T>
  static void ColliderFields(FieldList<T>& f) {
    f.template AddSetter<glm::vec3>("center", [](T& c, glm::vec3 v) { c.SetCenter(v); });
    f.template AddSetter<bool>("isTrigger", [](T& c, bool v) { c.SetIsTrigger(v); });
  }

  void OnEnable() final;
  void OnDisable() final;
  void OnDestroy() final;

 private:
  friend class PhysicsSystem;

  glm::vec3 center_{0.0f};
  bool isTrigger_ = false;
  // Set while the collider is in a scene; the World runs OnDisable before it deletes a
  // component, so the system outlives every registration.
  PhysicsSystem* system_ = nullptr;
  std::uint32_t slot_ = 0;
};

}  // namespace engine
