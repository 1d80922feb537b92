/*
 * Fills a SynthParams from a JSON object by way of a constant table, in which each entry ties a
 * key to a member's byte offset, a kind and a range. ReadJsonFields works from that table and
 * reports failure as text, which becomes an exception here.
 */
#include "engine/audio/synth_params.h"

#include <cstddef>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/audio/json_fields.h"

namespace engine::audio {

namespace {
using K = JsonField::Kind;
// The member's own name becomes the JSON key, so renaming a member also renames its key in
// authored data.
#define BEELINE_SYNTH_FIELD(name, kind, min, max) JsonField{#name, offsetof(SynthParams, name), kind, min, max}
const JsonField kFields[] = {
    BEELINE_SYNTH_FIELD(wave, K::Wave, 0, 0),
    BEELINE_SYNTH_FIELD(frequency, K::Float, 20.0f, 12000.0f),
    BEELINE_SYNTH_FIELD(slide, K::Float, -48.0f, 48.0f),
    BEELINE_SYNTH_FIELD(vibratoDepth, K::Float, 0.0f, 12.0f),
    BEELINE_SYNTH_FIELD(vibratoRate, K::Float, 0.0f, 40.0f),
    BEELINE_SYNTH_FIELD(noise, K::Float, 0.0f, 1.0f),
    BEELINE_SYNTH_FIELD(lowpass, K::Float, 0.0f, 20000.0f),
    BEELINE_SYNTH_FIELD(attack, K::Float, 0.0f, 10.0f),
    BEELINE_SYNTH_FIELD(decay, K::Float, 0.0f, 10.0f),
    BEELINE_SYNTH_FIELD(sustain, K::Float, 0.0f, 1.0f),
    BEELINE_SYNTH_FIELD(release, K::Float, 0.0f, 10.0f),
    BEELINE_SYNTH_FIELD(length, K::Float, 0.001f, 30.0f),
    BEELINE_SYNTH_FIELD(gain, K::Float, 0.0f, 1.0f),
    BEELINE_SYNTH_FIELD(loop, K::Bool, 0, 0),
};
#undef BEELINE_SYNTH_FIELD
}  // namespace

SynthParams ParseSynthParams(const nlohmann::json& object) {
  SynthParams p;
  // An empty string means success; on failure the throw abandons `p`, so no caller receives
  // half-read parameters.
  if (std::string error = ReadJsonFields(object, kFields, &p); !error.empty()) throw std::invalid_argument(error);
  return p;
}

}  // namespace engine::audio
