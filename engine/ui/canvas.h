#pragma once
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine::ui {

// The root of a UI tree. It covers the whole screen and is laid out in reference pixels:
// the reference resolution (1080 x 1920 portrait) is scaled to fit the screen entirely,
// and the canvas grows along the axis the screen has to spare. Canvases draw in
// SortOrder, the higher on top.
class Canvas : public Component {
 public:
  glm::vec2 ReferenceResolution{1080.0f, 1920.0f};
  int SortOrder = 0;

  // Screen pixels per reference pixel.
  float scaleFactor() const;
  // The canvas rectangle in reference pixels.
  glm::vec2 size() const;

  static void Fields(FieldList<Canvas>& f) {
    f.Add("ReferenceResolution", &Canvas::ReferenceResolution).Add("SortOrder", &Canvas::SortOrder);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine::ui
