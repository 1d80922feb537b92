#include <gtest/gtest.h>

#include <filesystem>
#include <string>


#include "engine/ui/text.h"
#include "game/flow/game_manager.h"
#include "game/levels/level_manager.h"
#include "game/save/save_enums.h"
#include "game/save/save_system.h"
#include "game/ui/gui_manager.h"
#include "game/ui/text_subframe.h"
#include "data_folder_test.h"
#include "game_driver.h"

using namespace Base;
namespace fs = std::filesystem;

namespace {
struct OverlayLevel : e2e::DataFolderTest {
  static std::string LevelShown() {
    UI_CTMProGUISubframe* t = GUIManager::GetText(Enum_Menu_PlayerOverlayComponent::LevelText);
    return t && t->TextComponent ? t->TextComponent->text() : "(none)";
  }
  // Presses start and flies a moment: the overlay is on screen.
  static void Start(e2e::GameDriver& game) {
    PressStart(game);
    if (HasFatalFailure()) return;
    game.RunSeconds(0.3f);
  }
  static void NextLevel(e2e::GameDriver& game) {
    (void)B_GM_GameManager::instance->ActivateEndgame(true, 3.0f);
    game.RunSeconds(3.5f);
    ASSERT_TRUE(game.ClickAt(GUIManager::GetButton(Enum_Menu_GameOverComponent::BTN_Sucess)->gameObject()));
    game.Tick();
  }
};
}  // namespace

// The overlay counts levels from 1, the tutorials and the main levels each on their own,
// as their names do.
// The number runs on from the tutorials into the main levels: it never goes back.
TEST_F(OverlayLevel, ShowsTheLevelsNumber_CountedFromOne_OnAcrossTheTutorials) {
  {
    e2e::GameDriver game(data);
    game.Boot();
    ASSERT_EQ(CurrentLevel(), "Tutorial01");
    Start(game);
    EXPECT_EQ(LevelShown(), "1");
    NextLevel(game);
    ASSERT_EQ(CurrentLevel(), "Tutorial02");
    Start(game);
    EXPECT_EQ(LevelShown(), "2") << "the next level's number";
    NextLevel(game);
    ASSERT_EQ(CurrentLevel(), "Level01");
    Start(game);
    EXPECT_EQ(LevelShown(), "3") << "the first main level, after the two tutorials";
    SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::TutorialPlayed, 1);
    SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, 4);
  }
  e2e::GameDriver game(data);  // the app again, on the stored main level
  game.Boot();
  ASSERT_EQ(CurrentLevel(), "Level05");
  Start(game);
  EXPECT_EQ(LevelShown(), "7") << "two tutorials, then the fifth main level";
}
