#pragma once

// The player's sound and vibration switches, kept in the stored preferences so they
// survive a restart. Both are on until the player turns them off.
class AudioSettings {
 public:
  static constexpr const char* kSoundKey = "Settings.Sound";
  static constexpr const char* kVibrationKey = "Settings.Vibration";

  static bool SoundOn();
  // Also mutes or unmutes the game's audio device at once.
  static void SetSoundOn(bool on);
  static bool VibrationOn();
  static void SetVibrationOn(bool on);
};
