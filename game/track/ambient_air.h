#pragma once
#include "engine/core/component.h"
#include "engine/core/registry.h"

// Keeps its object a little ahead of the main camera, low over the ground, so that the
// world's particles on it (simulated in world space) are born ahead and drift past as the
// bee flies: seeds, petals, pollen, dragonflies or fireflies. Looks only.
class AmbientAir : public engine::Component {
 public:
  float ahead = 16.0f;   // units in front of the camera
  float height = 2.5f;   // over the ground

  void LateUpdate() override;

  static void Fields(engine::FieldList<AmbientAir>& f) {
    f.Add("ahead", &AmbientAir::ahead).Add("height", &AmbientAir::height);
  }
};
