#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/core/world.h"
#include "game/core/central_event_system.h"
#include "game/flow/game_manager.h"
#include "game/levels/level_manager.h"
#include "game/player/player_main.h"
#include "game/save/save_enums.h"
#include "game/save/save_system.h"
#include "game/ui/gui_manager.h"
#include "game_driver.h"

using namespace Base;
namespace fs = std::filesystem;

namespace {
int g_levelsLoaded = 0;
void CountLevel(void*) { ++g_levelsLoaded; }

// Taps as a hurried player gives them: in the very first frame a menu is there, and two
// in one frame.
struct Taps : ::testing::Test {
  fs::path data;
  void SetUp() override {
    data = fs::temp_directory_path() / ("beeline_taps_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(data);
    g_levelsLoaded = 0;
  }
  void TearDown() override { fs::remove_all(data); }

  static std::string CurrentLevel() {
    auto* lm = B_LC_LevelManager::instance.get();
    return lm && lm->CurrentLevel ? B_LC_LevelManager::NameOf(lm->currentLevel) : "(none)";
  }
  static GameStates State() { return B_GM_GameManager::instance->CurrentGameState(); }
  static engine::SceneObject& Start() { return GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start)->gameObject(); }
  static engine::SceneObject& Next() {
    return GUIManager::GetButton(Enum_Menu_GameOverComponent::BTN_Sucess)->gameObject();
  }

  // Boots, plays the first level to its end and waits for the game-over menu.
  void ToTheGameOverMenu(e2e::GameDriver& game) {
    game.Boot();
    game.RunSeconds(0.5f);
    ASSERT_TRUE(game.ClickAt(Start()));
    ASSERT_EQ(State(), GameStates::Playing);
    (void)B_GM_GameManager::instance->ActivateEndgame(true, 3.0f);
    game.RunSeconds(3.5f);
    B_CES_CentralEventSystem::OnAfterLevelLoaded->AddFunction(EventFunction::Raw(nullptr, &CountLevel), true);
  }
};
}  // namespace

TEST_F(Taps, StartTappedInTheFirstFrameAfterTheLevelChange_SetsTheNewBeeOff) {
  e2e::GameDriver game(data);
  ToTheGameOverMenu(game);
  ASSERT_TRUE(game.ClickAt(Next()));  // the next level is built in this frame
  ASSERT_EQ(CurrentLevel(), "Tutorial02");
  ASSERT_TRUE(game.ClickAt(Start()));  // before the new bee has had a frame of its own
  EXPECT_EQ(State(), GameStates::Playing);
  auto* bee = game.world().FindObjectOfType<PlayerMain>();
  ASSERT_NE(bee, nullptr);
  const glm::vec3 from = bee->transform().position();
  game.RunSeconds(1.0f);
  EXPECT_TRUE(bee->CanPlay);
  EXPECT_GT(glm::distance(bee->transform().position(), from), 3.0f) << "the bee flies off";
}

TEST_F(Taps, TwoTapsOnNextLevelInOneFrame_ChangeTheLevelOnce) {
  e2e::GameDriver game(data);
  ToTheGameOverMenu(game);
  ASSERT_TRUE(game.QueueTapAt(Next()));
  ASSERT_TRUE(game.QueueTapAt(Next()));
  game.Tick();
  game.Tick();
  EXPECT_EQ(g_levelsLoaded, 1);
  EXPECT_EQ(CurrentLevel(), "Tutorial02");
  EXPECT_EQ(SaveSystem::GetDataInt(Enum_Saves::MainSave, Enum_MainSave::TutorialPlayed), 0) << "the second tutorial is still ahead";
  EXPECT_EQ(State(), GameStates::Start);
  // The main menu that came in takes the next tap as usual.
  ASSERT_TRUE(game.ClickAt(Start()));
  EXPECT_EQ(State(), GameStates::Playing);
}
