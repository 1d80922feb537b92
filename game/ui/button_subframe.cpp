/*
 * Ties a menu's wrapper to the button on its own object and passes click listeners on to it.
 */
#include "game/ui/button_subframe.h"

#include "engine/core/scene_object.h"
#include "game/ui/menu_sub_frame.h"

BEELINE_COMPONENT(UI_CButtonTMProSubframe, "UI_CButtonTMProSubframe");

void UI_CButtonTMProSubframe::Awake() {
  if (!Button) Button = engine::Ref<engine::ui::Button>(GetComponent<engine::ui::Button>());
}

engine::Task<> UI_CButtonTMProSubframe::SetupComponentSubframe(Base::B_UI_MenuSubFrame* Manager) {
  // Replaces even a Button that is already set, where Awake fills only an empty one.
  Button = engine::Ref<engine::ui::Button>(GetComponent<engine::ui::Button>());
  return UI_TComponentsSubframe::SetupComponentSubframe(Manager);
}

engine::Task<> UI_CButtonTMProSubframe::FlushData() { return UI_TComponentsSubframe::FlushData(); }

void UI_CButtonTMProSubframe::AddFunction(std::function<void()> function) {
  // Lets a listener be added before Awake has run; with no button on the object the function is
  // dropped.
  if (!Button) Awake();
  if (Button) Button->onClick().Add(std::move(function));
}
