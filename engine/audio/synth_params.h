#pragma once
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine::audio {

enum class Wave { Sine, Triangle, Square, Saw, Noise };

// One synthesised sound. Every field has a working default, so authored data names only
// what differs: {"wave": "Triangle", "frequency": 660, "length": 0.2}.
struct SynthParams {
  Wave wave = Wave::Sine;
  float frequency = 440.0f;    // Hz at the start
  float slide = 0.0f;          // semitones the pitch moves by over the whole length
  float vibratoDepth = 0.0f;   // semitones either way
  float vibratoRate = 6.0f;    // Hz
  float noise = 0.0f;          // 0..1: how much white noise is mixed into the wave
  float lowpass = 6000.0f;     // Hz, cutoff of the smoothing filter; 0 leaves it open
  float attack = 0.005f;       // seconds to full level
  float decay = 0.08f;         // seconds from full level down to the sustain level
  float sustain = 0.5f;        // 0..1 of full level
  float release = 0.08f;       // seconds of fade at the end, inside the length
  float length = 0.25f;        // seconds, the whole sound
  float gain = 0.5f;           // peak level, 0..1
  // A loop has no envelope (it would dip at every turn); for its end to meet its start
  // the length should hold whole periods of the wave.
  bool loop = false;
};

// Reads one sound from its JSON object. A missing key keeps its default; a value of the
// wrong type or out of range throws std::invalid_argument naming the field.
SynthParams ParseSynthParams(const nlohmann::json& object);


}  // namespace engine::audio
