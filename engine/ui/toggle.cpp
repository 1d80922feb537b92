/*
 * Sets the switch, storing the new state before listeners run so isOn() agrees.
 */
#include "engine/ui/toggle.h"

BEELINE_COMPONENT(engine::ui::Toggle, "UIToggle");

namespace engine::ui {

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  onValueChanged_.Invoke(isOn_);
}

}  // namespace engine::ui
