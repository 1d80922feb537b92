// Progress across restarts of the real game: a win is kept when the player quits on the
// results panel, and a start never lowers what a folder holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>


#include "engine/app/sdl/app_window.h"
#include "engine/platform/files.h"
#include "engine/serial/json_text.h"
#include "engine/serial/single_string_stream.h"
#include "game/flow/game_manager.h"
#include "game/levels/level_manager.h"
#include "game/looks/bee_looks.h"
#include "game/looks/look_gift.h"
#include "game/save/wallet.h"
#include "game/save/data_holder.h"
#include "game/save/save_file.h"
#include "game/save/save_object.h"
#include "game/ui/gui_manager.h"
#include "data_folder_test.h"
#include "game_driver.h"

using namespace Base;
namespace fs = std::filesystem;

namespace {
struct KeptProgress : e2e::DataFolderTest {
  fs::path SavePath() const { return data / "Saves" / "MainSave.save"; }

  // The main save's entries as its file holds them now: what a kill at this moment leaves.
  std::map<std::string, std::string> InFile() const {
    std::ifstream in(SavePath(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::map<std::string, std::string> out;
    auto text = engine::SingleStringStream::Read(bytes.str());
    if (!text) return out;
    auto json = engine::ParseJsonObject(*text);
    if (!json) return out;
    for (auto& entry : (*json)["SaveCluster"]) out[entry["Name"].get<std::string>()] = entry["Value"].get<std::string>();
    return out;
  }

  // A main save file as the game writes it, with these values.
  void WriteSave(std::map<std::string, std::string> values) const {
    SaveObject save;
    save.SaveName = "MainSave";
    for (const char* name : {"TutorialPlayed", "GameFinished", "PlayerLevel", "PreviewLevel"})
      save.SaveCluster.push_back(DataHolder{name, values.count(name) ? values[name] : "0"});
    ASSERT_EQ(engine::WriteFileAtomically(SavePath(), SaveFile::Encode(save)), std::nullopt);
  }

  static engine::SceneObject& Widget(UI_CButtonTMProSubframe* b) { return b->gameObject(); }
  static bool MenuShown(engine::SceneObject& menu) { return glm::length(menu.transform().localPosition()) < 0.5f; }

  // Start, reach the end of the track, and stay on the results panel.
  void WinAndStayOnTheResults(e2e::GameDriver& game) {
    PressStart(game);
    if (HasFatalFailure()) return;
    (void)B_GM_GameManager::instance->ActivateEndgame(true, 3.0f);  // as the movement does at the end
    game.RunSeconds(3.5f);
    ASSERT_TRUE(MenuShown(GUIManager::GameOver->gameObject()));
  }
};
}  // namespace

TEST_F(KeptProgress, QuittingOnTheResultsPanel_KeepsTheWin_TheNextStartIsTheNextLevel) {
  for (const char* next : {"Tutorial02", "Level01", "Level02"}) {
    {
      e2e::GameDriver game(data);
      game.Boot();
      const std::string won = CurrentLevel();
      WinAndStayOnTheResults(game);
      EXPECT_EQ(CurrentLevel(), won) << "the level on screen stays until next level";
    }  // the game is closed on the results panel
    e2e::GameDriver game(data);
    game.Boot();
    EXPECT_EQ(CurrentLevel(), next);
  }
}

// Killed on the results panel after its save: the file alone must already hold the win.
TEST_F(KeptProgress, TheResultsPanelsSave_HoldsTheNextLevel) {
  e2e::GameDriver game(data);
  game.Boot();
  WinAndStayOnTheResults(game);
  EXPECT_EQ(InFile()["PlayerLevel"], "1");
  EXPECT_EQ(InFile()["PreviewLevel"], "1");
  // Next level, as the player presses it: the level the save named.
  ASSERT_TRUE(game.ClickAt(Widget(GUIManager::GetButton(Enum_Menu_GameOverComponent::BTN_Sucess))));
  game.Tick();
  EXPECT_EQ(CurrentLevel(), "Tutorial02");
}

// A folder left by an older build: the first tutorial won, the next level never loaded.
// The start puts the first tutorial in place again; its save (what a kill right after it
// leaves) and the quit keep the preview level.
TEST_F(KeptProgress, AStart_NeverLowersTheStoredPreviewLevel) {
  WriteSave({{"PreviewLevel", "1"}, {"PlayerLevel", "0"}});
  {
    e2e::GameDriver game(data);
    game.Boot();
    EXPECT_EQ(CurrentLevel(), "Tutorial01");
    EXPECT_EQ(InFile()["PreviewLevel"], "1") << "the boot's save";
  }
  EXPECT_EQ(InFile()["PreviewLevel"], "1") << "the quit's save";
}

// Winning a world's last level gives the first look not owned, shown on the results panel
// for a moment, and the save written there holds it beside the coins.
TEST_F(KeptProgress, WinningAWorldsLastLevel_GivesTheNextLook_ShownOnTheResults) {
  WriteSave({{"TutorialPlayed", "1"}, {"PlayerLevel", "5"}, {"PreviewLevel", "5"}});
  e2e::GameDriver game(data, true, 540, 960);
  ASSERT_NE(game.window(), nullptr);
  game.Boot();
  ASSERT_EQ(CurrentLevel(), "Level06");
  const std::string next = BeeLookCatalogue::Shipped().Looks.at(1).Name;
  ASSERT_FALSE(Wallet::Owns(next));
  WinAndStayOnTheResults(game);
  EXPECT_TRUE(Wallet::Owns(next));
  auto* gift = GUIManager::GameOver->SuccessUI->GetComponentInChildren<LookGift>(true);
  ASSERT_NE(gift, nullptr);
  EXPECT_EQ(gift->look(), next);
  EXPECT_TRUE(gift->showing());
  const fs::path pictures = fs::path(::testing::TempDir()) / "beeline_gift";
  fs::create_directories(pictures);
  (void)game.window()->SaveScreenshot(pictures / "results_gift.png");
  EXPECT_NE(InFile()["OwnedLooks"].find(next), std::string::npos) << "kept by the save at the end of the level";
  game.RunSeconds(LookGift::kSeconds);
  EXPECT_FALSE(gift->showing()) << "a short moment";
}

// Any other level gives no look.
TEST_F(KeptProgress, WinningALevelBeforeAWorldsEnd_GivesNoLook) {
  WriteSave({{"TutorialPlayed", "1"}, {"PlayerLevel", "4"}, {"PreviewLevel", "4"}});
  e2e::GameDriver game(data);
  game.Boot();
  ASSERT_EQ(CurrentLevel(), "Level05");
  WinAndStayOnTheResults(game);
  EXPECT_EQ(Wallet::OwnedLooks().size(), 1u);
  EXPECT_EQ(GUIManager::GameOver->SuccessUI->GetComponentInChildren<LookGift>(true), nullptr);
}
