#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/registry.h"

// The idle life of a track object's model: a bob up and down and a slow turn about the
// vertical axis, around the pose it was authored with. It moves only its own object
// (the model child), so the object's trigger volume and track placement stay put.
// Each hover starts at its own phase, so a row of pickups does not bob in lockstep.
//
// Authored: {"type": "TrackHover", "amplitude": 0.15, "frequency": 1.5, "spin": 45}
class TrackHover : public engine::Component {
 public:
  float amplitude = 0.15f;  // units
  float frequency = 1.5f;   // bobs per second
  float spin = 0.0f;        // degrees per second

  void Start() override;
  void Update() override;

  static void Fields(engine::FieldList<TrackHover>& f) {
    f.Add("amplitude", &TrackHover::amplitude);
    f.Add("frequency", &TrackHover::frequency);
    f.Add("spin", &TrackHover::spin);
  }

 private:
  glm::vec3 base_{0.0f};
  glm::quat baseRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  float phase_ = 0.0f;
  float yaw_ = 0.0f;
};
