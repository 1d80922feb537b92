/*
 * Checks the sound bank three ways: the shipped data rendered by a Synth, the same data rendered
 * into a loopback device, and hand-written JSON that must be refused. The first two walk the
 * effects by number, from 0 to kSfxCount - 1, and compare the result with the authored length in
 * the bank's parameters.
 */
#include "game/audio/sound_bank.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "../../engine/audio/audio_test_support.h"
#include "engine/audio/synth.h"
#include "engine/core/field_codec.h"

using namespace audio_test;

TEST(SoundBank, TheShippedSounds_HaveTheirAuthoredLengths_AreSoft_AndStayInTheirLevel) {
  const SoundBank bank = SoundBank::Load();
  const engine::audio::Synth synth(bank.sampleRate());
  for (int i = 0; i < kSfxCount; ++i) {
    const Sfx sfx = static_cast<Sfx>(i);
    SCOPED_TRACE(std::string(engine::EnumName(sfx)));
    const auto& p = bank.params(sfx);
    const auto samples = synth.Render(p);
    // Rounded to whole samples: 0.5 s at 44100 Hz would be 22050.
    EXPECT_EQ(samples.size(), static_cast<std::size_t>(std::lround(p.length * bank.sampleRate())));
    EXPECT_LE(p.length, 2.0f) << "sounds are short";
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f) << "inaudible";
    EXPECT_LE(peak, 0.8f) << "nothing is harsh";
    // A looping sound runs on from its last sample into its first, so a near-zero end is asked
    // just of sounds that stop.
    if (!p.loop) {
      EXPECT_LT(std::abs(samples.back()), 0.01f) << "ends with a click";
    }
  }
  EXPECT_GT(bank.music().LengthSeconds(), 2.0);
}

TEST(SoundBank, RenderedIntoADevice_EachBufferLastsItsAuthoredLength) {
  auto d = Loopback();
  BEELINE_NEED_LOOPBACK(d);
  SoundBank bank = SoundBank::Load();
  bank.RenderInto(*d);
  for (int i = 0; i < kSfxCount; ++i) {
    const Sfx sfx = static_cast<Sfx>(i);
    // A buffer holds whole samples, so its length may differ from the authored one by up to one
    // sample.
    EXPECT_NEAR(d->SoundSeconds(bank.sound(sfx)), bank.params(sfx).length, 1.0 / bank.sampleRate())
        << engine::EnumName(sfx);
  }
  EXPECT_NEAR(d->SoundSeconds(bank.musicSound()), bank.music().LengthSeconds(), 1.0 / bank.sampleRate());
}

TEST(SoundBank, BrokenSoundData_FailsNamingTheFileAndTheField) {
  const std::string music = R"("music": {"tracks": [{"notes": [0]}]})";
  std::string all;
  // Joins the names into entries such as "Follower": {}, "Boost": {}, with no comma before the
  // first because all is still empty then.
  for (const auto& name : engine::EnumNames<Sfx>()) all += (all.empty() ? "" : ", ") + ("\"" + name + "\": {}");
  const std::pair<std::string, std::string> broken[] = {
      {"{" + music + "}", "sounds"},
      {R"({"sounds": {"Follower": {}}, )" + music + "}", "sounds.Boost"},
      {R"({"sounds": {)" + all + R"(, "Trumpet": {}}, )" + music + "}", "sounds.Trumpet"},
      {R"({"sounds": {)" + all + R"(}, "music": {"tracks": []}})", "music"},
      {R"({"sampleRate": 100, "sounds": {)" + all + "}, " + music + "}", "sampleRate"},
      {"not json", "(root)"},
  };
  // Each text is paired with the field the message must name; text that is not JSON at all is
  // reported at (root).
  for (const auto& [text, field] : broken) {
    SCOPED_TRACE(text);
    try {
      (void)SoundBank::Parse(text, "Sounds.json");
      ADD_FAILURE() << "accepted";
    } catch (const engine::DataError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("Sounds.json"), std::string::npos) << what;
      EXPECT_NE(what.find(field), std::string::npos) << what;
    }
  }
  // The smallest good file: every sound by name, defaults for the rest.
  EXPECT_NO_THROW((void)SoundBank::Parse(R"({"sounds": {)" + all + "}, " + music + "}", "Sounds.json"));
}
