/*
 * Connects ChangeText, which formats a value in the header, to the text component that displays
 * it. Set-up takes the text on this object, replacing any earlier reference, and Awake only fills
 * an empty one.
 */
#include "game/ui/text_subframe.h"

#include "engine/core/scene_object.h"
#include "game/ui/menu_sub_frame.h"

BEELINE_COMPONENT(UI_CTMProGUISubframe, "UI_CTMProGUISubframe");

void UI_CTMProGUISubframe::Awake() {
  if (!TextComponent) TextComponent = engine::Ref<engine::ui::Text>(GetComponent<engine::ui::Text>());
}

engine::Task<> UI_CTMProGUISubframe::SetupComponentSubframe(Base::B_UI_MenuSubFrame* Manager) {
  TextComponent = engine::Ref<engine::ui::Text>(GetComponent<engine::ui::Text>());
  return UI_TComponentsSubframe::SetupComponentSubframe(Manager);
}

void UI_CTMProGUISubframe::SetContent(std::string text) {
  // A text can be set before Awake has run; with no text component the call does nothing.
  if (!TextComponent) Awake();
  if (TextComponent) TextComponent->SetText(std::move(text));
}
