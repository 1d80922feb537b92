#include "game/fx/flat_shadow.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"

void FlatShadow::Fields(engine::FieldList<FlatShadow>& f) { f.Add("drop", &FlatShadow::drop); }

// Worked out in the parent's space from the parent's world turn and size alone (both kept
// by the transforms as quaternion and scale): every bee of the swarm has a shadow and moves
// every frame, and going through the parent's world matrix and its inverse made the
// shadows the dearest part of a frame. Exact for parents scaled alike on every axis, as
// every bee is; a parent squashed along a turned axis would tilt its shadow a little.
void FlatShadow::LateUpdate() {
  engine::Transform& self = transform();
  const engine::Transform* parent = self.parent();
  if (!parent) return;
  const glm::quat turn = parent->rotation();
  const glm::vec3 size = parent->lossyScale();
  if (turn == placedTurn_ && size == placedSize_ && drop == placedDrop_) return;
  placedTurn_ = turn;
  placedSize_ = size;
  placedDrop_ = drop;
  const glm::quat back = glm::conjugate(turn);
  // The drop is in the parent's units, so a bee drawn at 0.6 of the size keeps it too.
  const glm::vec3 down = back * glm::vec3(0.0f, -drop * size.y, 0.0f);
  auto unscale = [](float v, float by) { return by == 0.0f ? v : v / by; };
  glm::vec3 heading = turn * glm::vec3(0.0f, 0.0f, 1.0f);
  heading.y = 0.0f;
  // The turn about the vertical alone; facing straight up or down there is no heading.
  const glm::quat yaw = glm::dot(heading, heading) > 1e-8f ? engine::Transform::LookRotationUp(heading) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  self.SetLocalPositionAndRotation({unscale(down.x, size.x), unscale(down.y, size.y), unscale(down.z, size.z)}, back * yaw);
}

BEELINE_COMPONENT(FlatShadow, "FlatShadow");
