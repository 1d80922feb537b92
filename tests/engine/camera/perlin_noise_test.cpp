#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera/perlin_noise.h"
#include "engine/core/world.h"

using namespace engine;

TEST(PerlinNoise, IsSmoothBoundedAndZeroOnTheLattice) {
  float prev = PerlinNoise::Noise(0.0f, 3);
  EXPECT_FLOAT_EQ(prev, 0.0f);
  float peak = 0.0f;
  for (int i = 1; i <= 10000; ++i) {
    float t = static_cast<float>(i) * 0.001f;
    float v = PerlinNoise::Noise(t, 3);
    EXPECT_LE(std::abs(v - prev), 0.01f) << "at " << t;
    peak = std::max(peak, std::abs(v));
    prev = v;
  }
  EXPECT_LE(peak, 1.0f);
  EXPECT_GT(peak, 0.2f);
  EXPECT_NE(PerlinNoise::Noise(0.5f, 1), PerlinNoise::Noise(0.5f, 2)) << "channels differ";
}

TEST(PerlinNoise, Gains_ScaleTheSizeAndThePace) {
  World world;
  auto& n = world.CreateObject("Cam").AddComponent<PerlinNoise>();
  auto& m = world.CreateObject("Twin").AddComponent<PerlinNoise>();
  n.amplitudeGain = 2.0f;
  m.amplitudeGain = 1.0f;
  for (int i = 0; i < 37; ++i) {
    n.Advance(0.02f);
    m.Advance(0.02f);
  }
  EXPECT_LT(glm::length(n.positionOffset() - 2.0f * m.positionOffset()), 1e-5f);
  // Frequency gain 0 stops the clock: the shake holds still.
  n.frequencyGain = 0.0f;
  glm::vec3 held = n.positionOffset();
  n.Advance(0.5f);
  EXPECT_EQ(n.positionOffset(), held);
  n.amplitudeGain = 0.0f;
  n.Advance(0.02f);
  EXPECT_EQ(n.positionOffset(), glm::vec3(0.0f));
  EXPECT_NEAR(std::abs(n.rotationOffset().w), 1.0f, 1e-6f);
}

// The shake read frame by frame is exactly the noise of the clock, across lattice points,
// a change of seed (other channels at the same clock), of the profile and a clock run back.
TEST(PerlinNoise, OffsetsFrameByFrame_AreTheNoiseOfTheClockToTheBit) {
  World world;
  auto& n = world.CreateObject("Cam").AddComponent<PerlinNoise>();
  n.frequency = {0.8f, 2.7f, 0.6f};
  n.rotationAmplitude = {0.5f, 0.5f, 0.2f};
  n.positionAmplitude = {0.1f, 0.3f, 0.05f};
  n.amplitudeGain = 1.5f;
  double clock = 0.0;
  for (int f = 0; f < 400; ++f) {
    float dt = 1.0f / 60.0f;
    if (f == 150) n.seed = 4;
    if (f == 220) n.frequency.y = 1.3f;
    if (f == 300) n.frequencyGain = -2.0f;  // the clock runs back over the points it passed
    n.Advance(dt);
    clock += static_cast<double>(dt) * n.frequencyGain;
    const auto t = static_cast<float>(clock);
    const std::uint32_t base = n.seed * 6u;
    glm::vec3 p, r;
    for (int k = 0; k < 3; ++k) {
      p[k] = n.positionAmplitude[k] * PerlinNoise::Noise(t * n.frequency[k], base + static_cast<std::uint32_t>(k));
      r[k] = n.rotationAmplitude[k] * PerlinNoise::Noise(t * n.frequency[k] + 17.31f, base + 3u + static_cast<std::uint32_t>(k));
    }
    ASSERT_EQ(n.positionOffset(), p * n.amplitudeGain) << "frame " << f;
    ASSERT_EQ(n.rotationOffset(), Transform::Euler(r * n.amplitudeGain)) << "frame " << f;
  }
}
