#pragma once
#include "game/track/interactable_base.h"

// A boost on the track: always reports SpeedBoost, vanishes on contact and comes back
// five seconds later.
class ISpeedBoost : public InteractableBase {
 public:
  void Start() override;
  InteractableBase* OnInteraction() override;

  static void Fields(engine::FieldList<ISpeedBoost>& f) { BaseFields(f); }
};
