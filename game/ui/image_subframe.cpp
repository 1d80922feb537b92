/*
 * Ties a menu's wrapper to the image on its object and lets callers fade it without knowing its
 * colour.
 */
#include "game/ui/image_subframe.h"

#include "engine/core/scene_object.h"
#include "game/ui/menu_sub_frame.h"

BEELINE_COMPONENT(UI_CImageSubframe, "UI_CImageSubframe");

void UI_CImageSubframe::Awake() {
  if (!ThisImage) ThisImage = engine::Ref<engine::ui::Image>(GetComponent<engine::ui::Image>());
}

engine::Task<> UI_CImageSubframe::SetupComponentSubframe(Base::B_UI_MenuSubFrame* Manager) {
  // Set-up looks the image up afresh, even when the scene gave one.
  ThisImage = engine::Ref<engine::ui::Image>(GetComponent<engine::ui::Image>());
  return UI_TComponentsSubframe::SetupComponentSubframe(Manager);
}

engine::Task<> UI_CImageSubframe::FlushData() { return UI_TComponentsSubframe::FlushData(); }

void UI_CImageSubframe::ChangeAlpha(float f) {
  // Covers a call that comes before Awake; without an image nothing happens.
  if (!ThisImage) Awake();
  if (!ThisImage) return;
  glm::vec4 c = ThisImage->color();
  c.a = f;
  ThisImage->SetColor(c);
}
