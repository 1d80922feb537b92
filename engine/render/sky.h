#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/render/render_scene.h"
#include "engine/render/material.h"

namespace engine {

// The sky behind everything, drawn with its material (a SkyGradient: `color` at the top,
// `horizonColor` at and below the horizon). Its horizon colour is also the fog colour, so
// the far track melts into the sky; swapping the material changes both at once.
// Authored: {"type": "Sky", "material": "Materials/DaySky", "fog": true,
//            "fogStart": 25, "fogEnd": 110}
class Sky : public Component {
 public:
  // While active and enabled it is listed in its World's RenderScene.
  void OnEnable() override { RenderScene::Enter(*this); }
  void OnDisable() override { RenderScene::Leave(*this); }
  std::uint64_t renderOrder() const { return renderOrder_; }

  bool fog = true;
  float fogStart = 25.0f;  // distance from the camera where fog begins
  float fogEnd = 110.0f;   // distance where only the fog colour is left

  const std::shared_ptr<const Material>& material() const { return material_; }
  // Null falls back to the day sky.
  void SetMaterial(std::shared_ptr<const Material> material) { material_ = std::move(material); }

  // The colours in effect (the day sky's when no material is set).
  glm::vec4 topColor() const;
  glm::vec4 horizonColor() const;

  // The Sky the renderer draws for the current World, if any.
  static Sky* current();
  static const Material& DefaultMaterial();

  static void Fields(FieldList<Sky>& f);

 private:
  std::shared_ptr<const Material> material_;
  std::uint64_t renderOrder_ = NextRenderOrder();
};

}  // namespace engine
