#include "engine/camera/follow_offset.h"

#include <cmath>
#include <cstring>

#include "engine/core/transform.h"

namespace engine {
namespace {
bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }  // -0 apart from +0
}  // namespace

void FollowOffset::Fields(FieldList<FollowOffset>& f) {
  f.Add("followOffset", &FollowOffset::followOffset).Add("bindingMode", &FollowOffset::bindingMode).Add("damping", &FollowOffset::damping);
}

glm::quat FollowOffset::BindingRotation(const Transform& target) {
  switch (bindingMode) {
    case FollowBinding::WorldSpace:
      return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    case FollowBinding::LockToTarget:
      return target.rotation();
    case FollowBinding::LockToTargetWithWorldUp: {
      glm::vec3 f = target.forward();
      f.y = 0.0f;
      // Looking straight up or down has no heading: keep the last one.
      if (headingKept_ && std::memcmp(&f, &headingOf_, sizeof f) == 0) return lastHeading_;
      if (glm::length(f) > 1e-4f) {
        lastHeading_ = Transform::LookRotation(glm::normalize(f), glm::vec3(0, 1, 0));
        headingOf_ = f;
        headingKept_ = true;
      }
      return lastHeading_;
    }
  }
  return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

glm::vec3 FollowOffset::Place(const Transform& target, const glm::vec3& current, float dt) {
  glm::quat frame = BindingRotation(target);
  glm::vec3 desired = target.position() + frame * followOffset;
  if (!snapped_ || dt <= 0.0f) {
    snapped_ = true;
    return desired;
  }
  // Damp in the binding frame, so "behind" lags separately from "beside".
  glm::vec3 gap = glm::inverse(frame) * (desired - current);
  for (int k = 0; k < 3; ++k) {
    if (damping[k] <= 0.0f) continue;
    // The frame time and the damping seldom change: the share kept is made once for them.
    if (!(Same(keptDt_, dt) && Same(keptDamping_[k], damping[k]))) {
      if (!Same(keptDt_, dt)) keptDamping_ = glm::vec3(-1.0f);
      keptDt_ = dt;
      keptDamping_[k] = damping[k];
      keep_[k] = std::exp(std::log(0.01f) * dt / damping[k]);
    }
    gap[k] *= 1.0f - keep_[k];
  }
  return current + frame * gap;
}

}  // namespace engine

BEELINE_COMPONENT(engine::FollowOffset, "FollowOffset");
