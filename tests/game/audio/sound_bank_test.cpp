/*
 * Follows the sound data from the shipped file through parsing and the synth into a loopback
 * device, measuring length and loudness on the way. Damaged texts are given to Parse, which must
 * throw a DataError that names the file and the place of the fault. The last test counts file
 * opens to show that Shipped keeps its bank until the resource root changes.
 */
#include "game/audio/sound_bank.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "../../engine/audio/audio_test_support.h"
#include "engine/audio/synth.h"
#include "engine/platform/faulty_file_ops.h"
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
    // The length is rounded to the nearest whole sample: 0.1234 s at 44100 Hz is 5441.94, so 5442
    // samples.
    EXPECT_EQ(samples.size(), static_cast<std::size_t>(std::lround(p.length * bank.sampleRate())));
    EXPECT_LE(p.length, 2.0f) << "sounds are short";
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f) << "inaudible";
    EXPECT_LE(peak, 0.8f) << "nothing is harsh";
    // A sound that plays once and stops at a high sample drops to silence with a click. A loop has
    // no such end, since its last sample runs on into its first.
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
  // Has to come first: the checks below ask the device about the buffers made here.
  bank.RenderInto(*d);
  for (int i = 0; i < kSfxCount; ++i) {
    const Sfx sfx = static_cast<Sfx>(i);
    // A buffer holds whole samples, so its length can miss the authored one by a fraction of a
    // sample; one sample's duration is the tolerance.
    EXPECT_NEAR(d->SoundSeconds(bank.sound(sfx)), bank.params(sfx).length, 1.0 / bank.sampleRate())
        << engine::EnumName(sfx);
  }
  EXPECT_NEAR(d->SoundSeconds(bank.musicSound()), bank.music().LengthSeconds(), 1.0 / bank.sampleRate());
}

TEST(SoundBank, BrokenSoundData_FailsNamingTheFileAndTheField) {
  const std::string music = R"("music": {"tracks": [{"notes": [0]}]})";
  std::string all;
  // Taking the names from the enum keeps this text complete when a sound is added. The comma goes
  // before every entry but the first, as all is still empty when that one is built.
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
    // Only DataError is caught. Another exception type would leave the loop and fail the test,
    // with the remaining cases not run.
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
  // Guards the replacement below: if the shipped gain is retuned, find would return npos and
  // replace would throw out_of_range instead of failing here.
  ASSERT_NE(shipped.find(gain), std::string::npos);
  // Nesting this deep would exhaust the stack of a parser that recurses without a limit; it has to
  // be refused as an ordinary data error.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Each value carries the closing brace that the search text includes. 1e400 is well-formed JSON
  // but above the largest double, about 1.8e308, so it must be refused rather than become
  // infinity. In the last case a good gain comes first, and the repeated key is still refused.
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
    // The nested values run to 200,000 characters, so the trace keeps only the start.
    SCOPED_TRACE(value.substr(0, 40));
    try {
      (void)SoundBank::Parse(text, "Sounds.json");
      ADD_FAILURE() << "accepted";
    } catch (const engine::DataError& e) {
      // rfind with position 0 tests for a prefix: the error must begin with the file name and this
      // message, but may go on after it.
      EXPECT_EQ(std::string(e.what()).rfind("Sounds.json: " + message, 0), 0u) << e.what();
    }
  }
  EXPECT_NO_THROW((void)SoundBank::Parse(shipped, "Sounds.json"));
}

// The boot's check and each device's bank share one read of the shipped file; a run on
// another resource root reads that root's file.
TEST(SoundBank, TheShippedFile_IsReadOnceARun) {
  test_support::FaultyFileOps ops;
  auto opensOfTheFile = [&] {
    return std::count_if(ops.calls.begin(), ops.calls.end(), [](const test_support::FaultyFileOps::Call& c) {
      return c.op == "open" && c.path.ends_with("Sounds.json");
    });
  };
  const auto shipped = engine::Resources::Find(SoundBank::kPath, ".json");
  ASSERT_TRUE(shipped);
  const std::filesystem::path other =
      std::filesystem::temp_directory_path() / ("beeline_sounds_root_" + std::to_string(::getpid()));
  std::filesystem::create_directories(other / "Audio");
  std::filesystem::copy_file(*shipped, other / "Audio" / "Sounds.json",
                             std::filesystem::copy_options::overwrite_existing);
  {
    test_support::UsingFileOps use(ops);
    const SoundBank& first = SoundBank::Shipped();
    const int before = static_cast<int>(opensOfTheFile());
    // At most one, not exactly one: an earlier call in the same process may already have loaded
    // the bank, and then nothing is opened here.
    EXPECT_LE(before, 1);
    EXPECT_EQ(&SoundBank::Shipped(), &first);
    EXPECT_EQ(SoundBank::Shipped().sampleRate(), first.sampleRate());
    EXPECT_EQ(opensOfTheFile(), before) << "read again";
    // The copy has the same content, so only the changed root can cause the one further open
    // expected below.
    engine::Resources::SetRoot(other);
    (void)SoundBank::Shipped();
    EXPECT_EQ(opensOfTheFile(), before + 1) << "another root's file is its own";
    // The root outlives this test, so it is put back before the folder it points to is removed.
    engine::Resources::SetRoot({});
  }
  std::filesystem::remove_all(other);
}
