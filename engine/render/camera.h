#pragma once
#include <optional>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/render/render_scene.h"

namespace engine {

// The view the renderer draws: a perspective camera at its object's transform, looking
// along the transform's forward (+Z). The first active, enabled camera of the World is
// the one drawn (`main()`); `depth` breaks ties, higher drawn in preference.
// Authored: {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.3,
//            "farClipPlane": 1000, "backgroundColor": "#6EC6F5"}
class Camera : public Component {
 public:
  // While active and enabled it is listed in its World's RenderScene.
  void OnEnable() override { RenderScene::Enter(*this); }
  void OnDisable() override { RenderScene::Leave(*this); }
  std::uint64_t renderOrder() const { return renderOrder_; }

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  glm::vec4 backgroundColor{0.43f, 0.78f, 0.96f, 1.0f};  // seen where no sky is drawn
  int depth = 0;

  // The camera the renderer draws for the current World, if any.
  static Camera* main();

  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix(float aspect) const;
  // Screen pixels (origin top left) of a world point, and its distance in front of the
  // camera (negative: behind it).
  glm::vec3 WorldToScreenPoint(const glm::vec3& world, glm::vec2 screenSize) const;

  static void Fields(FieldList<Camera>& f);

 private:
  std::uint64_t renderOrder_ = NextRenderOrder();
};

}  // namespace engine
