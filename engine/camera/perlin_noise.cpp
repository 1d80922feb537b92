#include "engine/camera/perlin_noise.h"

#include <cmath>

#include "engine/core/transform.h"

namespace engine {
namespace {
std::uint32_t Hash(std::int64_t i, std::uint32_t channel) {
  auto h = static_cast<std::uint32_t>(i) * 0x9E3779B1u ^ (channel * 0x85EBCA77u);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}
// A slope in [-1, 1] at lattice point i.
float Gradient(std::int64_t i, std::uint32_t channel) {
  return static_cast<float>(Hash(i, channel) & 0xFFFFu) / 32767.5f - 1.0f;
}
}  // namespace

void PerlinNoise::Fields(FieldList<PerlinNoise>& f) {
  f.Add("amplitudeGain", &PerlinNoise::amplitudeGain)
      .Add("frequencyGain", &PerlinNoise::frequencyGain)
      .Add("positionAmplitude", &PerlinNoise::positionAmplitude)
      .Add("rotationAmplitude", &PerlinNoise::rotationAmplitude)
      .Add("frequency", &PerlinNoise::frequency)
      .Add("seed", &PerlinNoise::seed);
}

float PerlinNoise::Noise(float t, std::uint32_t channel) {
  float fl = std::floor(t);
  auto i = static_cast<std::int64_t>(fl);
  float x = t - fl;
  float a = Gradient(i, channel) * x;
  float b = Gradient(i + 1, channel) * (x - 1.0f);
  float fade = x * x * x * (x * (x * 6.0f - 15.0f) + 10.0f);
  // The raw range is [-0.5, 0.5]; doubled to use the authored amplitudes as peaks.
  return 2.0f * (a + (b - a) * fade);
}

void PerlinNoise::Advance(float dt) {
  time_ += static_cast<double>(dt) * frequencyGain;
  stale_ = true;
}

void PerlinNoise::Evaluate() const {
  stale_ = false;
  // Wrapped to keep float precision on long runs; below the period the wrap is the clock
  // itself, so the library call is only made past it.
  auto t = static_cast<float>(std::fabs(time_) < 100000.0 ? time_ : std::fmod(time_, 100000.0));
  std::uint32_t base = seed * 6u;
  glm::vec3 p, r;
  for (int k = 0; k < 3; ++k) {
    p[k] = positionAmplitude[k] * Noise(t * frequency[k], base + static_cast<std::uint32_t>(k));
    r[k] = rotationAmplitude[k] * Noise(t * frequency[k] + 17.31f, base + 3u + static_cast<std::uint32_t>(k));
  }
  positionOffset_ = p * amplitudeGain;
  rotationOffset_ = Transform::Euler(r * amplitudeGain);
}

}  // namespace engine

BEELINE_COMPONENT(engine::PerlinNoise, "PerlinNoise");
