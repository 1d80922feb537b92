/*
 * Flips one stored setting when the button on its object is clicked, then redraws the marks. The
 * state lives in AudioSettings alone, so there is no copy here to fall out of step.
 */
#include "game/audio/settings_switch.h"

#include "engine/ui/button.h"
#include "game/audio/audio_settings.h"

BEELINE_COMPONENT(SettingsSwitch, "SettingsSwitch");

void SettingsSwitch::Awake() {
  if (auto* button = GetComponent<engine::ui::Button>()) {
    // The listener outlives this call, so it holds a Ref and checks it before toggling, rather
    // than capturing a bare pointer.
    engine::Ref<SettingsSwitch> self(this);
    button->onClick().AddListener([self] {
      if (SettingsSwitch* s = self.get()) s->Toggle();
    });
  }
}

bool SettingsSwitch::IsOn() const {
  return Setting == Enum_Setting::Sound ? AudioSettings::SoundOn() : AudioSettings::VibrationOn();
}

void SettingsSwitch::Toggle() {
  if (Setting == Enum_Setting::Sound)
    AudioSettings::SetSoundOn(!IsOn());
  else
    AudioSettings::SetVibrationOn(!IsOn());
  Show();
}

void SettingsSwitch::Show() {
  const bool on = IsOn();
  for (auto& m : OnMarks)
    if (m) m->SetActive(on);
  for (auto& m : OffMarks)
    if (m) m->SetActive(!on);
}
