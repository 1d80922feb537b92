#include "engine/ui/button.h"

#include "engine/core/scene_object.h"

BEELINE_COMPONENT(engine::ui::Button, "UIButton");

namespace engine::ui {

void Button::Click() {
  if (Interactable && isActiveAndEnabled()) onClick_.Invoke();
}

}  // namespace engine::ui
