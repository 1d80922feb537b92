#pragma once
#include <cstdint>
#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/task.h"
#include "engine/core/template.h"
#include "game/track/interactable_base.h"

// The follower pickup: once touched, its own scene object joins the player's swarm and
// is moved by it. Child 0 is expected to be the visible model (hidden at the dance).
class IFollower : public InteractableBase {
 public:
  // Scored when it joins the swarm (authored with the pickup).
  std::int32_t JoinPoints = 1;

  glm::vec3 originalPosition{0.0f};
  glm::quat originalRotation{1.0f, 0.0f, 0.0f, 0.0f};
  // The dancing figure that takes the follower's place at the end of the level; needs
  // an animator with a state "HiveWaltz".
  std::shared_ptr<const engine::Template> DancerPrefab;

  void Start() override;
  // Shrinks to a uniform 0.8 and disables the collider; no return task.
  InteractableBase* OnInteraction() override;
  // Called by the swarm on a knock-back: a rigid body is added and the follower is
  // thrown away by an explosion force and a torque. Its collider stays disabled.
  void Die();
  // Called by the swarm when the follower's dance move completes: hides the model and
  // puts a dancer in its place. Started, not awaited.
  engine::Task<> End();

  static void Fields(engine::FieldList<IFollower>& f) {
    BaseFields(f);
    f.Add("DancerPrefab", &IFollower::DancerPrefab).Add("JoinPoints", &IFollower::JoinPoints);
  }

 protected:
  void Setup() override;
  engine::Task<> ReActivate() override;
};
