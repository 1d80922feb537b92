#include "engine/ui/safe_area.h"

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
  glm::vec2 screen = ui.screenSize();
  glm::vec4 area = ui.safeArea();  // x, y (top-left, +Y down), width, height in pixels
  if (screen.x <= 0 || screen.y <= 0) return;
  // Anchors count from the bottom-left, screen pixels from the top-left.
  rect->AnchorMin = {area.x / screen.x, (screen.y - area.y - area.w) / screen.y};
  rect->AnchorMax = {(area.x + area.z) / screen.x, (screen.y - area.y) / screen.y};
  rect->SizeDelta = {0, 0};
}

void SafeArea::OnEnable() {
  world().System<UISystem>().AddSafeArea(*this);
  Apply();
}

void SafeArea::OnDisable() { world().System<UISystem>().RemoveSafeArea(*this); }

}  // namespace engine::ui
