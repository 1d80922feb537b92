#include "engine/ui/text.h"

BEELINE_COMPONENT(engine::ui::Text, "UIText");

namespace engine::ui {

float Text::ApproximateWidth() const {
  // Count code points, not bytes, so accented letters are one glyph each.
  std::size_t glyphs = 0;
  for (unsigned char c : Content)
    if ((c & 0xC0) != 0x80) ++glyphs;
  return static_cast<float>(glyphs) * 0.62f * FontSize;
}

}  // namespace engine::ui
