/*
 * Plays the first tutorial from the start button to the game over menu and on to the next level,
 * in the booted main scene. The test advances game time by ticking the world at 60 frames a
 * second, clicks menu buttons through the input system and leaves the flying to the Autopilot. The
 * outcome is read from the pilot's level report, the game manager's state and the menus'
 * positions.
 */
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/app/pointer_to_ui.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/platform/preferences.h"
#include "engine/render/animator.h"
#include "engine/services/event_store.h"
#include "engine/services/local_sdks.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_manager.h"
#include "game/levels/level_manager.h"
#include "game/player/autopilot.h"
#include "game/player/player_follower_manager.h"
#include "game/player/player_main.h"
#include "game/ui/gui_manager.h"
#include "main_scene_test_support.h"

namespace fs = std::filesystem;

namespace {
// The real main scene, booted headless with the pointer reaching the menus as on a
// phone, and played by the autopilot through the screen alone.
struct AutopilotGame : MainSceneGame {
  void SetUp() override {
    // The scratch folder comes before the boot, so that the scene starts without saved progress
    // and the test can count on Tutorial01.
    UseScratchData("beeline_autopilot_" + std::to_string(::getpid()));
    BootMainScene();
  }
  void TearDown() override {
    QuitWorld();
    ReleaseData();
  }
  void Seconds(float s) {
    // Adding a half rounds to the nearest frame, so that float error cannot drop one: 0.1 s is 6
    // ticks and 3.3 s is 198.
    for (int i = 0; i < static_cast<int>(s * 60.0f + 0.5f); ++i) world->Tick(1.0f / 60.0f);
  }
  // A menu counts as shown when it is within half a unit of its local origin; a null menu counts
  // as not shown.
  static bool Shown(engine::Component* menu) { return menu && glm::length(menu->transform().localPosition()) < 0.5f; }
  // Clicks a menu button where it stands on screen, through the input system.
  bool Click(UI_CButtonTMProSubframe* button) {
    if (!button) return false;
    auto rect = world->System<engine::ui::UISystem>().ScreenRectOf(button->gameObject());
    if (!rect) return false;
    Autopilot::Click(*world, rect->center());
    // Gives the click 6 frames to pass through the input system and take effect before the caller
    // looks.
    Seconds(0.1f);
    return true;
  }
  static std::string Level() {
    auto* lm = Base::B_LC_LevelManager::instance.get();
    return lm ? Base::B_LC_LevelManager::NameOf(lm->currentLevel) : "(none)";
  }
};
}  // namespace

TEST_F(AutopilotGame, TheFirstTutorial_PlayedFromTheStartButton_EndsOnTheGameOverMenuWithTheSwarmDancing) {
  using Base::GameStates;
  ASSERT_EQ(Level(), "Tutorial01");
  Seconds(0.6f);
  ASSERT_TRUE(Shown(GUIManager::Main.get()));
  ASSERT_TRUE(Click(GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start)));
  ASSERT_EQ(Base::B_GM_GameManager::instance->CurrentGameState(), GameStates::Playing);

  Autopilot& pilot = *world->FindSystem<Autopilot>();
  // Looks once per game second and stops at the first report. After 90 seconds without one it
  // gives up, so a stuck bee fails the next assertion instead of hanging the test.
  for (int s = 0; s < 90 && pilot.reports().empty(); ++s) Seconds(1.0f);
  ASSERT_EQ(pilot.reports().size(), 1u) << "the bee reached the end of the bonus stretch";
  const Autopilot::LevelReport report = pilot.reports().front();
  EXPECT_GE(report.followersGathered, 8) << "the autopilot steers towards the followers";
  EXPECT_EQ(report.knockBacks, 0);
  EXPECT_GT(report.seconds, 20.0);
  EXPECT_EQ(Base::B_GM_GameManager::instance->CurrentGameState(), GameStates::End);

  // The state is already End at this point, but the menu and the dance are given 3.3 seconds to
  // appear.
  Seconds(3.3f);
  EXPECT_TRUE(Shown(GUIManager::GameOver.get()));
  int dancing = 0;
  for (auto* animator : world->FindObjectsOfType<engine::Animator>()) dancing += animator->IsPlaying("HiveWaltz");
  // The player's dancer and one for each follower still in the swarm.
  EXPECT_GE(dancing, report.followersGathered + 1);

  ASSERT_TRUE(Click(GUIManager::GetButton(Enum_Menu_GameOverComponent::BTN_Sucess)));
  // The next level is loaded but waits in Start, not Playing, until it is started in its turn.
  EXPECT_EQ(Base::B_GM_GameManager::instance->CurrentGameState(), GameStates::Start);
  EXPECT_EQ(Level(), "Tutorial02");
}
