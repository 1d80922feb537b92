/*
 * Turns a click into a call to the click observer, then to the button's listeners.
 */
#include "engine/ui/button.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

BEELINE_COMPONENT(engine::ui::Button, "UIButton");

namespace engine::ui {

void Button::Click() {
  // Direct callers bypass the pointer dispatch, so its checks are repeated here.
  if (!Interactable || !isActiveAndEnabled()) return;
  if (auto* ui = world().FindSystem<UISystem>()) ui->NotifyClick();
  onClick_.Invoke();
}

}  // namespace engine::ui
