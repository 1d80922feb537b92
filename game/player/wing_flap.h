#pragma once
#include <cstdint>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine {
class Transform;
}

// Flaps a wing (its object's local rotation about its forward axis) at a fast, steady
// beat. Every bee of a level flaps, so the wings are posed together by one system in a
// tight loop rather than each by an animator of its own; at a dozen beats a second no
// one can tell that they share their phase.
//
// Authored: {"type": "WingFlap", "angle": 30, "frequency": 12}
class WingFlap : public engine::Component {
 public:
  float angle = 30.0f;      // degrees either way of the rest pose
  float frequency = 12.0f;  // beats per second

  static void Fields(engine::FieldList<WingFlap>& f) {
    f.Add("angle", &WingFlap::angle).Add("frequency", &WingFlap::frequency);
  }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class WingFlapSystem;
  glm::quat rest_{1.0f, 0.0f, 0.0f, 0.0f};
  // The wing's own transform, kept so that a pass over every wing reaches it in one step.
  engine::Transform* self_ = nullptr;
  // The object of the nearest animator above the wing: it stands for the whole model in
  // the view test, and is an ancestor, so it outlives the wing's place in the system.
  // Null for a bee no animator moves (the player's), which always flaps.
  engine::Transform* owner_ = nullptr;
  // An owned wing is found through its owner's entry in the World's standing grid (with
  // the next wing of that entry); the others are on the system's list at `index_`.
  std::uint32_t spot_ = 0xffffffffu;
  WingFlap* nextAtSpot_ = nullptr;
  std::uint32_t index_ = 0;
  bool registered_ = false;
};
