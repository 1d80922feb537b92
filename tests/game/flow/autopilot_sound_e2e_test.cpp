/*
 * Plays the first level of the main scene by autopilot twice, once on a silent device and once on
 * a loopback device whose output is mixed and measured. Each case opens its device, hands it to
 * Boot and calls PlayTheFirstLevel, which moves the game on through Seconds, where peak and energy
 * are gathered. The device has to be shared before the scene boots, and the world has to quit
 * before the device is dropped.
 */
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "../../engine/audio/audio_test_support.h"
#include "engine/app/pointer_to_ui.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/platform/preferences.h"
#include "engine/services/event_store.h"
#include "engine/services/local_sdks.h"
#include "engine/ui/ui_system.h"
#include "game/audio/sound_manager.h"
#include "game/flow/game_manager.h"
#include "game/player/autopilot.h"
#include "game/ui/gui_manager.h"
#include "main_scene_test_support.h"

using namespace audio_test;
namespace fs = std::filesystem;

namespace {
// The real main scene played by the autopilot from the start button to the game-over
// menu, on the audio device the case gives, with every frame's share of the output mixed.
struct LevelHeard : MainSceneGame {
  // Not owned: Boot gives the device to the shared slot, so this pointer is good until TearDown
  // empties that slot.
  engine::audio::AudioDevice* device = nullptr;
  float peak = 0.0f;
  // Sum of the squares of the mixed samples, kept as a double so that small squares still count
  // once the sum has grown.
  double energy = 0.0;

  void SetUp() override {
    UseScratchData("beeline_heard_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void Boot(std::unique_ptr<engine::audio::AudioDevice> d) {
    // Taken before the move below, which leaves d empty.
    device = d.get();
    engine::audio::AudioDevice::SetShared(std::move(d));
    BootMainScene();
  }
  void TearDown() override {
    QuitWorld();
    engine::audio::AudioDevice::SetShared(nullptr);
    ReleaseData();
  }
  void Seconds(float s) {
    // Adding a half rounds to the nearest tick, so a product just under a whole number does not
    // lose one: 0.6 s gives 36 ticks and 3.5 s gives 210.
    for (int i = 0; i < static_cast<int>(s * 60.0f + 0.5f); ++i) {
      world->Tick(1.0f / 60.0f);
      // On the silent device the world still ticks, but peak and energy stay at zero.
      if (device->kind() != engine::audio::AudioDevice::Kind::Loopback) continue;
      const auto out = Render(*device, kRate / 60);
      peak = std::max(peak, Peak(out));
      for (float v : out) energy += static_cast<double>(v) * v;
    }
  }
  // Start, fly the first tutorial to its end, wait for the game-over menu.
  Autopilot::LevelReport PlayTheFirstLevel() {
    Seconds(0.6f);
    auto* start = GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start);
    auto rect = start ? world->System<engine::ui::UISystem>().ScreenRectOf(start->gameObject()) : std::nullopt;
    // A missing button or rectangle ends the run with a default report instead of dereferencing
    // nothing.
    if (!rect) return {};
    Autopilot::Click(*world, rect->center());
    Autopilot& pilot = *world->FindSystem<Autopilot>();
    // Stops at the first report, or after 90 game seconds if the pilot gets stuck; the default
    // report is returned then.
    for (int s = 0; s < 90 && pilot.reports().empty(); ++s) Seconds(1.0f);
    Seconds(3.5f);
    return pilot.reports().empty() ? Autopilot::LevelReport{} : pilot.reports().front();
  }
};
}  // namespace

TEST_F(LevelHeard, WithoutAnAudioDevice_TheLevelIsPlayedToTheGameOverMenu) {
  ::setenv("BEELINE_NO_AUDIO", "1", 1);
  // The variable is set around this one call, so the other case in the same process opens its
  // device unaffected.
  auto silent = engine::audio::AudioDevice::OpenOutput();
  ::unsetenv("BEELINE_NO_AUDIO");
  ASSERT_TRUE(silent->silent());
  Boot(std::move(silent));
  const Autopilot::LevelReport report = PlayTheFirstLevel();
  EXPECT_GE(report.followersGathered, 8);
  EXPECT_EQ(Base::B_GM_GameManager::instance->CurrentGameState(), Base::GameStates::End);
  // Every event's own sound is still asked for by name, though nothing is heard: so these
  // are checked on a machine without OpenAL's loopback device too.
  const SoundManager& sound = *SoundManager::instance;
  // Equality catches a pickup sound played twice as well as one left out.
  EXPECT_EQ(sound.timesPlayed(Sfx::Follower), report.followersGathered);
  for (Sfx s : {Sfx::Button, Sfx::HoneySky, Sfx::Dance, Sfx::GameOver})
    EXPECT_EQ(sound.timesPlayed(s), 1) << engine::EnumName(s);
}

TEST_F(LevelHeard, AWholeLevel_SoundsEveryEventItShows_AndNeverClips) {
  auto loopback = Loopback();
  // Has to come before Boot, whose argument takes the device out of this variable.
  BEELINE_NEED_LOOPBACK(loopback);
  Boot(std::move(loopback));
  const Autopilot::LevelReport report = PlayTheFirstLevel();
  ASSERT_GE(report.followersGathered, 8);
  const SoundManager& sound = *SoundManager::instance;
  EXPECT_EQ(sound.timesPlayed(Sfx::Follower), report.followersGathered);
  for (Sfx s : {Sfx::Button, Sfx::HoneySky, Sfx::Dance, Sfx::GameOver})
    EXPECT_EQ(sound.timesPlayed(s), 1) << engine::EnumName(s);
  // A low bar against silence: a hundred samples at 0.1 already sum to 1.0.
  EXPECT_GT(energy, 1.0) << "the level was heard";
  EXPECT_LT(peak, 1.0f) << "the mix clipped";
}
