#pragma once
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/music_pattern.h"
#include "engine/audio/synth_params.h"
#include "game/audio/sfx.h"

// The game's sounds and its music loop, as authored in a JSON file under assets/
// ({"sampleRate": 44100, "sounds": {"Follower": {...}, ...}, "music": {...}}), rendered
// into a device's buffers.
class SoundBank {
 public:
  static constexpr const char* kPath = "Audio/Sounds";

  // Reads the file; throws engine::DataError naming the file and the field when the data
  // is broken or a sound is missing.
  static SoundBank Load(const std::string& resourcePath = kPath);
  // The shipped file, read once a run: the boot's check and every device's bank share
  // that read (a different resource root is read again; a failed read is not kept).
  static const SoundBank& Shipped();
  static SoundBank Parse(const std::string& jsonText, const std::string& fileName);

  // Renders everything into the device (nothing for a silent one, which plays nothing).
  void RenderInto(engine::audio::AudioDevice& device);

  int sampleRate() const { return sampleRate_; }
  const engine::audio::SynthParams& params(Sfx s) const { return params_[Index(s)]; }
  const engine::audio::MusicPattern& music() const { return music_; }
  // The voices' levels: the music, the music while an effect sounds, the buzz at cruising
  // speed, and the output's make-up gain that brings the whole mix to a phone's loudness
  // (the device still keeps it from clipping) ({"mix": {"music": 0.35, "musicDucked": 0.16,
  // "buzz": 0.3, "output": 2}}).
  struct Mix {
    float music = 0.35f, musicDucked = 0.16f, buzz = 0.3f, output = 1.0f;
  };
  const Mix& mix() const { return mix_; }
  engine::audio::SoundId sound(Sfx s) const { return sounds_[Index(s)]; }
  engine::audio::SoundId musicSound() const { return musicSound_; }
  // The loop of `pattern` rendered into the device, once for each key ("" is the bank's
  // own loop); nothing on a silent device.
  engine::audio::SoundId MusicFor(const std::string& key, const engine::audio::MusicPattern& pattern,
                                  engine::audio::AudioDevice& device);
  bool rendered() const { return rendered_; }

 private:
  static std::size_t Index(Sfx s) { return static_cast<std::size_t>(s); }
  int sampleRate_ = 44100;
  std::array<engine::audio::SynthParams, kSfxCount> params_{};
  std::array<engine::audio::SoundId, kSfxCount> sounds_{};
  engine::audio::MusicPattern music_;
  Mix mix_;
  engine::audio::SoundId musicSound_;
  std::vector<std::pair<std::string, engine::audio::SoundId>> otherMusic_;
  bool rendered_ = false;
};
