#pragma once
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/render/render_scene.h"

namespace engine {

// The scene's one sun: light travels along the object's forward. `ambient` is the share
// of a surface's colour that it keeps facing away from the light, so nothing goes black.
// Authored: {"type": "DirectionalLight", "color": "#FFF3DC", "intensity": 1, "ambient": 0.45,
//            "rotation": [50, -30, 0]}
class DirectionalLight : public Component {
 public:
  // While active and enabled it is listed in its World's RenderScene.
  void OnEnable() override { RenderScene::Enter(*this); }
  void OnDisable() override { RenderScene::Leave(*this); }
  std::uint64_t renderOrder() const { return renderOrder_; }

  glm::vec4 color{1.0f, 0.953f, 0.863f, 1.0f};
  float intensity = 1.0f;
  float ambient = 0.45f;
  glm::vec4 ambientColor{1.0f};

  glm::vec3 direction() const;  // where the light travels, normalised

  static void Fields(FieldList<DirectionalLight>& f);

 private:
  std::uint64_t renderOrder_ = NextRenderOrder();
};

}  // namespace engine
