#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/registry.h"

// A big icon button of the main menu that turns a setting ("Sound", "Vibration" or
// "Analytics": whether the game's events are sent to the studio) on or off. Its picture is made of shapes; of its children, the one named "On" (a speaker's
// waves, a phone's buzz lines) shows while the setting is on, the one named "Off" (a
// slash) while it is off.
//
// Authored: {"type": "SettingsSwitch", "Setting": "Sound"} on an object with a UIButton.
class SettingsSwitch : public engine::Component {
 public:
  std::string Setting = "Sound";

  static void Fields(engine::FieldList<SettingsSwitch>& f) { f.Add("Setting", &SettingsSwitch::Setting); }

  void Awake() override;
  void OnEnable() override { Show(); }

  bool IsOn() const;
  void Toggle();

  static constexpr const char* kAnalyticsKey = "Settings.Analytics";
  static bool AnalyticsOn();

 private:
  bool vibration() const { return Setting == "Vibration"; }
  bool analytics() const { return Setting == "Analytics"; }
  void Show();
};
