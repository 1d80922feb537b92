/*
 * Renders sounds and music loops into sample buffers and checks them by measurement: length in
 * samples, peak level, and pitch counted from upward zero crossings. The parsers are fed good and
 * broken JSON, and a refusal must be a std::invalid_argument whose message names what is wrong.
 * Music is parsed first and then rendered through a Synth, whose rate decides how many samples the
 * loop has.
 */
#include "engine/audio/synth.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/audio/music_pattern.h"

using namespace engine::audio;

namespace {
// The end is clamped to the buffer, so the default reaches the last sample. An empty range gives
// 0.
float PeakOf(const std::vector<float>& s, std::size_t from = 0, std::size_t to = ~std::size_t{0}) {
  float p = 0.0f;
  for (std::size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::abs(s[i]));
  return p;
}
// The range from..to must be non-empty and lie inside the buffer, as neither is checked here.
double CrossingsPerSecond(const std::vector<float>& s, std::size_t from, std::size_t to, int rate) {
  int n = 0;
  for (std::size_t i = from + 1; i < to; ++i)
    if (s[i - 1] < 0.0f && s[i] >= 0.0f) ++n;
  return n / (static_cast<double>(to - from) / rate);
}
}  // namespace

TEST(Synth, EverySound_HasItsAuthoredLength_StaysUnderItsGain_AndStartsAndEndsSilent) {
  struct Case {
    Wave wave;
    float length;
    int rate;
    float attack, release;
  };
  // The triangle asks for no attack or release and still has to start at zero and end quiet.
  const Case cases[] = {
      {Wave::Sine, 0.08f, 44100, 0.002f, 0.04f},  {Wave::Triangle, 0.35f, 22050, 0.0f, 0.0f},
      {Wave::Square, 1.6f, 44100, 0.3f, 0.6f},    {Wave::Saw, 0.25f, 48000, 0.01f, 0.1f},
      {Wave::Noise, 0.18f, 44100, 0.002f, 0.08f}, {Wave::Sine, 0.001f, 44100, 0.5f, 0.5f},  // edges longer than the sound
  };
  for (const Case& c : cases) {
    SynthParams p;
    p.wave = c.wave;
    p.length = c.length;
    p.attack = c.attack;
    p.release = c.release;
    p.gain = 0.4f;
    p.noise = 0.3f;
    const auto s = Synth(c.rate).Render(p);
    SCOPED_TRACE(std::to_string(static_cast<int>(c.wave)) + " " + std::to_string(c.length));
    EXPECT_EQ(s.size(), static_cast<std::size_t>(std::lround(c.length * c.rate)));
    EXPECT_LE(PeakOf(s), 0.4f + 1e-4f);
    EXPECT_EQ(s.front(), 0.0f);
    EXPECT_LT(std::abs(s.back()), 0.01f) << "a sound that stops at full level clicks";
    // The 0.001 s case is 44 samples under edges of half a second, so it is not asked to become
    // audible.
    if (c.length > 0.05f) {
      EXPECT_GT(PeakOf(s), 0.05f);
    }
  }
}

TEST(Synth, ASlideUpAnOctave_EndsAtTwiceTheStartingPitch) {
  SynthParams p;
  p.frequency = 440.0f;
  p.slide = 12.0f;
  p.length = 1.0f;
  p.sustain = 1.0f;
  p.lowpass = 0.0f;
  const int rate = 44100;
  const auto s = Synth(rate).Render(p);
  const double start = CrossingsPerSecond(s, 0, rate / 10, rate);
  const double end = CrossingsPerSecond(s, s.size() - rate / 10, s.size(), rate);
  // Each window gives the mean pitch of its tenth of a second, close to the pitch at its middle.
  // At 0.05 s the slide has climbed 0.6 semitones, so 440 Hz has become about 455.5. The two
  // middles lie 0.9 s apart, so the expected ratio is 2^0.9, about 1.87, rather than 2.
  EXPECT_NEAR(start, 440.0 * std::exp2(0.05), 25.0);
  EXPECT_NEAR(end / start, 2.0 * std::exp2(-0.1), 0.1);
}

TEST(Synth, RendersTheSameEveryTime_AndALoopHasNoFade) {
  SynthParams p;
  p.wave = Wave::Saw;
  p.noise = 0.5f;
  const Synth synth(44100);
  // With noise mixed in, the two can be equal only if no random state is carried from one Render
  // to the next.
  EXPECT_EQ(synth.Render(p), synth.Render(p));

  p.loop = true;
  p.noise = 0.0f;
  p.frequency = 196.0f;
  p.length = 0.5f;  // 98 whole periods
  // A period at 196 Hz is 225 samples and the loop has 22050, so the wave meets its own start
  // without a step.
  const auto loop = synth.Render(p);
  EXPECT_GT(PeakOf(loop, loop.size() - 50), 0.2f) << "the end of a loop must run into its start at full level";
}

TEST(SynthParams, AMissingKeyKeepsItsDefault_ABrokenValueNamesItsField) {
  const SynthParams p = ParseSynthParams(nlohmann::json::parse(R"({"wave": "Triangle", "length": 0.2})"));
  EXPECT_EQ(p.wave, Wave::Triangle);
  EXPECT_FLOAT_EQ(p.length, 0.2f);
  EXPECT_FLOAT_EQ(p.gain, SynthParams{}.gain);

  // Each text is paired with a word its message must contain. Besides values out of range there
  // are wrong types, an unknown wave name and a key that is not a parameter.
  const std::pair<const char*, const char*> broken[] = {
      {R"({"wave": "Kazoo"})", "wave"},   {R"({"gain": 1.5})", "gain"},     {R"({"length": "long"})", "length"},
      {R"({"pitch": 2})", "pitch"},       {R"({"length": 0})", "length"},   {R"({"loop": 1})", "loop"},
      {R"({"lowpass": -5})", "lowpass"},
  };
  for (auto [text, field] : broken) {
    SCOPED_TRACE(text);
    // Only std::invalid_argument is caught, so a type error thrown by the JSON library itself
    // would escape and fail the test.
    try {
      (void)ParseSynthParams(nlohmann::json::parse(text));
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(field), std::string::npos) << e.what();
    }
  }
}

TEST(PentatonicRatio, StepsClimbTheMajorPentatonicByOctaves) {
  // Five steps make an octave, at 0, 2, 4, 7 and 9 semitones. Below zero the octave has to round
  // down: step -6 is two octaves down plus the fifth note, -24 + 9 = -15, while C++ division would
  // round towards zero and give one octave.
  const std::pair<int, int> steps[] = {{0, 0}, {1, 2}, {2, 4}, {3, 7}, {4, 9}, {5, 12}, {7, 16}, {-1, -3}, {-5, -12}, {-6, -15}};
  for (auto [step, semitones] : steps)
    EXPECT_NEAR(PentatonicRatio(step), std::exp2(semitones / 12.0), 1e-5) << "step " << step;
}

TEST(MusicPattern, TheLoopLastsItsStepsAtItsTempo_PeaksAtItsGain_AndWrapsItsTail) {
  const MusicPattern m = ParseMusicPattern(nlohmann::json::parse(R"({
    "bpm": 120, "stepsPerBeat": 2, "gain": 0.3,
    "tracks": [{"instrument": {"length": 0.6, "sustain": 1}, "notes": [null, 0, null, 4]}]})"));
  // Two steps a beat at 120 beats a minute last 0.25 s each, so four steps make 1 s. A null is a
  // rest that still takes up its step, and with step 0 silent the first 0.1 s can hold only the
  // wrapped tail.
  EXPECT_DOUBLE_EQ(m.LengthSeconds(), 1.0);
  const int rate = 22050;
  const auto s = RenderMusic(m, Synth(rate));
  ASSERT_EQ(s.size(), static_cast<std::size_t>(rate));
  EXPECT_NEAR(PeakOf(s), 0.3f, 1e-4f);
  // The last note (at 0.75 s, 0.6 s long) rings on over the loop's start.
  EXPECT_GT(PeakOf(s, 0, rate / 10), 0.05f);
}

TEST(MusicPattern, BrokenMusic_NamesWhatIsWrong) {
  // An error inside a track must carry the track's index and the member it lies in, not just the
  // name of the bad value.
  const std::pair<const char*, const char*> broken[] = {
      {R"({"tracks": []})", "tracks"},
      {R"({"tracks": [{"notes": [0, "C"]}]})", "tracks[0].notes"},
      {R"({"tracks": [{"notes": [0], "instrument": {"gain": 9}}]})", "tracks[0].instrument"},
      {R"({"bpm": 0, "tracks": [{"notes": [0]}]})", "bpm"},
      {R"({"tracks": [{"notes": []}]})", "no steps"},
  };
  for (auto [text, what] : broken) {
    SCOPED_TRACE(text);
    try {
      (void)ParseMusicPattern(nlohmann::json::parse(text));
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(what), std::string::npos) << e.what();
    }
  }
}
