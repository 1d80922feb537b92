/*
 * Builds view and projection matrices from a camera's transform and lens fields, and maps world
 * points to pixels through both. Lens values are limited at each use, so the fields themselves
 * keep whatever was authored.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {

Camera* Camera::main() {
  World* w = World::Current();
  auto* scene = w ? w->FindSystem<RenderScene>() : nullptr;
  return scene ? scene->MainCamera() : nullptr;
}

glm::mat4 Camera::ViewMatrix() const {
  // Scale of the camera's object must not squash the view.
  const Transform& t = transform();
  glm::mat4 world = glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  return glm::inverse(world);
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
  const float nearPlane = std::max(nearClipPlane, 0.001f);
  // Keeping far at least 1% beyond near stops the depth range from collapsing: near 0.3 with far 0
  // gives 0.303.
  const float farPlane = std::max(farClipPlane, nearPlane * 1.01f);
  const float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
  return glm::perspectiveLH_NO(glm::radians(fov), std::max(aspect, 1e-4f), nearPlane, farPlane);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world, glm::vec2 size) const {
  glm::vec4 view = ViewMatrix() * glm::vec4(world, 1.0f);
  glm::vec4 clip = ProjectionMatrix(size.x / std::max(size.y, 1.0f)) * view;
  // Near the camera's own plane w approaches zero and the divide would blow up, so only the depth
  // is meaningful here.
  if (std::abs(clip.w) < 1e-6f) return {0.0f, 0.0f, view.z};
  glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return {(ndc.x * 0.5f + 0.5f) * size.x, (0.5f - ndc.y * 0.5f) * size.y, view.z};
}

void Camera::Fields(FieldList<Camera>& f) {
  f.Add("fieldOfView", &Camera::fieldOfView);
  f.Add("nearClipPlane", &Camera::nearClipPlane);
  f.Add("farClipPlane", &Camera::farClipPlane);
  f.Add("backgroundColor", &Camera::backgroundColor);
  f.Add("depth", &Camera::depth);
}

}  // namespace engine

BEELINE_COMPONENT(engine::Camera, "Camera");
