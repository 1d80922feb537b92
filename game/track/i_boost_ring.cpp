/*
 * Tests whether a touch falls within a ring's opening, measured in the ring's own plane.
 */
#include "game/track/i_boost_ring.h"

#include <cmath>

#include <glm/glm.hpp>

float IBoostRing::Opening() const { return std::isfinite(InnerRadius) && InnerRadius > 0.0f ? InnerRadius : 0.0f; }

glm::vec3 IBoostRing::Centre() const {
  return transform().position() + transform().up() * (std::isfinite(Height) ? Height : 0.0f);
}

// Distance along the forward axis is ignored. The strict comparison makes a zero opening reject
// every touch.
bool IBoostRing::TouchCounts(const glm::vec3& where) const {
  const glm::vec3 rel = where - Centre();
  const float side = glm::dot(rel, transform().right());
  const float up = glm::dot(rel, transform().up());
  const float opening = Opening();
  return side * side + up * up < opening * opening;
}

BEELINE_COMPONENT(IBoostRing, "IBoostRing");
