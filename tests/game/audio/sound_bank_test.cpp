#include "game/audio/sound_bank.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "../../engine/audio/audio_test_support.h"
#include "engine/audio/synth.h"
#include "engine/core/field_codec.h"
#include "engine/platform/files.h"
#include "engine/platform/resources.h"

using namespace audio_test;

TEST(SoundBank, TheShippedSounds_HaveTheirAuthoredLengths_AreSoft_AndStayInTheirLevel) {
  const SoundBank bank = SoundBank::Load();
  const engine::audio::Synth synth(bank.sampleRate());
  for (int i = 0; i < kSfxCount; ++i) {
    const Sfx sfx = static_cast<Sfx>(i);
    SCOPED_TRACE(std::string(engine::EnumName(sfx)));
    const auto& p = bank.params(sfx);
    const auto samples = synth.Render(p);
    EXPECT_EQ(samples.size(), static_cast<std::size_t>(std::lround(p.length * bank.sampleRate())));
    EXPECT_LE(p.length, 2.0f) << "sounds are short";
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f) << "inaudible";
    EXPECT_LE(peak, 0.8f) << "nothing is harsh";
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
    EXPECT_NEAR(d->SoundSeconds(bank.sound(sfx)), bank.params(sfx).length, 1.0 / bank.sampleRate())
        << engine::EnumName(sfx);
  }
  EXPECT_NEAR(d->SoundSeconds(bank.musicSound()), bank.music().LengthSeconds(), 1.0 / bank.sampleRate());
}

TEST(SoundBank, BrokenSoundData_FailsNamingTheFileAndTheField) {
  const std::string music = R"("music": {"tracks": [{"notes": [0]}]})";
  std::string all;
  for (const auto& name : engine::EnumNames<Sfx>()) all += (all.empty() ? "" : ", ") + ("\"" + name + "\": {}");
  const std::pair<std::string, std::string> broken[] = {
      {"{" + music + "}", "sounds"},
      {R"({"sounds": {"Follower": {}}, )" + music + "}", "sounds.Boost"},
      {R"({"sounds": {)" + all + R"(, "Trumpet": {}}, )" + music + "}", "sounds.Trumpet"},
      {R"({"sounds": {)" + all + R"(}, "music": {"tracks": []}})", "music"},
      {R"({"sampleRate": 100, "sounds": {)" + all + "}, " + music + "}", "sampleRate"},
      {"not json", "(root)"},
      {R"({"sounds": [], )" + music + "}", "field \"sounds\""},
      {"[1, 2]", "(root): not a JSON object"},
      {"", "(root): does not parse"},
  };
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

// Values that no reader of numbers should let through, each named at its place: the
// shipped file with one value spoiled.
TEST(SoundBank, SpoiledValuesInTheShippedFile_AreRefusedNamingTheSoundAndTheField) {
  const auto file = engine::Resources::Find(SoundBank::kPath, ".json");
  ASSERT_TRUE(file);
  const std::string shipped = *engine::ReadFileBounded(*file, 1 << 20);
  const std::string gain = R"("gain": 0.45})";  // the first sound's, the Follower's
  ASSERT_NE(shipped.find(gain), std::string::npos);
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::pair<std::string, std::string> spoiled[] = {
      {R"("gain": "loud"})", R"(sounds.Follower: field "gain": not a number)"},
      {R"("gain": true})", R"(sounds.Follower: field "gain": not a number)"},
      {R"("gain": NaN})", R"(sounds.Follower: field "gain": does not parse)"},
      {R"("gain": 1e400})", R"(sounds.Follower: field "gain": the number 1e400 is too large)"},
      {R"("gain": -1e400})", R"(sounds.Follower: field "gain": the number -1e400 is too large)"},
      {R"("gain": 7})", R"(sounds.Follower: field "gain": out of range)"},
      {R"("gain": -0.1})", R"(sounds.Follower: field "gain": out of range)"},
      {R"("gain": )" + deep + "}", R"(sounds.Follower: field "gain": not a number)"},
      {R"("gain": 0.45, "gain": {"a": )" + deep + "}}", R"(sounds.Follower: field "gain": not a number)"},
  };
  for (const auto& [value, message] : spoiled) {
    std::string text = shipped;
    text.replace(text.find(gain), gain.size(), value);
    SCOPED_TRACE(value.substr(0, 40));
    try {
      (void)SoundBank::Parse(text, "Sounds.json");
      ADD_FAILURE() << "accepted";
    } catch (const engine::DataError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Sounds.json: " + message, 0), 0u) << e.what();
    }
  }
  EXPECT_NO_THROW((void)SoundBank::Parse(shipped, "Sounds.json"));
}
