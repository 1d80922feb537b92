#pragma once
#include "engine/core/registry.h"
#include "engine/ui/selectable.h"
#include "engine/core/event.h"

namespace engine::ui {

// A push button. While pressed it is drawn darker (its own graphics' colour times
// PressedTint) and shrunk about its pivot to PressedScale; its hit area stays the same.
class Button : public Selectable {
 public:
  float PressedScale = 0.95f;
  float PressedTint = 0.85f;

  Event<>& onClick() { return onClick_; }
  // What a click does, also for callers that press it without a pointer.
  void Click();

  void OnPointerClick(const PointerEvent&) override { Click(); }

  static void Fields(FieldList<Button>& f) {
    f.Add("Interactable", &Button::Interactable).Add("PressedScale", &Button::PressedScale).Add("PressedTint", &Button::PressedTint);
  }

 private:
  Event<> onClick_;
};

}  // namespace engine::ui
