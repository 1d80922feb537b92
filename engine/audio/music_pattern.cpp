#include "engine/audio/music_pattern.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace engine::audio {

float PentatonicRatio(int step) {
  static constexpr int kSemitones[5] = {0, 2, 4, 7, 9};
  const int octave = step >= 0 ? step / 5 : -((-step + 4) / 5);
  const int degree = step - octave * 5;
  return std::exp2(static_cast<float>(kSemitones[degree] + 12 * octave) / 12.0f);
}

int MusicPattern::steps() const {
  std::size_t n = 0;
  for (const MusicTrack& t : tracks) n = std::max(n, t.notes.size());
  return static_cast<int>(n);
}

double MusicPattern::LengthSeconds() const {
  return static_cast<double>(steps()) * 60.0 / (static_cast<double>(bpm) * stepsPerBeat);
}

namespace {
float Number(const nlohmann::json& o, const char* key, float def, float min, float max) {
  if (!o.contains(key)) return def;
  const nlohmann::json& v = o[key];
  if (!v.is_number() || !(v.get<float>() >= min && v.get<float>() <= max))
    throw std::invalid_argument(std::string("field \"") + key + "\": must be a number from " + std::to_string(min) +
                                " to " + std::to_string(max));
  return v.get<float>();
}

MusicTrack ParseTrack(const nlohmann::json& o, std::size_t index) {
  const std::string where = "tracks[" + std::to_string(index) + "]";
  if (!o.is_object() || !o.contains("notes") || !o["notes"].is_array())
    throw std::invalid_argument(where + ": a track needs \"notes\", a list of steps (null for a rest)");
  MusicTrack t;
  try {
    if (o.contains("instrument")) t.instrument = ParseSynthParams(o["instrument"]);
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(where + ".instrument: " + e.what());
  }
  t.octave = static_cast<int>(Number(o, "octave", 0.0f, -3.0f, 3.0f));
  for (const nlohmann::json& n : o["notes"]) {
    if (n.is_null()) {
      t.notes.push_back(MusicTrack::kRest);
    } else if (n.is_number_integer() && n.get<int>() >= -15 && n.get<int>() <= 15) {
      t.notes.push_back(n.get<int>());
    } else {
      throw std::invalid_argument(where + ".notes: a note is a step from -15 to 15, or null for a rest");
    }
  }
  return t;
}
}  // namespace

MusicPattern ParseMusicPattern(const nlohmann::json& o) {
  if (!o.is_object()) throw std::invalid_argument("the music is an object");
  MusicPattern p;
  p.bpm = Number(o, "bpm", p.bpm, 30.0f, 300.0f);
  p.stepsPerBeat = static_cast<int>(Number(o, "stepsPerBeat", 2.0f, 1.0f, 8.0f));
  p.root = Number(o, "root", p.root, 20.0f, 4000.0f);
  p.gain = Number(o, "gain", p.gain, 0.0f, 1.0f);
  if (!o.contains("tracks") || !o["tracks"].is_array() || o["tracks"].empty())
    throw std::invalid_argument("field \"tracks\": the music needs at least one track");
  for (std::size_t i = 0; i < o["tracks"].size(); ++i) p.tracks.push_back(ParseTrack(o["tracks"][i], i));
  if (p.steps() == 0) throw std::invalid_argument("field \"tracks\": the music has no steps");
  return p;
}

std::vector<float> RenderMusic(const MusicPattern& pattern, const Synth& synth) {
  const double stepSeconds = 60.0 / (static_cast<double>(pattern.bpm) * pattern.stepsPerBeat);
  const auto total = static_cast<std::size_t>(std::llround(pattern.LengthSeconds() * synth.sampleRate()));
  std::vector<float> out(total, 0.0f);
  if (total == 0) return out;
  for (const MusicTrack& track : pattern.tracks) {
    // Each distinct note is synthesised once and copied to every step that plays it.
    std::vector<std::pair<int, std::vector<float>>> rendered;
    for (std::size_t s = 0; s < track.notes.size(); ++s) {
      const int note = track.notes[s];
      if (note == MusicTrack::kRest) continue;
      auto it = std::find_if(rendered.begin(), rendered.end(), [note](const auto& r) { return r.first == note; });
      if (it == rendered.end()) {
        SynthParams p = track.instrument;
        p.frequency = pattern.root * PentatonicRatio(note + 5 * track.octave);
        rendered.emplace_back(note, synth.Render(p));
        it = rendered.end() - 1;
      }
      const auto at = static_cast<std::size_t>(std::llround(static_cast<double>(s) * stepSeconds * synth.sampleRate()));
      const std::vector<float>& samples = it->second;
      for (std::size_t i = 0; i < samples.size(); ++i) out[(at + i) % total] += samples[i];
    }
  }
  float peak = 0.0f;
  for (float v : out) peak = std::max(peak, std::abs(v));
  if (peak > 0.0f) {
    const float k = pattern.gain / peak;
    for (float& v : out) v *= k;
  }
  return out;
}

}  // namespace engine::audio
