#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"

// The world placement of a parent, read once and shared by the swarm members below it:
// every member of a swarm usually sits under the same track object, so the chain of
// parents is walked once per frame instead of several times per member.
struct ParentSpace {
  const engine::Transform* parent = nullptr;
  glm::mat4 toWorld{1.0f};
  glm::mat4 toLocal{1.0f};
  glm::quat inverseRotation{1.0f, 0.0f, 0.0f, 0.0f};

  static ParentSpace Of(const engine::Transform* parent);
  glm::vec3 World(const engine::Transform& t) const {
    return parent ? glm::vec3(toWorld * glm::vec4(t.localPosition(), 1.0f)) : t.localPosition();
  }
  void SetWorld(engine::Transform& t, const glm::vec3& world) const {
    t.SetLocalPosition(parent ? glm::vec3(toLocal * glm::vec4(world, 1.0f)) : world);
  }
  void SetWorldRotation(engine::Transform& t, const glm::quat& world) const {
    t.SetLocalRotation(parent ? inverseRotation * world : world);
  }
  void SetWorldPlacement(engine::Transform& t, const glm::vec3& position, const glm::quat& rotation) const {
    if (parent)
      t.SetLocalPositionAndRotation(glm::vec3(toLocal * glm::vec4(position, 1.0f)), inverseRotation * rotation);
    else
      t.SetLocalPositionAndRotation(position, rotation);
  }
};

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
  // The same, with the placement of the follower's parent already read; returns the
  // follower's new world position.
  glm::vec3 Follow(const glm::vec3& pos, const ParentSpace& space);
  // Where that step leads, without placing the follower there (the caller places it
  // together with its turn); the offset is drawn again as Follow does.
  glm::vec3 Step(const glm::vec3& pos, const ParentSpace& space);
  // The same step from the follower's world position `p` now, taking the share `k` of the
  // way this frame (StepShare, the same for every follower of a frame).
  // Inline: the swarm takes this step for every member every frame.
  glm::vec3 StepFrom(const glm::vec3& p, const glm::vec3& pos, float k) {
    const glm::vec3 target = pos + offset;
    const glm::vec3 next = p + (target - p) * k;
    if (++limit >= RandomPositionChangeLimit) DrawOffsetAgain();
    return next;
  }
  static float StepShare();

 private:
  void DrawOffsetAgain();
};
