/*
 * Produces a smooth, repeatable shake from a clock and a hash. Advance only moves the clock and
 * marks the offsets stale; the first read afterwards runs Evaluate, which samples six noise
 * channels and caches both offsets. A profile edit made after that read therefore shows only once
 * Advance has run again.
 */
#include "engine/camera/perlin_noise.h"

#include <cmath>

#include "engine/core/transform.h"

namespace engine {
namespace {
std::uint32_t Hash(std::int64_t i, std::uint32_t channel) {
  // Only the low 32 bits of the index count; unsigned wrapping keeps negative indices well
  // defined.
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
  // The low 16 bits map 0 to -1 and 65535 to 1.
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

float PerlinNoise::Blend(float x, float from, float to) {
  // Each slope is a line through zero at its own lattice point. With slopes 1 and -1 at x = 0.5,
  // both lines give 0.5 and the result is 1.
  float a = from * x;
  float b = to * (x - 1.0f);
  float fade = x * x * x * (x * (x * 6.0f - 15.0f) + 10.0f);
  // The raw range is [-0.5, 0.5]; doubled to use the authored amplitudes as peaks.
  return 2.0f * (a + (b - a) * fade);
}

float PerlinNoise::Noise(float t, std::uint32_t channel) {
  float fl = std::floor(t);
  auto i = static_cast<std::int64_t>(fl);
  return Blend(t - fl, Gradient(i, channel), Gradient(i + 1, channel));
}

float PerlinNoise::KeptNoise(float t, std::uint32_t channel, Lattice& lattice) {
  float fl = std::floor(t);
  auto i = static_cast<std::int64_t>(fl);
  // The channel is compared too, because a changed seed shifts it while the cell stays the same.
  if (!lattice.known || lattice.at != i || lattice.channel != channel) {
    lattice = Lattice{true, i, channel, Gradient(i, channel), Gradient(i + 1, channel)};
  }
  return Blend(t - fl, lattice.from, lattice.to);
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
  // Six channels per seed keep neighbours apart: seed 1 uses 6 to 11, seed 2 uses 12 to 17.
  std::uint32_t base = seed * 6u;
  glm::vec3 p, r;
  for (int k = 0; k < 3; ++k) {
    const auto at = static_cast<std::size_t>(k);
    p[k] = positionAmplitude[k] * KeptNoise(t * frequency[k], base + static_cast<std::uint32_t>(k), lattice_[at]);
    // Rotation shares the position's frequency, so the shift keeps both from crossing their
    // lattice zeros together.
    r[k] = rotationAmplitude[k] * KeptNoise(t * frequency[k] + 17.31f, base + 3u + static_cast<std::uint32_t>(k), lattice_[3 + at]);
  }
  positionOffset_ = p * amplitudeGain;
  rotationOffset_ = Transform::Euler(r * amplitudeGain);
}

}  // namespace engine

BEELINE_COMPONENT(engine::PerlinNoise, "PerlinNoise");
