#pragma once
#include <glm/vec3.hpp>

#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"

// One member of the player's swarm: the pickup's own transform, chasing a past position
// of the player at a personal offset that is drawn again from time to time.
class FollowerInfo {
 public:
  engine::Ref<engine::Transform> _transform;
  glm::vec3 offset{0.0f};
  int limit = 0;
  int RandomPositionChangeLimit = 50;
  // The join pulse running on this follower and the scale it returns to, so that pulses
  // overlapping on one follower do not leave it bigger each time.
  engine::Tween pulse;
  glm::vec3 restScale{1.0f};

  FollowerInfo(engine::Transform& transform, const glm::vec3& offset);

  // One step towards `pos` + offset, frame-rate aware. Does nothing once the follower's
  // object is gone.
  void Follow(const glm::vec3& pos);
};
