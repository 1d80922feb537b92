/*
 * Turns the sounds file into synth parameters, mix levels and a music pattern, and those into
 * sounds on a device. Load reads the text and Parse checks it, so a caller gets a complete bank or
 * an engine::DataError. Shipped keeps one parsed bank and lends it as const, so rendering needs a
 * copy. RenderInto fills the ids that sound() and musicSound() return and has to run before them;
 * MusicFor adds other loops later and remembers them by key.
 */
#include "game/audio/sound_bank.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/audio/json_fields.h"
#include "engine/audio/synth.h"
#include "engine/core/field_codec.h"
#include "engine/core/json_text.h"
#include "engine/platform/files.h"
#include "engine/platform/resources.h"

// Buzz is the last enumerator, so its value 14 plus one gives the 15 that sizes the arrays. A
// sound inserted before it without raising the count stops the build.
static_assert(kSfxCount == static_cast<int>(Sfx::Buzz) + 1);

namespace {
using engine::audio::JsonField;
// The offset is 0 because Parse passes the address of sampleRate_ itself, not of the bank.
const JsonField kRootFields[] = {{"sampleRate", 0, JsonField::Kind::Int, 8000.0f, 96000.0f}};
const char* const kRootOthers[] = {"sounds", "music", "mix"};
const JsonField kMixFields[] = {
    {"music", offsetof(SoundBank::Mix, music), JsonField::Kind::Float, 0.0f, 1.0f},
    {"musicDucked", offsetof(SoundBank::Mix, musicDucked), JsonField::Kind::Float, 0.0f, 1.0f},
    {"buzz", offsetof(SoundBank::Mix, buzz), JsonField::Kind::Float, 0.0f, 1.0f},
    {"output", offsetof(SoundBank::Mix, output), JsonField::Kind::Float, 0.0f, engine::audio::AudioDevice::kMaxOutputLevel},
};
}  // namespace

SoundBank SoundBank::Load(const std::string& resourcePath) {
  auto file = engine::Resources::Find(resourcePath, ".json");
  if (!file) throw engine::DataError(resourcePath + ".json: the game's sounds cannot be read ");
  auto text = engine::ReadFileBounded(*file, 1 << 20);
  if (!text) throw engine::DataError(resourcePath + ".json: the game's sounds cannot be read " + text.error().message);
  return Parse(*text, file->string());
}

const SoundBank& SoundBank::Shipped() {
  static std::optional<SoundBank> bank;
  static std::filesystem::path readFrom;
  const auto file = engine::Resources::Find(kPath, ".json");
  if (!bank || !file || *file != readFrom) {
    // Emptied before the read, so when Load throws, the next call finds no bank and tries again.
    // References handed out earlier do not survive this.
    bank.reset();
    bank = Load(kPath);
    readFrom = *file;
  }
  return *bank;
}

SoundBank SoundBank::Parse(const std::string& jsonText, const std::string& fileName) {
  // Always throws, and the code below relies on it: parsed, sounds and music are dereferenced
  // right after their checks.
  auto fail = [&](const std::string& where, const std::string& what) -> void {
    throw engine::DataError(fileName + ": " + where + ": " + what);
  };
  auto parsed = engine::ParseJsonText(jsonText);
  if (!parsed) {
    const engine::JsonTextError& e = parsed.error();
    // Named as the fields are: "sounds.Boost", field "gain".
    std::string where = e.where == "(root)" ? e.where : e.where.substr(1);
    // "/sounds/Boost" lost its leading slash above and becomes "sounds.Boost" here.
    std::replace(where.begin(), where.end(), '/', '.');
    const std::string field = e.field.empty() ? std::string() : "field \"" + e.field + "\": ";
    if (!e.tooLarge.empty()) fail(where, field + "the number " + e.tooLarge + " is too large");
    fail(where, field + "does not parse: " + e.what);
  }
  const nlohmann::json& root = *parsed;
  if (!root.is_object()) fail("(root)", "not a JSON object");
  SoundBank bank;
  if (std::string e = engine::audio::ReadJsonFields(root, kRootFields, &bank.sampleRate_, kRootOthers); !e.empty())
    fail("(root)", e);
  auto sounds = root.find("sounds");
  if (sounds == root.end() || !sounds->is_object()) fail("field \"sounds\"", "an object of sounds by name");
  // Unknown names are refused before missing ones are looked for, so a misspelt key is reported
  // under its own spelling.
  for (auto it = sounds->begin(); it != sounds->end(); ++it)
    if (!engine::EnumFromName<Sfx>(it.key())) fail("sounds." + it.key(), "no such sound in the game");
  for (int i = 0; i < kSfxCount; ++i) {
    const std::string name(engine::EnumName(static_cast<Sfx>(i)));
    auto sound = sounds->find(name);
    if (sound == sounds->end()) fail("sounds." + name, "missing");
    try {
      bank.params_[static_cast<std::size_t>(i)] = engine::audio::ParseSynthParams(*sound);
    } catch (const std::invalid_argument& e) {
      fail("sounds." + name, e.what());
    }
  }
  // The mix may be left out, which keeps the defaults of Mix; the music may not.
  if (auto mix = root.find("mix"); mix != root.end())
    if (std::string e = engine::audio::ReadJsonFields(*mix, kMixFields, &bank.mix_); !e.empty()) fail("mix", e);
  auto music = root.find("music");
  if (music == root.end()) fail("music", "missing");
  try {
    bank.music_ = engine::audio::ParseMusicPattern(*music);
  } catch (const std::invalid_argument& e) {
    fail("music", e.what());
  }
  return bank;
}

void SoundBank::RenderInto(engine::audio::AudioDevice& device) {
  // Set even for a silent device, where the sound ids keep their default values.
  rendered_ = true;
  if (device.silent()) return;
  const engine::audio::Synth synth(sampleRate_);
  for (std::size_t i = 0; i < params_.size(); ++i) {
    const std::vector<float> samples = synth.Render(params_[i]);
    sounds_[i] = device.AddSound(samples, sampleRate_);
  }
  const std::vector<float> loop = engine::audio::RenderMusic(music_, synth);
  musicSound_ = device.AddSound(loop, sampleRate_);
}

engine::audio::SoundId SoundBank::MusicFor(const std::string& key, const engine::audio::MusicPattern& pattern,
                                           engine::audio::AudioDevice& device) {
  // The key alone decides: a different pattern under a known key still gets the loop first
  // rendered for it.
  if (key.empty()) return musicSound_;
  for (const auto& [name, sound] : otherMusic_)
    if (name == key) return sound;
  engine::audio::SoundId sound;
  if (!device.silent()) {
    const engine::audio::Synth synth(sampleRate_);
    const std::vector<float> loop = engine::audio::RenderMusic(pattern, synth);
    sound = device.AddSound(loop, sampleRate_);
  }
  // On a silent device the default id is remembered too. The ids belong to one device, so each
  // call needs the device given to RenderInto.
  otherMusic_.emplace_back(key, sound);
  return sound;
}
