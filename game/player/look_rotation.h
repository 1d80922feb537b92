#pragma once
#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/transform.h"

// The rotation that faces `direction` with world up kept up: the same turn as
// engine::Transform::LookRotation(direction), built from a yaw and a pitch by half-angle
// identities (square roots, no matrix), since a swarm turns every member every frame.
inline glm::quat LookRotationUp(const glm::vec3& direction) {
  const float horizontal2 = direction.x * direction.x + direction.z * direction.z;
  const float length2 = horizontal2 + direction.y * direction.y;
  // Straight up or down the transform's own choice of roll applies.
  if (length2 <= 0.0f || direction.y * direction.y > 0.9999f * 0.9999f * length2) return engine::Transform::LookRotation(direction);
  const float horizontal = std::sqrt(horizontal2);
  const float cosYaw = direction.z / horizontal;
  const float sinYawSign = direction.x < 0.0f ? -1.0f : 1.0f;
  const float cy = std::sqrt(std::max(0.0f, (1.0f + cosYaw) * 0.5f));
  const float sy = sinYawSign * std::sqrt(std::max(0.0f, (1.0f - cosYaw) * 0.5f));
  const float length = std::sqrt(length2);
  const float cosPitch = horizontal / length;
  // Pitching about +X turns forward (+Z) down in this left-handed frame.
  const float sinPitchSign = direction.y > 0.0f ? -1.0f : 1.0f;
  const float cp = std::sqrt(std::max(0.0f, (1.0f + cosPitch) * 0.5f));
  const float sp = sinPitchSign * std::sqrt(std::max(0.0f, (1.0f - cosPitch) * 0.5f));
  // yaw(about Y) * pitch(about X)
  return glm::quat(cy * cp, cy * sp, sy * cp, -sy * sp);
}
