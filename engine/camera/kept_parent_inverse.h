#pragma once
#include <algorithm>
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/transform.h"

namespace engine {

// World to a parent's space, as Transform::SetPosition and SetRotation work it out (the
// inverse of the parent's matrix, the inverse of its turn), kept until the parent or one
// of its ancestors moves: a camera that a still rig holds is placed every frame without
// inverting the rig's matrix every frame. Same arithmetic, so the same local placement
// to the bit.
class KeptParentInverse {
 public:
  // Writes `world` placement into `t`'s local one, both parts at once.
  void Place(Transform& t, const glm::vec3& position, const glm::quat& rotation) {
    const Transform* parent = t.parent();
    if (!parent) {
      t.SetLocalPositionAndRotation(position, rotation);
      return;
    }
    Refresh(t, *parent);
    t.SetLocalPositionAndRotation(glm::vec3(matrix_ * glm::vec4(position, 1.0f)), turn_ * rotation);
    written_ = t.changeStamp();
  }
  void PlacePosition(Transform& t, const glm::vec3& position) {
    const Transform* parent = t.parent();
    if (!parent) {
      t.SetLocalPosition(position);
      return;
    }
    Refresh(t, *parent);
    t.SetLocalPosition(glm::vec3(matrix_ * glm::vec4(position, 1.0f)));
    written_ = t.changeStamp();
  }
  // The caller changed `t` again after Place (a turn of its own): not a sign of a new parent.
  void Rewrote(const Transform& t) { written_ = t.changeStamp(); }

 private:
  static std::uint64_t ChainStamp(const Transform* t) {
    std::uint64_t stamp = 0;
    for (; t; t = t->parent()) stamp = std::max(stamp, t->changeStamp());
    return stamp;
  }
  // A transform given a new parent takes a new stamp, so one changed since this wrote it is
  // taken as possibly under another parent, whatever its address.
  void Refresh(const Transform& t, const Transform& parent) {
    if (&parent == of_ && t.changeStamp() == written_ && ChainStamp(&parent) <= stamp_) return;
    of_ = &parent;
    stamp_ = Transform::LatestChangeStamp();
    matrix_ = parent.worldToLocalMatrix();
    turn_ = glm::inverse(parent.rotation());
  }

  const Transform* of_ = nullptr;
  std::uint64_t stamp_ = 0;
  std::uint64_t written_ = 0;
  glm::mat4 matrix_{1.0f};
  glm::quat turn_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace engine
