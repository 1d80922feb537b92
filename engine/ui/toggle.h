#pragma once
#include "engine/core/registry.h"
#include "engine/ui/selectable.h"
#include "engine/core/event.h"

namespace engine::ui {

// An on/off switch; a click flips it. Its label, by convention, is the text on child 1.
class Toggle : public Selectable {
 public:
  bool isOn() const { return isOn_; }
  // Listeners hear of a change only.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on) { isOn_ = on; }
  Event<bool>& onValueChanged() { return onValueChanged_; }

  void OnPointerClick(const PointerEvent&) override {
    if (Interactable) SetIsOn(!isOn_);
  }

  static void Fields(FieldList<Toggle>& f) {
    f.Add("Interactable", &Toggle::Interactable).AddSetter<bool>("IsOn", [](Toggle& t, bool on) { t.isOn_ = on; });
  }

 private:
  bool isOn_ = false;
  Event<bool> onValueChanged_;
};

}  // namespace engine::ui
