#pragma once
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/audio/synth.h"

namespace engine::audio {

// The frequency ratio of a step of the major pentatonic scale over its root: steps 0..4
// are the root, the second, the third, the fifth and the sixth; 5 is the octave, and
// steps below 0 go down. Every sound of the game is tuned to this one scale.
float PentatonicRatio(int step);

// One line of a music loop: an instrument and its notes, one per step of the pattern
// (a pentatonic step, or a rest).
struct MusicTrack {
  static constexpr int kRest = -100;
  SynthParams instrument;
  std::vector<int> notes;
  int octave = 0;
};

// A short loop: tracks played together, step by step at a tempo, on a pentatonic scale
// over a root. Rendered once into a buffer whose end joins its start: notes that ring
// past the end of the loop are wrapped round to its start.
struct MusicPattern {
  float bpm = 96.0f;
  int stepsPerBeat = 2;
  float root = 261.63f;  // Hz
  float gain = 0.2f;     // the loop's peak level
  std::vector<MusicTrack> tracks;

  int steps() const;
  double LengthSeconds() const;
};

// Throws std::invalid_argument naming the field when the data is broken.
MusicPattern ParseMusicPattern(const nlohmann::json& object);

std::vector<float> RenderMusic(const MusicPattern& pattern, const Synth& synth);

}  // namespace engine::audio
