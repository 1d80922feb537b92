/*
 * Derives a canvas's scale and reference-pixel size from the UI system's view, and keeps the
 * canvas registered there while enabled.
 */
#include "engine/ui/canvas.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

BEELINE_COMPONENT(engine::ui::Canvas, "Canvas");

namespace engine::ui {

float Canvas::scaleFactor() const {
  const ScreenRect& view = world().System<UISystem>().view();
  const glm::vec2 screen(view.width, view.height);
  if (ReferenceResolution.x <= 0 || ReferenceResolution.y <= 0) return 1.0f;
  // The smaller ratio fits the whole reference: 1080 x 1920 in a 1080 x 2400 view gives min(1,
  // 1.25) = 1, so size() is 1080 x 2400.
  float s = std::min(screen.x / ReferenceResolution.x, screen.y / ReferenceResolution.y);
  return s > 0 ? s : 1.0f;
}

glm::vec2 Canvas::size() const {
  const ScreenRect& view = world().System<UISystem>().view();
  return glm::vec2(view.width, view.height) / scaleFactor();
}

void Canvas::OnEnable() { world().System<UISystem>().AddCanvas(*this); }
void Canvas::OnDisable() { world().System<UISystem>().RemoveCanvas(*this); }

}  // namespace engine::ui
