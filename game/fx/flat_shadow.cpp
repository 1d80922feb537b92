#include "game/fx/flat_shadow.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/render/mesh_renderer.h"

void FlatShadow::Fields(engine::FieldList<FlatShadow>& f) { f.Add("drop", &FlatShadow::drop); }

engine::MeshRenderer* FlatShadow::Renderer() const { return gameObject().GetComponent<engine::MeshRenderer>(); }

void FlatShadow::OnEnable() {
  if (engine::MeshRenderer* r = Renderer()) r->SetDrawPlacement(this);
}

// A renderer added after this component was enabled is taken up here.
void FlatShadow::Start() {
  if (engine::MeshRenderer* r = Renderer(); r && !r->drawPlacement()) r->SetDrawPlacement(this);
}

void FlatShadow::OnDisable() {
  if (engine::MeshRenderer* r = Renderer(); r && r->drawPlacement() == this) r->SetDrawPlacement(nullptr);
}

// Worked out in the parent's space from the parent's world turn and size alone (both kept
// by the transforms as quaternion and scale), with the arithmetic the shadow's transform
// was once placed with every frame, so the picture is the same to the bit. Exact for
// parents scaled alike on every axis, as every bee is; a parent squashed along a turned
// axis would tilt its shadow a little.
const glm::mat4& FlatShadow::DrawnLocal(const engine::Transform& t) const {
  const engine::Transform& parent = *t.parent();
  const glm::quat turn = parent.rotation();
  const glm::vec3 size = parent.lossyScale();
  if (turn == placedTurn_ && size == placedSize_ && drop == placedDrop_ && t.localScale() == placedScale_) return local_;
  placedTurn_ = turn;
  placedSize_ = size;
  placedDrop_ = drop;
  placedScale_ = t.localScale();
  const glm::quat back = glm::conjugate(turn);
  // The drop is in the parent's units, so a bee drawn at 0.6 of the size keeps it too.
  const glm::vec3 down = back * glm::vec3(0.0f, -drop * size.y, 0.0f);
  auto unscale = [](float v, float by) { return by == 0.0f ? v : v / by; };
  glm::vec3 heading = turn * glm::vec3(0.0f, 0.0f, 1.0f);
  heading.y = 0.0f;
  // The turn about the vertical alone; facing straight up or down there is no heading.
  const glm::quat yaw = glm::dot(heading, heading) > 1e-8f ? engine::Transform::LookRotationUp(heading) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::vec3 at{unscale(down.x, size.x), unscale(down.y, size.y), unscale(down.z, size.z)};
  local_ = engine::Transform::LocalMatrix(at, glm::normalize(back * yaw), placedScale_);
  return local_;
}

// The drop turned into the parent's space is `drop * |size.y|` long before each axis is
// divided by its size (an axis of size 0 is left as it is).
float FlatShadow::Reach(const engine::Transform& t) const {
  const glm::vec3 size = glm::abs(t.parent()->lossyScale());
  auto widen = [](float by) { return by == 0.0f ? 1.0f : 1.0f / by; };
  return std::abs(drop) * size.y * std::max({widen(size.x), widen(size.y), widen(size.z)});
}

BEELINE_COMPONENT(FlatShadow, "FlatShadow");
