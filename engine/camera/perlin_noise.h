#pragma once
#include <array>
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine {

// Handheld-camera shake for the VirtualCamera on the same object: smooth gradient noise
// on three position and three rotation channels. `amplitudeGain` scales how far it moves
// (0 = still) and `frequencyGain` how fast; the profile fields set the size of each
// channel at gain 1. The noise clock runs at frequencyGain, so changing the gain changes
// the pace without a jump.
// Authored: {"type": "PerlinNoise", "amplitudeGain": 1, "frequencyGain": 1,
//            "positionAmplitude": [0.1, 0.1, 0], "rotationAmplitude": [0.5, 0.5, 0.2],
//            "frequency": [0.8, 0.9, 0.6], "seed": 1}
class PerlinNoise : public Component {
 public:
  float amplitudeGain = 1.0f;
  float frequencyGain = 1.0f;
  glm::vec3 positionAmplitude{0.1f, 0.1f, 0.0f};  // units
  glm::vec3 rotationAmplitude{0.5f, 0.5f, 0.2f};  // degrees: pitch, yaw, roll
  glm::vec3 frequency{0.8f, 0.9f, 0.6f};         // Hz at frequencyGain 1
  std::uint32_t seed = 1;

  static void Fields(FieldList<PerlinNoise>& f);

  // Advances the noise clock by dt. The camera-local offsets at that time are worked out
  // on the first read after it (a camera nobody shows never asks), from the clock and the
  // profile as they stand then.
  void Advance(float dt);
  glm::vec3 positionOffset() const {
    if (stale_) Evaluate();
    return positionOffset_;
  }
  glm::quat rotationOffset() const {
    if (stale_) Evaluate();
    return rotationOffset_;
  }

  // Gradient noise in about [-1, 1], smooth in t; 0 at whole numbers.
  static float Noise(float t, std::uint32_t channel);

 private:
  // A channel's slopes at the lattice points on either side of the clock: the clock crosses
  // a point about once a second, so the slopes are worked out again only then.
  struct Lattice {
    bool known = false;
    std::int64_t at = 0;
    std::uint32_t channel = 0;
    float from = 0.0f, to = 0.0f;  // at `at` and at `at + 1`
  };
  // Noise(t, channel), with the slopes kept in `lattice`.
  static float KeptNoise(float t, std::uint32_t channel, Lattice& lattice);
  static float Blend(float x, float from, float to);
  void Evaluate() const;
  mutable std::array<Lattice, 6> lattice_{};

  double time_ = 0.0;
  mutable bool stale_ = false;
  mutable glm::vec3 positionOffset_{0.0f};
  mutable glm::quat rotationOffset_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace engine
