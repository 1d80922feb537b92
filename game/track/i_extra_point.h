#pragma once
#include "engine/core/task.h"
#include "game/track/interactable_base.h"

// The gold coin: always reports ExtraPoint. Touched, it pops (a quick swell, then it
// shrinks away), scores its Value once and is gone for the rest of the level.
class IExtraPoint : public InteractableBase {
 public:
  void Start() override;
  InteractableBase* OnInteraction() override;

  static void Fields(engine::FieldList<IExtraPoint>& f) { BaseFields(f); }

 protected:
  void Setup() override;

 private:
  engine::Task<> Pop();
  bool taken_ = false;
};
