#pragma once
#include <string>

#include "engine/core/enum_names.h"
#include "engine/core/registry.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

BEELINE_ENUM(TextAlignment, int, TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight)

// A line of text laid out inside its rectangle (DejaVu Sans Bold). Size in reference
// pixels. Texts let the pointer through unless made raycast targets, so a label never
// hides the button under it.
class Text : public Graphic {
 public:
  Text() {
    Color = {0x2A / 255.0f, 0x2A / 255.0f, 0x2A / 255.0f, 1.0f};
    RaycastTarget = false;
  }
  std::string Content;
  float FontSize = 48.0f;
  TextAlignment Alignment = TextAlignment::Center;

  const std::string& text() const { return Content; }
  void SetText(std::string content) { Content = std::move(content); }

  // An estimate of the laid-out width, from the font's average advance (about 0.62 em
  // for DejaVu Sans Bold); good enough for layout decisions, not for drawing.
  float ApproximateWidth() const;

  static void Fields(FieldList<Text>& f) {
    f.Add("Content", &Text::Content)
        .Add("FontSize", &Text::FontSize)
        .Add("Alignment", &Text::Alignment)
        .Add("Color", &Text::Color)
        .Add("RaycastTarget", &Text::RaycastTarget);
  }
};

}  // namespace engine::ui
