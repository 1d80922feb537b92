#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace engine::audio {

namespace {
constexpr float kMinEdge = 0.002f;  // seconds: shorter edges click

float Envelope(const SynthParams& p, float t, float attack, float release) {
  const float len = std::max(p.length, 0.0f);
  float level;
  if (t < attack) {
    level = t / attack;
  } else if (t < attack + p.decay && p.decay > 0.0f) {
    const float k = (t - attack) / p.decay;
    level = 1.0f + (p.sustain - 1.0f) * k;
  } else {
    level = p.sustain;
  }
  const float releaseStart = len - release;
  if (t > releaseStart) level *= std::max(0.0f, (len - t) / release);
  return level;
}

struct Noise {
  std::uint32_t state;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
  }
};

float Shape(Wave wave, float phase, Noise& noise) {
  switch (wave) {
    case Wave::Sine: {
      // A parabola per half period, bent closer to the sine: off by under 0.1 %, and
      // several times cheaper than std::sin.
      const float x = 2.0f * phase - 1.0f;  // -1..1 over the period
      const float y = -4.0f * x * (1.0f - std::abs(x));
      return 0.225f * (y * std::abs(y) - y) + y;
    }
    case Wave::Triangle: return 4.0f * std::abs(phase - 0.5f) - 1.0f;
    case Wave::Square: return phase < 0.5f ? 0.7f : -0.7f;  // a square sounds louder than its peak
    case Wave::Saw: return 2.0f * phase - 1.0f;
    case Wave::Noise: return noise.Next();
  }
  return 0.0f;
}
}  // namespace

std::vector<float> Synth::Render(const SynthParams& p) const {
  const auto n = static_cast<std::size_t>(std::lround(std::max(p.length, 0.0f) * static_cast<float>(rate_)));
  std::vector<float> out(n, 0.0f);
  if (n > 0) MixInto(p, out, 0);
  return out;
}

void Synth::MixInto(const SynthParams& p, std::vector<float>& out, std::size_t at) const {
  if (out.empty()) return;
  const auto n = static_cast<std::size_t>(std::lround(std::max(p.length, 0.0f) * static_cast<float>(rate_)));
  const float dt = 1.0f / static_cast<float>(rate_);
  // Both edges fit inside the sound, however short it is authored.
  const float edgeRoom = std::max(p.length * 0.5f, dt);
  const float attack = std::clamp(p.attack, kMinEdge, edgeRoom);
  const float release = std::clamp(p.release, kMinEdge, edgeRoom);
  // Two one-pole low-passes in a row: a gentle 12 dB per octave, no ringing.
  const float cutoff = p.lowpass > 0.0f ? std::min(p.lowpass, 0.45f * static_cast<float>(rate_)) : 0.0f;
  const float a = cutoff > 0.0f ? 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * cutoff * dt) : 1.0f;
  const float gain = std::clamp(p.gain, 0.0f, 1.0f);
  const float noiseMix = p.wave == Wave::Noise ? 0.0f : std::clamp(p.noise, 0.0f, 1.0f);
  Noise noise{static_cast<std::uint32_t>(p.frequency * 977.0f) ^ 0x9E3779B9u};
  float phase = 0.0f, lp1 = 0.0f, lp2 = 0.0f;
  const float length = std::max(p.length, dt);
  auto level = [&](float t) { return p.loop ? 1.0f : Envelope(p, t, attack, release); };
  std::size_t o = at % out.size();
  // Pitch and envelope change slowly: they are worked out once a block (well under a
  // millisecond) and the envelope is drawn straight across it.
  constexpr std::size_t kBlock = 32;
  for (std::size_t b = 0; b < n; b += kBlock) {
    const float t0 = static_cast<float>(b) * dt;
    float semis = p.slide * (t0 / length);
    if (p.vibratoDepth != 0.0f)
      semis += p.vibratoDepth * std::sin(2.0f * std::numbers::pi_v<float> * p.vibratoRate * t0);
    const float step = p.frequency * std::exp2(semis / 12.0f) * dt;
    const std::size_t count = std::min(kBlock, n - b);
    const float e0 = level(t0), e1 = level(static_cast<float>(b + count) * dt);
    const float de = (e1 - e0) / static_cast<float>(count);
    float e = e0;
    for (std::size_t i = 0; i < count; ++i) {
      float s = Shape(p.wave, phase, noise);
      if (noiseMix > 0.0f) s += (noise.Next() - s) * noiseMix;
      phase += step;
      if (phase >= 1.0f) phase -= 1.0f;
      lp1 += a * (s - lp1);
      lp2 += a * (lp1 - lp2);
      out[o] += lp2 * gain * e;
      e += de;
      if (++o == out.size()) o = 0;
    }
  }
}

}  // namespace engine::audio
