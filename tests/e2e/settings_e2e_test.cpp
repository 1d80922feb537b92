/*
 * Checks the main menu's setting switches from the tap to the next start of the game. For each
 * setting a first driver turns it off through the screen, and a second driver on the same folder
 * must find it still off and then turn it on again. The setting, the marks on the switch and the
 * mute of the shared audio device are compared at each stage.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/audio_device.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/services/analytics_upload.h"
#include "game/audio/audio_settings.h"
#include "game/ui/settings_switch.h"
#include "data_folder_test.h"
#include "game_driver.h"

namespace fs = std::filesystem;

namespace {
struct MenuSettings : e2e::DataFolderTest {
  void TearDown() override {
    // GameDriver does not replace the shared audio device itself, so a mute left by a failed test
    // could reach the next one.
    engine::audio::AudioDevice::SetShared(nullptr);
    DataFolderTest::TearDown();
  }
  static SettingsSwitch* Switch(engine::World& world, const std::string& setting) {
    for (SettingsSwitch* s : world.FindObjectsOfType<SettingsSwitch>())
      if (s->Setting == setting) return s;
    return nullptr;
  }
  // Both marks must exist and be opposite: with both active, the answer is false whether on is
  // true or false.
  static bool Shows(const SettingsSwitch& s, bool on) {
    const engine::Transform* onMark = s.transform().Find("On");
    const engine::Transform* offMark = s.transform().Find("Off");
    return onMark && offMark && onMark->gameObject().activeSelf() == on && offMark->gameObject().activeSelf() != on;
  }
};
}  // namespace

TEST_F(MenuSettings, EachSwitch_TappedOnTheMainMenu_TurnsItsSettingOff_AndIsRememberedAfterARestart) {
  for (const std::string setting : {"Sound", "Vibration", "Analytics"}) {
    SCOPED_TRACE(setting);
    fs::remove_all(data);
    // Used below as the expected mute: turning Sound off must mute the device, while the other two
    // settings must leave it unmuted.
    const bool sound = setting == "Sound";
    // The analytics switch also holds back the upload at once.
    auto isOn = [setting, sound] {
      if (setting == "Analytics") return SettingsSwitch::AnalyticsOn() && engine::AnalyticsUpload::Allowed();
      return sound ? AudioSettings::SoundOn() : AudioSettings::VibrationOn();
    };
    {
      e2e::GameDriver game(data);
      game.Boot();
      game.RunSeconds(0.5f);  // the main menu slides in
      SettingsSwitch* s = Switch(game.world(), setting);
      ASSERT_NE(s, nullptr);
      EXPECT_TRUE(isOn());
      EXPECT_TRUE(Shows(*s, true));
      ASSERT_TRUE(game.ClickAt(s->gameObject()));
      EXPECT_FALSE(isOn());
      EXPECT_TRUE(Shows(*s, false));
      EXPECT_EQ(engine::audio::AudioDevice::Shared().muted(), sound);
      game.Quit();
    }
    engine::audio::AudioDevice::SetShared(nullptr);  // a new process has a new device
    e2e::GameDriver again(data);
    again.Boot();
    again.RunSeconds(0.5f);
    SettingsSwitch* s = Switch(again.world(), setting);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(isOn());
    EXPECT_TRUE(Shows(*s, false));
    EXPECT_EQ(engine::audio::AudioDevice::Shared().muted(), sound);
    // And on again.
    ASSERT_TRUE(again.ClickAt(s->gameObject()));
    EXPECT_TRUE(isOn());
    EXPECT_FALSE(engine::audio::AudioDevice::Shared().muted());
  }
}
