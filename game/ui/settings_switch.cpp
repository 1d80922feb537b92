#include "game/ui/settings_switch.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/platform/log.h"
#include "engine/ui/button.h"
#include "game/audio/audio_settings.h"

BEELINE_COMPONENT(SettingsSwitch, "SettingsSwitch");

void SettingsSwitch::Awake() {
  if (Setting != "Sound" && Setting != "Vibration") {
    engine::Log::Error(gameObject().Path() + ": SettingsSwitch: \"Setting\" is \"" + Setting +
                       "\", neither \"Sound\" nor \"Vibration\"; the switch does nothing");
    return;
  }
  if (auto* button = GetComponent<engine::ui::Button>()) {
    engine::Ref<SettingsSwitch> self(this);
    button->onClick().Add([self] {
      if (SettingsSwitch* s = self.get()) s->Toggle();
    });
  }
}

bool SettingsSwitch::IsOn() const { return vibration() ? AudioSettings::VibrationOn() : AudioSettings::SoundOn(); }

void SettingsSwitch::Toggle() {
  if (vibration())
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
