#include "game/audio/sound_bank.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/audio/synth.h"
#include "engine/core/field_codec.h"
#include "engine/platform/resources.h"

static_assert(kSfxCount == static_cast<int>(Sfx::Buzz) + 1);

SoundBank SoundBank::Load(const std::string& resourcePath) {
  auto file = engine::Resources::Find(resourcePath, ".json");
  if (!file) throw engine::DataError(resourcePath + ".json: the game's sounds are missing");
  std::ifstream in(*file);
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str(), file->string());
}

SoundBank SoundBank::Parse(const std::string& jsonText, const std::string& fileName) {
  auto fail = [&](const std::string& field, const std::string& what) -> void {
    throw engine::DataError(fileName + ": field \"" + field + "\": " + what);
  };
  nlohmann::json root = nlohmann::json::parse(jsonText, nullptr, false);
  if (root.is_discarded() || !root.is_object()) fail("(root)", "not a JSON object");
  SoundBank bank;
  if (root.contains("sampleRate")) {
    const auto& r = root["sampleRate"];
    if (!r.is_number_integer() || r.get<int>() < 8000 || r.get<int>() > 96000)
      fail("sampleRate", "a whole number of samples a second from 8000 to 96000");
    bank.sampleRate_ = r.get<int>();
  }
  if (!root.contains("sounds") || !root["sounds"].is_object()) fail("sounds", "an object of sounds by name");
  const nlohmann::json& sounds = root["sounds"];
  for (auto it = sounds.begin(); it != sounds.end(); ++it)
    if (!engine::EnumFromName<Sfx>(it.key())) fail("sounds." + it.key(), "no such sound in the game");
  for (int i = 0; i < kSfxCount; ++i) {
    const std::string name(engine::EnumName(static_cast<Sfx>(i)));
    if (!sounds.contains(name)) fail("sounds." + name, "missing");
    try {
      bank.params_[static_cast<std::size_t>(i)] = engine::audio::ParseSynthParams(sounds[name]);
    } catch (const std::invalid_argument& e) {
      fail("sounds." + name, e.what());
    }
  }
  if (auto mix = root.find("mix"); mix != root.end()) {
    const std::pair<const char*, float Mix::*> levels[] = {
        {"music", &Mix::music}, {"musicDucked", &Mix::musicDucked}, {"buzz", &Mix::buzz}};
    for (auto [key, field] : levels) {
      auto it = mix->find(key);
      if (it == mix->end()) continue;
      if (!it->is_number() || !(it->get<float>() >= 0.0f && it->get<float>() <= 1.0f))
        fail(std::string("mix.") + key, "a level from 0 to 1");
      bank.mix_.*field = it->get<float>();
    }
  }
  if (!root.contains("music")) fail("music", "missing");
  try {
    bank.music_ = engine::audio::ParseMusicPattern(root["music"]);
  } catch (const std::invalid_argument& e) {
    fail("music", e.what());
  }
  return bank;
}

void SoundBank::RenderInto(engine::audio::AudioDevice& device) {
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
