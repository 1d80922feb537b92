#pragma once
#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine::ui {

// Something the UI draws: it has a colour (with alpha) and, as a raycast target, it
// catches the pointer over its rectangle so that nothing below it receives it.
class Graphic : public Component {
 public:
  glm::vec4 Color{1, 1, 1, 1};
  bool RaycastTarget = true;

  glm::vec4 color() const { return Color; }
  void SetColor(const glm::vec4& c) { Color = c; }
};

}  // namespace engine::ui
