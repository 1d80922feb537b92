#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/render/render_scene.h"

namespace engine {

// A soft halo of light around the object's origin (a lantern's flame): a round card facing
// the camera, `size` across (times the object's largest scale), added onto what is behind
// it after the translucent pass, so it brightens and never darkens. It is hidden behind
// nearer surfaces and fades out with the fog instead of taking the fog's colour.
// Authored: {"type": "Glow", "color": "#FFD36B", "strength": 0.6, "size": 2}
class Glow : public Component {
 public:
  glm::vec4 color{1.0f};  // the light's colour (its alpha is ignored)
  float strength = 0.6f;  // how much of the colour the centre adds, 0..1
  float size = 1.0f;

  static void Fields(FieldList<Glow>& f);

  void OnEnable() override { RenderScene::Enter(*this); }
  void OnDisable() override { RenderScene::Leave(*this); }
  std::uint64_t renderOrder() const { return renderOrder_; }

 private:
  std::uint64_t renderOrder_ = NextRenderOrder();
};

}  // namespace engine
