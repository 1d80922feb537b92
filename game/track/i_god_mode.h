#pragma once
#include "game/track/interactable_base.h"

// The god-mode star: always reports GodMode. Touched, it raises the bee's shield for
// `Duration` seconds (the bee shimmers and flies through knock-backs) and is gone.
class IGodMode : public InteractableBase {
 public:
  float Duration = 5.0f;

  void Start() override;
  InteractableBase* OnInteraction() override;

  static void Fields(engine::FieldList<IGodMode>& f) {
    BaseFields(f);
    f.Add("Duration", &IGodMode::Duration);
  }

 protected:
  void Setup() override;
};
