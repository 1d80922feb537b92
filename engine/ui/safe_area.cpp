#include "engine/ui/safe_area.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

BEELINE_COMPONENT(engine::ui::SafeArea, "SafeArea");

namespace engine::ui {

void SafeArea::Apply() {
  auto* rect = GetComponent<RectTransform>();
  if (!rect) return;
  UISystem& ui = world().System<UISystem>();
  // The safe area within the view the canvas covers.
  const ScreenRect& view = ui.view();
  glm::vec4 area = ui.safeArea();  // x, y (top-left, +Y down), width, height in pixels
  if (view.width <= 0 || view.height <= 0) return;
  const float x0 = std::max(area.x, view.x) - view.x, x1 = std::min(area.x + area.z, view.x + view.width) - view.x;
  const float y0 = std::max(area.y, view.y) - view.y, y1 = std::min(area.y + area.w, view.y + view.height) - view.y;
  // Anchors count from the bottom-left, screen pixels from the top-left.
  rect->AnchorMin = {x0 / view.width, (view.height - y1) / view.height};
  rect->AnchorMax = {std::max(x1, x0) / view.width, (view.height - std::min(y0, y1)) / view.height};
  rect->SizeDelta = {0, 0};
}

void SafeArea::OnEnable() {
  world().System<UISystem>().AddSafeArea(*this);
  Apply();
}

void SafeArea::OnDisable() { world().System<UISystem>().RemoveSafeArea(*this); }

}  // namespace engine::ui
