/*
 * Reads a music loop from JSON and renders it to samples. ParseMusicPattern checks the numbers and
 * hands each track to ParseTrack; any error is thrown as std::invalid_argument with the place in
 * its text. RenderMusic then synthesises the notes, mixes them into one buffer as long as the loop
 * and scales the result to the pattern's gain.
 */
#include "engine/audio/music_pattern.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/audio/json_fields.h"

namespace engine::audio {

float PentatonicRatio(int step) {
  static constexpr int kSemitones[5] = {0, 2, 4, 7, 9};
  // Rounds down for negative steps too, so the degree stays within 0 to 4. Step -1 gives octave -1
  // and degree 4: 9 - 12 = -3 semitones, a ratio of about 0.84. Step -5 gives octave -1 and degree
  // 0, a ratio of 0.5.
  const int octave = step >= 0 ? step / 5 : -((-step + 4) / 5);
  const int degree = step - octave * 5;
  return std::exp2(static_cast<float>(kSemitones[degree] + 12 * octave) / 12.0f);
}

// The longest track sets the length; shorter ones rest for the remaining steps.
int MusicPattern::steps() const {
  std::size_t n = 0;
  for (const MusicTrack& t : tracks) n = std::max(n, t.notes.size());
  return static_cast<int>(n);
}

double MusicPattern::LengthSeconds() const {
  // 16 steps at 96 beats a minute and 2 steps a beat last 16 * 60 / 192 = 5 seconds.
  return static_cast<double>(steps()) * 60.0 / (static_cast<double>(bpm) * stepsPerBeat);
}

namespace {
using K = JsonField::Kind;

// The pattern's and the track's plain numbers, read through one table each.
struct PatternNumbers {
  float bpm;
  int stepsPerBeat;
  float root, gain;
};
const JsonField kPatternFields[] = {
    {"bpm", offsetof(PatternNumbers, bpm), K::Float, 30.0f, 300.0f},
    {"stepsPerBeat", offsetof(PatternNumbers, stepsPerBeat), K::Int, 1.0f, 8.0f},
    {"root", offsetof(PatternNumbers, root), K::Float, 20.0f, 4000.0f},
    {"gain", offsetof(PatternNumbers, gain), K::Float, 0.0f, 1.0f},
};
// The offset is 0 because ParseTrack passes the address of `octave` itself, not of the track.
const JsonField kTrackFields[] = {{"octave", 0, K::Int, -3.0f, 3.0f}};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw std::invalid_argument(where + ": " + what);
}

MusicTrack ParseTrack(const nlohmann::json& o, std::size_t index) {
  const std::string where = "tracks[" + std::to_string(index) + "]";
  auto notes = o.is_object() ? o.find("notes") : o.end();
  if (!o.is_object() || notes == o.end() || !notes->is_array())
    Fail(where, "a track needs \"notes\", a list of steps (null for a rest)");
  MusicTrack t;
  // Both are read in this function; without this list ReadJsonFields would refuse them as unknown.
  static const char* const kOthers[] = {"instrument", "notes"};
  if (std::string error = ReadJsonFields(o, kTrackFields, &t.octave, kOthers); !error.empty()) Fail(where, error);
  if (auto instrument = o.find("instrument"); instrument != o.end()) {
    try {
      t.instrument = ParseSynthParams(*instrument);
    } catch (const std::invalid_argument& e) {
      Fail(where + ".instrument", e.what());
    }
  }
  for (const nlohmann::json& n : *notes) {
    // 99 lies outside the allowed steps, so a string or a list ends in Fail below; a null gets it
    // too but is caught first as a rest.
    const double step = n.is_number() ? n.get<double>() : 99.0;
    if (n.is_null())
      t.notes.push_back(MusicTrack::kRest);
    else if (step >= -15 && step <= 15 && step == static_cast<int>(step))
      t.notes.push_back(static_cast<int>(step));
    else
      Fail(where + ".notes", "a note is a step from -15 to 15, or null for a rest");
  }
  return t;
}
}  // namespace

MusicPattern ParseMusicPattern(const nlohmann::json& o) {
  if (!o.is_object()) throw std::invalid_argument("the music is an object");
  MusicPattern p;
  // Starts from the pattern's defaults, so a key missing from the object keeps its default.
  PatternNumbers numbers{p.bpm, p.stepsPerBeat, p.root, p.gain};
  static const char* const kOthers[] = {"tracks"};
  if (std::string error = ReadJsonFields(o, kPatternFields, &numbers, kOthers); !error.empty())
    throw std::invalid_argument(error);
  auto found = o.find("tracks");
  const nlohmann::json* tracks = found == o.end() ? nullptr : &*found;
  p.bpm = numbers.bpm;
  p.stepsPerBeat = numbers.stepsPerBeat;
  p.root = numbers.root;
  p.gain = numbers.gain;
  if (!tracks || !tracks->is_array() || tracks->empty())
    Fail("field \"tracks\"", "the music needs at least one track");
  for (std::size_t i = 0; i < tracks->size(); ++i) p.tracks.push_back(ParseTrack((*tracks)[i], i));
  // Reached when every track has an empty list of notes; a list of rests alone still has a length.
  if (p.steps() == 0) Fail("field \"tracks\"", "the music has no steps");
  return p;
}

std::vector<float> RenderMusic(const MusicPattern& pattern, const Synth& synth) {
  const double stepSeconds = 60.0 / (static_cast<double>(pattern.bpm) * pattern.stepsPerBeat);
  const auto total = static_cast<std::size_t>(std::llround(pattern.LengthSeconds() * synth.sampleRate()));
  std::vector<float> out(total, 0.0f);
  // The wrap below takes a remainder by `total`, which must not be zero.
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
        // An octave is five steps: note 2 in octave -1 becomes step -3, which is 8 semitones below
        // the root.
        p.frequency = pattern.root * PentatonicRatio(note + 5 * track.octave);
        rendered.emplace_back(note, synth.Render(p));
        // Set anew because growing the vector can invalidate iterators.
        it = rendered.end() - 1;
      }
      // Worked out from the step number each time, so rounding does not add up. At 44100 Hz a step
      // of 0.3125 s is 13781.25 samples: step 4 starts at 55125, where four rounded steps would
      // give 55124.
      const auto at = static_cast<std::size_t>(std::llround(static_cast<double>(s) * stepSeconds * synth.sampleRate()));
      const std::vector<float>& samples = it->second;
      for (std::size_t i = 0; i < samples.size(); ++i) out[(at + i) % total] += samples[i];
    }
  }
  float peak = 0.0f;
  for (float v : out) peak = std::max(peak, std::abs(v));
  // A loop of rests alone has no peak to divide by and stays silent.
  if (peak > 0.0f) {
    // With a peak of 1.6 and a gain of 0.2 every sample is multiplied by 0.125.
    const float k = pattern.gain / peak;
    for (float& v : out) v *= k;
  }
  return out;
}

}  // namespace engine::audio
