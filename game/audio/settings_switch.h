#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"

BEELINE_ENUM(Enum_Setting, int, Sound, Vibration)

// A big icon button of the main menu that turns a setting on or off. Its picture is
// made of shapes: the marks of "on" (a speaker's waves, a phone's buzz lines) show while
// the setting is on, the marks of "off" (a cross) while it is off.
//
// Authored: {"type": "SettingsSwitch", "Setting": "Sound", "OnMarks": ["#waves"], "OffMarks": ["#cross"]}
// on an object that has a UIButton.
class SettingsSwitch : public engine::Component {
 public:
  Enum_Setting Setting = Enum_Setting::Sound;
  std::vector<engine::Ref<engine::SceneObject>> OnMarks;
  std::vector<engine::Ref<engine::SceneObject>> OffMarks;

  static void Fields(engine::FieldList<SettingsSwitch>& f) {
    f.Add("Setting", &SettingsSwitch::Setting)
        .Add("OnMarks", &SettingsSwitch::OnMarks)
        .Add("OffMarks", &SettingsSwitch::OffMarks);
  }

  void Awake() override;
  void OnEnable() override { Show(); }

  bool IsOn() const;
  void Toggle();

 private:
  void Show();
};
