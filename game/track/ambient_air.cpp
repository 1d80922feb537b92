/*
 * Places its object from the main camera's heading flattened to the horizontal, so the camera's
 * pitch changes neither the distance nor the height.
 */
#include "game/track/ambient_air.h"

#include <glm/glm.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_scene.h"

void AmbientAir::LateUpdate() {
  const engine::Camera* camera = engine::RenderScene::Of(world()).MainCamera();
  if (!camera) return;
  glm::vec3 forward = camera->transform().forward();
  forward.y = 0.0f;
  // Looking straight up or down leaves no heading to normalize, so the object stays put.
  if (glm::dot(forward, forward) < 1e-6f) return;
  glm::vec3 at = camera->transform().position() + glm::normalize(forward) * ahead;
  at.y = height;
  transform().SetPosition(at);
}

BEELINE_COMPONENT(AmbientAir, "AmbientAir");
