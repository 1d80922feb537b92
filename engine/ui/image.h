#pragma once
#include "engine/core/registry.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

// A filled rectangle with rounded corners (radius in reference pixels).
class Image : public Graphic {
 public:
  float CornerRadius = 0.0f;

  static void Fields(FieldList<Image>& f) {
    f.Add("Color", &Image::Color).Add("RaycastTarget", &Image::RaycastTarget).Add("CornerRadius", &Image::CornerRadius);
  }
};

}  // namespace engine::ui
