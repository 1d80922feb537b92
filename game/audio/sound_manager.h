#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/audio/audio_device.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "game/audio/sfx.h"

class SoundBank;
namespace engine::audio {
struct MusicPattern;
}

// The game's sound: plays its sounds on the shared audio device (which the program sets
// before the scene loads), keeps the music loop
// going quietly under them (and lower still while an effect sounds), and the wings' buzz
// following the bee's speed. Gameplay calls the static functions at its event points;
// without a manager in the scene they do nothing, so no gameplay depends on sound.
// The levels of the music and the buzz are the "mix" of the sounds file.
//
// Authored: {"type": "SoundManager"}
class SoundManager : public engine::Component {
 public:
  static inline engine::Ref<SoundManager> instance;

  // The voices' levels, from the sounds file at Awake (tests set them before).
  float MusicGain = -1.0f;    // the music's voice gain
  float MusicDucked = -1.0f;  // the music's voice gain while an effect sounds
  float BuzzGain = -1.0f;     // the buzz's voice gain at cruising speed
  float OutputLevel = -1.0f;  // the device's make-up gain over the whole mix

  // How far to the sides a sound at a screen edge is panned (1: all in one ear).
  static constexpr float kPanWidth = 0.8f;

  // Starts in the frame of the call. `pitch` is a playback rate (1 as authored). Heard in
  // the middle: what belongs to no place on the screen (the sky, the menus, the end).
  static void Play(Sfx sound, float pitch = 1.0f, float gain = 1.0f);
  // Heard from the side of the screen where `where` is seen by the main camera.
  static void PlayAt(Sfx sound, const glm::vec3& where, float pitch = 1.0f, float gain = 1.0f);
  // The pan PlayAt gives a point: kPanWidth times its place across the screen (-1..1).
  static float PanFor(const glm::vec3& where);
  // The chime of a bee joining: one pentatonic step higher for each bee of the swarm over
  // two octaves, then on through the top octave again, bee after bee.
  static void FollowerJoined(int swarmSize, const glm::vec3& where);
  static void FollowerJoined(int swarmSize);
  // A combo climbing to `combo` (x2 and up): a tick a pentatonic step higher each step,
  // up to the top step, heard in the middle over the pickup's own sound.
  static void ComboClimbed(int combo);
  // The playback rate of that tick.
  static float ComboPitch(int combo);
  // Once a frame while the bee flies; the buzz fades out when the calls stop.
  static void WingSpeed(float speed, float cruiseSpeed);
  // Plays `pattern` as the music loop from now on (null: the sounds file's loop), under
  // the name `key` (a world's file: a loop is rendered once a run for each key, the first
  // time it is asked for). Asking for the loop already playing changes nothing.
  static void UseMusic(std::string_view key, const engine::audio::MusicPattern* pattern);

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  engine::audio::AudioDevice& device() const { return engine::audio::AudioDevice::Shared(); }
  // What the buzz is set to now (for tests and the overlay of a debug build).
  float buzzPitch() const { return buzzPitch_; }
  float buzzGain() const { return buzzLevel_; }
  float musicLevel() const { return musicLevel_; }
  // How often a sound was asked for since the manager woke (heard or not: muted, or on a
  // silent device, it still counts).
  int timesPlayed(Sfx sound) const { return played_[static_cast<std::size_t>(sound)]; }
  // The pan of the last sound asked for.
  float lastPan() const { return lastPan_; }
  // The key of the music loop in use ("" for the sounds file's own) and the sound it plays.
  const std::string& musicKey() const { return musicKey_; }
  engine::audio::SoundId musicSound() const { return musicSound_; }

 private:
  void PlayOne(Sfx sound, float pitch, float gain, float pan);
  void StartLoops();
  void StopLoops();

  std::shared_ptr<SoundBank> bank_;
  engine::audio::VoiceId music_, buzz_;
  engine::audio::SoundId musicSound_;
  std::string musicKey_;
  float musicLevel_ = 0.0f;
  float buzzLevel_ = 0.0f, buzzTarget_ = 0.0f;
  float buzzPitch_ = 1.0f, buzzPitchTarget_ = 1.0f;
  std::array<int, kSfxCount> played_{};
  std::int64_t wingFrame_ = -10;
  float lastPan_ = 0.0f;
  bool owner_ = false;
};
