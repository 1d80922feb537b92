/*
 * Ties a menu's toggle wrapper to its toggle, to add listeners and change the label. Set-up looks
 * the toggle up on this object, and either call made earlier fetches it through Awake.
 */
#include "game/ui/toggle_subframe.h"

#include "engine/core/scene_object.h"
#include "engine/ui/text.h"
#include "game/ui/menu_sub_frame.h"

BEELINE_COMPONENT(UI_CToggleSubframe, "UI_CToggleSubframe");

void UI_CToggleSubframe::Awake() {
  if (!ToggleComponent) ToggleComponent = engine::Ref<engine::ui::Toggle>(GetComponent<engine::ui::Toggle>());
}

engine::Task<> UI_CToggleSubframe::SetupComponentSubframe(Base::B_UI_MenuSubFrame* Manager) {
  ToggleComponent = engine::Ref<engine::ui::Toggle>(GetComponent<engine::ui::Toggle>());
  return UI_TComponentsSubframe::SetupComponentSubframe(Manager);
}

void UI_CToggleSubframe::AddFunction(std::function<void(bool)> function) {
  if (!ToggleComponent) Awake();
  if (ToggleComponent) ToggleComponent->onValueChanged().Add(std::move(function));
}

void UI_CToggleSubframe::ChangeText(const std::string& text) {
  if (!ToggleComponent) Awake();
  // Without a toggle the label is sought below this object instead; a missing child 1, or one with
  // no text, leaves everything as it was.
  engine::Transform& owner = ToggleComponent ? ToggleComponent->transform() : transform();
  engine::Transform* label = owner.GetChild(1);
  if (!label) return;
  if (auto* t = label->gameObject().GetComponent<engine::ui::Text>()) t->SetText(text);
}
