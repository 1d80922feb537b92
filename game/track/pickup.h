/*
 * A component that carries one authored number, Value, and meets ICollectable's OnPickup with an
 * empty body.
 */
#pragma once
#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "game/track/i_collectable.h"

namespace Base {

class Pickup : public engine::Component, public ICollectable {
 public:
  float Value = 0.0f;

  void OnPickup(float) override {}

  static void Fields(engine::FieldList<Pickup>& f) { f.Add("Value", &Pickup::Value); }
};

}  // namespace Base
