/*
 * Turns the UISystem's draw items into renderer calls in the order collected, so later items cover
 * earlier ones. A World without a UISystem draws nothing.
 */
#include "engine/render/ui_pass.h"

#include <algorithm>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/gl_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {

// Relies on the alignments being numbered row by row, three to a row: 5 gives column 2, row 1, so
// (1.0, 0.5).
glm::vec2 Alignment(ui::TextAlignment a) {
  const int i = static_cast<int>(a);
  return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

float Luma(const glm::vec4& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

}  // namespace

void DrawUserInterface(World& world, GlRenderer& renderer) {
  auto* ui = world.FindSystem<ui::UISystem>();
  if (!ui) return;
  std::vector<ui::DrawItem> items;
  ui->CollectDrawItems(items);
  for (const ui::DrawItem& item : items) {
    const glm::vec2 min(item.rect.x, item.rect.y), max(item.rect.x + item.rect.width, item.rect.y + item.rect.height);
    const float scale = item.canvas ? item.canvas->scaleFactor() : 1.0f;
    if (item.kind == ui::DrawItem::Kind::Image) {
      // The shadow goes first so the image covers it, and its alpha follows the image's so both
      // fade together.
      if (item.cornerRadius > 0.0f && item.color.a > 0.05f) {
        const glm::vec2 drop(0.0f, 6.0f * scale);
        renderer.DrawRoundedRect(min + drop, max + drop, item.cornerRadius, {0.0f, 0.0f, 0.0f, 0.16f * item.color.a},
                                 14.0f * scale);
      }
      renderer.DrawRoundedRect(min, max, item.cornerRadius, item.color);
    } else if (item.text) {
      // White has luma 1 and is outlined by at least one pixel; mid grey at 0.5 gets none.
      const float outline = Luma(item.color) > 0.7f ? std::max(1.0f, 3.0f * scale) : 0.0f;
      renderer.DrawTextInRect(item.text->text(), min, max, item.fontSize, item.color, Alignment(item.alignment), outline,
                              {0.165f, 0.165f, 0.165f, 0.9f});
    }
  }
}

}  // namespace engine
