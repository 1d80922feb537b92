/*
 * Turns a click on the button into a flip of one on/off setting and swaps two child pictures to
 * match. Awake checks the setting's name and hooks up the click; Toggle reads the state through
 * IsOn, writes the opposite and calls Show, which reads it again. The component keeps no copy of
 * the state, so preferences and AudioSettings stay the only source.
 */
#include "game/ui/settings_switch.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/platform/log.h"
#include "engine/platform/preferences.h"
#include "engine/services/analytics_upload.h"
#include "engine/ui/button.h"
#include "game/audio/audio_settings.h"

BEELINE_COMPONENT(SettingsSwitch, "SettingsSwitch");

void SettingsSwitch::Awake() {
  if (Setting != "Sound" && Setting != "Vibration" && Setting != "Analytics") {
    engine::Log::Error(gameObject().Path() + ": SettingsSwitch: \"Setting\" is \"" + Setting +
                       "\", not \"Sound\", \"Vibration\" or \"Analytics\"; the switch does nothing");
    return;
  }
  // The player's choice holds from the start, before the upload's first try.
  if (analytics()) engine::AnalyticsUpload::SetPlayerAllowed(AnalyticsOn());
  if (auto* button = GetComponent<engine::ui::Button>()) {
    engine::Ref<SettingsSwitch> self(this);
    button->onClick().Add([self] {
      if (SettingsSwitch* s = self.get()) s->Toggle();
    });
  }
}

// A key never stored reads as 1, so analytics count as on until the player switches them off.
bool SettingsSwitch::AnalyticsOn() { return engine::PlayerPrefs::GetInt(kAnalyticsKey, 1) != 0; }

bool SettingsSwitch::IsOn() const {
  if (analytics()) return AnalyticsOn();
  return vibration() ? AudioSettings::VibrationOn() : AudioSettings::SoundOn();
}

void SettingsSwitch::Toggle() {
  if (analytics()) {
    // Read once before the write, so the preference and the upload get the same value.
    const bool on = !IsOn();
    engine::PlayerPrefs::SetInt(kAnalyticsKey, on ? 1 : 0);
    engine::AnalyticsUpload::SetPlayerAllowed(on);
  } else if (vibration())
    AudioSettings::SetVibrationOn(!IsOn());
  else
    AudioSettings::SetSoundOn(!IsOn());
  Show();
}

void SettingsSwitch::Show() {
  const bool on = IsOn();
  if (engine::Transform* t = transform().Find("On")) t->gameObject().SetActive(on);
  if (engine::Transform* t = transform().Find("Off")) t->gameObject().SetActive(!on);
}
