#include "game/fx/flat_shadow.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"

void FlatShadow::Fields(engine::FieldList<FlatShadow>& f) { f.Add("drop", &FlatShadow::drop); }

void FlatShadow::LateUpdate() {
  engine::Transform* parent = transform().parent();
  if (!parent) return;
  // The drop is in the parent's units, so a bee drawn at 0.6 of the size keeps it too.
  float scale = 1.0f;
  for (const engine::Transform* t = parent; t; t = t->parent()) scale *= t->localScale().y;
  transform().SetPosition(parent->position() - glm::vec3(0.0f, drop * scale, 0.0f));
  glm::vec3 heading = parent->forward();
  heading.y = 0.0f;
  const float yaw = glm::dot(heading, heading) > 1e-8f ? std::atan2(heading.x, heading.z) : 0.0f;
  transform().SetRotation(glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f)));
}

BEELINE_COMPONENT(FlatShadow, "FlatShadow");
