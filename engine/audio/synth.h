#pragma once
#include <vector>

#include "engine/audio/synth_params.h"

namespace engine::audio {

// Renders sounds from their parameters into mono samples in [-1, 1]. The noise is from a
// generator of its own seeded per sound, so a sound renders the same every time and the
// game's random numbers are never drawn.
class Synth {
 public:
  explicit Synth(int sampleRate) : rate_(sampleRate) {}
  int sampleRate() const { return rate_; }

  // Exactly round(length * sampleRate) samples; unless it is a loop, silent at both ends
  // (the attack and the release are never shorter than a couple of milliseconds, so
  // nothing clicks).
  std::vector<float> Render(const SynthParams& p) const;
  // Adds the sound into `out` from sample `at` on, wrapping round its end (for loops).
  void MixInto(const SynthParams& p, std::vector<float>& out, std::size_t at) const;

 private:
  int rate_;
};

}  // namespace engine::audio
