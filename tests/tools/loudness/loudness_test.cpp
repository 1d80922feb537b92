#include "tools/loudness/loudness.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {
constexpr int kRate = 48000;

// Both channels of a sine, `seconds` long.
loudness::Audio Sine(double hz, double amplitude, double seconds, double phase = 0.0) {
  loudness::Audio a;
  a.channels = 2;
  a.sampleRate = kRate;
  const auto n = static_cast<std::size_t>(seconds * kRate);
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate + phase));
    a.samples.push_back(v);
    a.samples.push_back(v);
  }
  return a;
}
}  // namespace

// The meter's references: a 1 kHz sine in both channels reads its peak level in LUFS; a
// quarter of the rate sampled at 45 degrees shows its samples 3 dB under the wave's true
// peak; a quiet tail under the relative gate does not pull the figure down; silence is -inf.
TEST(Loudness, ReadsTheReferenceSignals) {
  const loudness::Figures tone = loudness::Measure(Sine(997.0, 0.1, 5.0));
  EXPECT_NEAR(tone.integratedLufs, -20.0, 0.15);
  EXPECT_NEAR(tone.samplePeakDb, -20.0, 0.05);

  const loudness::Figures between = loudness::Measure(Sine(kRate / 4.0, 0.9, 2.0, std::numbers::pi / 4.0));
  EXPECT_NEAR(between.samplePeakDb, 20.0 * std::log10(0.9 * std::sqrt(0.5)), 0.05);
  EXPECT_NEAR(between.truePeakDb, 20.0 * std::log10(0.9), 0.2);

  loudness::Audio gated = Sine(997.0, 0.1, 5.0);
  const loudness::Audio quiet = Sine(997.0, 0.001, 20.0);  // -60: under the relative gate
  gated.samples.insert(gated.samples.end(), quiet.samples.begin(), quiet.samples.end());
  EXPECT_NEAR(loudness::Measure(gated).integratedLufs, -20.0, 0.15);

  loudness::Audio silence = Sine(997.0, 0.0, 2.0);
  EXPECT_TRUE(std::isinf(loudness::Measure(silence).integratedLufs));
}

// What OpenAL Soft's wave writer leaves: 16 bit integers or floats; a file a killed writer
// never finished (its data size still zero) is read to its end; anything else is refused.
TEST(Loudness, ReadsWaveFiles) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("beeline_loudness_" + std::to_string(::getpid()) + ".wav");
  auto write = [&](std::uint16_t format, std::uint16_t bits, std::uint32_t dataSize, const std::string& payload) {
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + static_cast<std::uint32_t>(payload.size()));
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(format);
    u16(2);
    u32(kRate);
    u32(kRate * 2 * bits / 8);
    u16(static_cast<std::uint16_t>(2 * bits / 8));
    u16(bits);
    out.write("data", 4);
    u32(dataSize);
    out.write(payload.data(), static_cast<std::streamsize>(payload.size()));
  };
  std::string pcm(8, '\0');
  const std::int16_t half = 16384, minus = -32768;
  std::memcpy(pcm.data(), &half, 2);
  std::memcpy(pcm.data() + 6, &minus, 2);
  for (std::uint32_t size : {8u, 0u}) {
    write(1, 16, size, pcm);
    const auto a = loudness::ReadWav(file);
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->channels, 2);
    EXPECT_EQ(a->sampleRate, kRate);
    ASSERT_EQ(a->samples.size(), 4u) << "data size " << size;
    EXPECT_FLOAT_EQ(a->samples[0], 0.5f);
    EXPECT_FLOAT_EQ(a->samples[3], -1.0f);
  }
  std::string floats(8, '\0');
  const float f[2] = {0.25f, -0.75f};
  std::memcpy(floats.data(), f, 8);
  write(3, 32, 8, floats);
  const auto a = loudness::ReadWav(file);
  ASSERT_TRUE(a) << a.error();
  EXPECT_FLOAT_EQ(a->samples[1], -0.75f);

  write(2, 4, 8, pcm);  // ADPCM
  const auto adpcm = loudness::ReadWav(file);
  ASSERT_FALSE(adpcm);
  EXPECT_NE(adpcm.error().find("PCM"), std::string::npos);
  std::filesystem::remove(file);
  EXPECT_FALSE(loudness::ReadWav(file));
}
