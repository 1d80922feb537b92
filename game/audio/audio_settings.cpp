/*
 * Keeps two player switches as integers in the preferences, a missing key reading as on. Storing
 * the sound switch also updates the shared device, while vibration is read back when a touch
 * plays.
 */
#include "game/audio/audio_settings.h"

#include "engine/audio/audio_device.h"
#include "engine/platform/preferences.h"

bool AudioSettings::SoundOn() { return engine::PlayerPrefs::GetInt(kSoundKey, 1) != 0; }

void AudioSettings::SetSoundOn(bool on) {
  engine::PlayerPrefs::SetInt(kSoundKey, on ? 1 : 0);
  engine::audio::AudioDevice::Shared().SetMuted(!on);
}

bool AudioSettings::VibrationOn() { return engine::PlayerPrefs::GetInt(kVibrationKey, 1) != 0; }

void AudioSettings::SetVibrationOn(bool on) { engine::PlayerPrefs::SetInt(kVibrationKey, on ? 1 : 0); }
