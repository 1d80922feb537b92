#pragma once
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio_device.h"

// Offline listening: a loopback device and what it mixed, in stereo frames.
namespace audio_test {

constexpr int kRate = 44100;
constexpr int kBuffer = 441;  // one mix update of the output: 10 ms

inline std::unique_ptr<engine::audio::AudioDevice> Loopback(int voices = engine::audio::AudioDevice::kDefaultVoices) {
  return engine::audio::AudioDevice::OpenLoopback(kRate, voices);
}

#define BEELINE_NEED_LOOPBACK(device) \
  if (!(device)) GTEST_SKIP() << "OpenAL Soft's loopback device (ALC_SOFT_loopback) is missing: nothing to listen with"

inline std::vector<float> Render(engine::audio::AudioDevice& d, int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames) * 2);
  d.Render(out.data(), frames);
  return out;
}

inline float Peak(const std::vector<float>& s) {
  float p = 0.0f;
  for (float v : s) p = std::max(p, std::abs(v));
  return p;
}

inline double Rms(const std::vector<float>& s) {
  double sum = 0.0;
  for (float v : s) sum += static_cast<double>(v) * v;
  return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size()));
}

// The first stereo frame louder than `threshold`, or -1.
inline int FirstSound(const std::vector<float>& s, float threshold = 1e-4f) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (std::abs(s[i]) > threshold) return static_cast<int>(i / 2);
  return -1;
}

// Upward zero crossings a second of the left channel: the pitch of a plain tone.
inline double CrossingsPerSecond(const std::vector<float>& s) {
  int n = 0;
  for (std::size_t i = 2; i < s.size(); i += 2)
    if (s[i - 2] < 0.0f && s[i] >= 0.0f) ++n;
  return n / (static_cast<double>(s.size() / 2) / kRate);
}

// The pitch of the left channel in Hz, by autocorrelation between 60 and 1200 Hz (or the
// range given): the fundamental of a buzz or a chime, whatever its overtones and noise.
inline double Pitch(const std::vector<float>& s, int lowHz = 60, int highHz = 1200) {
  std::vector<float> left(s.size() / 2);
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = s[2 * i];
  const int minLag = kRate / highHz, maxLag = kRate / lowHz;
  std::vector<double> r(static_cast<std::size_t>(maxLag) + 1, 0.0);
  const std::size_t n = left.size() > static_cast<std::size_t>(maxLag) ? left.size() - maxLag : 0;
  for (int lag = minLag; lag <= maxLag; ++lag)
    for (std::size_t i = 0; i < n; ++i) r[lag] += static_cast<double>(left[i]) * left[i + lag];
  // The first lag whose correlation comes within 10% of the best one: the period, not a
  // multiple of it.
  const double best = *std::max_element(r.begin() + minLag, r.end());
  for (int lag = minLag + 1; lag < maxLag; ++lag)
    if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) return static_cast<double>(kRate) / lag;
  return 0.0;
}

inline std::vector<float> Tone(float hz, double seconds, float level) {
  std::vector<float> t(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < t.size(); ++i)
    t[i] = level * static_cast<float>(std::sin(2.0 * 3.14159265358979 * hz * static_cast<double>(i) / kRate));
  return t;
}

}  // namespace audio_test
