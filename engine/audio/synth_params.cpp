#include "engine/audio/synth_params.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace engine::audio {

namespace {
struct Range {
  const char* key;
  float SynthParams::*field;
  float min, max;
};
constexpr Range kRanges[] = {
    {"frequency", &SynthParams::frequency, 20.0f, 12000.0f},
    {"slide", &SynthParams::slide, -48.0f, 48.0f},
    {"vibratoDepth", &SynthParams::vibratoDepth, 0.0f, 12.0f},
    {"vibratoRate", &SynthParams::vibratoRate, 0.0f, 40.0f},
    {"noise", &SynthParams::noise, 0.0f, 1.0f},
    {"lowpass", &SynthParams::lowpass, 0.0f, 20000.0f},
    {"attack", &SynthParams::attack, 0.0f, 10.0f},
    {"decay", &SynthParams::decay, 0.0f, 10.0f},
    {"sustain", &SynthParams::sustain, 0.0f, 1.0f},
    {"release", &SynthParams::release, 0.0f, 10.0f},
    {"length", &SynthParams::length, 0.001f, 30.0f},
    {"gain", &SynthParams::gain, 0.0f, 1.0f},
};
}  // namespace

Wave ParseWave(std::string_view name) {
  if (name == "Sine") return Wave::Sine;
  if (name == "Triangle") return Wave::Triangle;
  if (name == "Square") return Wave::Square;
  if (name == "Saw") return Wave::Saw;
  if (name == "Noise") return Wave::Noise;
  throw std::invalid_argument("field \"wave\": unknown wave \"" + std::string(name) +
                              "\" (Sine, Triangle, Square, Saw or Noise)");
}

SynthParams ParseSynthParams(const nlohmann::json& object) {
  if (!object.is_object()) throw std::invalid_argument("a sound is an object of parameters");
  SynthParams p;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it.key() == "wave") {
      if (!it->is_string()) throw std::invalid_argument("field \"wave\": not a name");
      p.wave = ParseWave(it->get<std::string>());
      continue;
    }
    if (it.key() == "loop") {
      if (!it->is_boolean()) throw std::invalid_argument("field \"loop\": not true or false");
      p.loop = it->get<bool>();
      continue;
    }
    const Range* range = nullptr;
    for (const Range& r : kRanges)
      if (it.key() == r.key) range = &r;
    if (!range) throw std::invalid_argument("unknown field \"" + it.key() + "\"");
    if (!it->is_number()) throw std::invalid_argument("field \"" + it.key() + "\": not a number");
    const float v = it->get<float>();
    if (!(v >= range->min && v <= range->max))
      throw std::invalid_argument("field \"" + it.key() + "\": " + std::to_string(v) + " is outside " +
                                  std::to_string(range->min) + " to " + std::to_string(range->max));
    p.*(range->field) = v;
  }
  return p;
}

}  // namespace engine::audio
