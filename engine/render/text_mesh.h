#pragma once
#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/registry.h"
#include "engine/render/render_scene.h"

namespace engine {

BEELINE_ENUM(TextAnchor, int, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
             LowerLeft, LowerCenter, LowerRight)

// Text standing in the scene, in its object's local XY plane, readable from a camera that
// looks along the object's +Z. Drawn in the transparent pass with the game's font.
// Authored: {"type": "TextMesh", "text": "x2", "color": "#FFFFFF", "size": 1,
//            "anchor": "MiddleCenter", "outlineColor": "#2A2A2A", "outline": 0.04}
class TextMesh : public Component {
 public:
  // While active and enabled it is listed in its World's RenderScene.
  void OnEnable() override { RenderScene::Enter(*this); }
  void OnDisable() override { RenderScene::Leave(*this); }
  std::uint64_t renderOrder() const { return renderOrder_; }
  // A text shown again in a new role (a pooled one) sorts among the others like one made now.
  void TakeNewRenderOrder() { renderOrder_ = NextRenderOrder(); }

  std::string text;
  glm::vec4 color{1.0f};
  float size = 1.0f;  // world height of one line
  TextAnchor anchor = TextAnchor::MiddleCenter;
  float outline = 0.0f;  // outline width in world units; 0 for none
  static constexpr glm::vec4 kDefaultOutlineColor{0.165f, 0.165f, 0.165f, 1.0f};
  glm::vec4 outlineColor = kDefaultOutlineColor;

  static void Fields(FieldList<TextMesh>& f);

 private:
  std::uint64_t renderOrder_ = NextRenderOrder();
};

}  // namespace engine
