/*
 * Plays whole levels through the screen and checks what the player and the data folder are left
 * with: game state, level, menus, saved progress and progression events. A test boots a GameDriver
 * on the fixture's folder, presses the real buttons and calls ActivateEndgame in place of flying
 * the track. Closing one driver and opening another on the same folder stands for a restart, so
 * the first must be destroyed before the second is made.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/services/event_store.h"
#include "game/core/central_event_system.h"
#include "game/flow/game_manager.h"
#include "game/levels/level_manager.h"
#include "game/save/save_enums.h"
#include "game/save/save_system.h"
#include "game/ui/gui_manager.h"
#include "game_driver.h"

using namespace Base;
namespace fs = std::filesystem;

namespace {
// The callback is a plain function registered with a null context, so it has nowhere to write but
// a global. SetUp clears the list, or states from an earlier test would stay in it.
std::vector<GameStates> g_states;
void RecordState(void*) { g_states.push_back(B_GM_GameManager::instance->CurrentGameState()); }

struct LevelFlow : ::testing::Test {
  fs::path data;
  void SetUp() override {
    // The process id and the test name keep test processes that run side by side out of each
    // other's folders.
    data = fs::temp_directory_path() / ("beeline_e2e_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died before TearDown can leave a folder behind, and its save would change the
    // level the game boots into.
    fs::remove_all(data);
    g_states.clear();
  }
  void TearDown() override { fs::remove_all(data); }

  static std::string CurrentLevel() {
    auto* lm = B_LC_LevelManager::instance.get();
    // Without a manager or a loaded level this gives "(none)", so a comparison fails with a
    // readable text instead of a null access.
    return lm && lm->CurrentLevel ? B_LC_LevelManager::NameOf(lm->currentLevel) : "(none)";
  }
  static GameStates State() { return B_GM_GameManager::instance->CurrentGameState(); }
  static int Stored(Enum_MainSave e) { return SaveSystem::GetDataInt(Enum_Saves::MainSave, e); }
  // Menus are moved in and out of view, so being shown is judged by position: less than half a
  // unit from the parent's origin counts as in place.
  static bool MenuShown(engine::SceneObject& menu) { return glm::length(menu.transform().localPosition()) < 0.5f; }
  static engine::SceneObject& Widget(UI_CButtonTMProSubframe* b) { return b->gameObject(); }

  std::vector<std::string> Progressions() {
    std::vector<std::string> out;
    // Reads the database file in the data folder, which is kept across restarts, so the list
    // covers every session since the folder was made. One entry looks like "Start stage0".
    for (auto& e : engine::EventStore::ReadFile(data / "analytics.db"))
      if (e.kind == "progression") out.push_back(e.data["status"].get<std::string>() + " " + e.data["progression"].get<std::string>());
    return out;
  }

  // Start, reach the end of the track, wait for the game-over menu, press "next level".
  void PlayOneLevel(e2e::GameDriver& game) {
    game.RunSeconds(0.5f);  // the main menu slides in
    // A fatal failure in here returns from this helper only. The calling test goes on to its next
    // line.
    ASSERT_TRUE(game.ClickAt(Widget(GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start))));
    ASSERT_EQ(State(), GameStates::Playing);
    (void)B_GM_GameManager::instance->ActivateEndgame(true, 3.0f);  // as the movement does at the end
    // 3.5 s is 210 frames of 1/60 s: the 3 s delay takes 180, and the other 30 let the menu come
    // into place.
    game.RunSeconds(3.5f);
    ASSERT_TRUE(game.ClickAt(Widget(GUIManager::GetButton(Enum_Menu_GameOverComponent::BTN_Sucess))));
    game.Tick();
  }
};
}  // namespace

TEST_F(LevelFlow, OneLevel_FromBootThroughTheGameOverMenu_ToTheNextLevel) {
  e2e::GameDriver game(data);
  game.Boot();
  // Added after Boot, so g_states holds only the changes that follow the start-up.
  B_CES_CentralEventSystem::OnGameStateChange->AddFunction(EventFunction::Raw(nullptr, &RecordState), true);
  EXPECT_EQ(State(), GameStates::Start);
  EXPECT_EQ(CurrentLevel(), "Tutorial01");
  EXPECT_TRUE(fs::exists(data / "Saves" / "MainSave.save"));  // written at the end of the start-up
  game.RunSeconds(0.5f);
  EXPECT_TRUE(MenuShown(GUIManager::Main->gameObject()));

  ASSERT_TRUE(game.ClickAt(Widget(GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start))));
  EXPECT_EQ(State(), GameStates::Playing);
  game.RunSeconds(0.2f);
  EXPECT_TRUE(MenuShown(GUIManager::PlayerOverlay->gameObject()));

  // Taken before the end of the level, to be compared once the results are up. The comparison
  // accepts equality because two writes close together can carry the same file time.
  const auto savedBefore = fs::last_write_time(data / "Saves" / "MainSave.save");
  (void)B_GM_GameManager::instance->ActivateEndgame(true, 3.0f);
  (void)B_GM_GameManager::instance->ActivateEndgame(true, 3.0f);  // a second end does nothing
  EXPECT_EQ(State(), GameStates::End);
  // 174 frames stop just short of the 3 s delay. The 18 frames after the next check bring the
  // total to 3.2 s, so the two checks enclose the moment the menu appears.
  game.RunSeconds(2.9f);
  EXPECT_FALSE(MenuShown(GUIManager::GameOver->gameObject()));
  game.RunSeconds(0.3f);
  EXPECT_TRUE(MenuShown(GUIManager::GameOver->gameObject()));
  EXPECT_TRUE(GUIManager::GameOver->SuccessUI->activeSelf());
  EXPECT_FALSE(GUIManager::GameOver->FailUI->activeSelf());
  EXPECT_GE(fs::last_write_time(data / "Saves" / "MainSave.save"), savedBefore);

  ASSERT_TRUE(game.ClickAt(Widget(GUIManager::GetButton(Enum_Menu_GameOverComponent::BTN_Sucess))));
  game.Tick();
  EXPECT_EQ(State(), GameStates::Start);
  EXPECT_EQ(CurrentLevel(), "Tutorial02");
  EXPECT_TRUE(MenuShown(GUIManager::Main->gameObject()));
  // ActivateEndgame was called twice above, yet End is listed once. The event list below holds one
  // Complete for the same reason.
  EXPECT_EQ(g_states, (std::vector<GameStates>{GameStates::Playing, GameStates::End, GameStates::Start}));
  EXPECT_EQ(Progressions(), (std::vector<std::string>{"Start stage0", "Complete stage0"}));
}

TEST_F(LevelFlow, TutorialToMain_AndProgressSurvivesRestarts) {
  {
    e2e::GameDriver game(data);
    game.Boot();
    PlayOneLevel(game);
    EXPECT_EQ(CurrentLevel(), "Tutorial02");
  }
  {
    e2e::GameDriver game(data);  // the app again: the stored level comes back
    game.Boot();
    EXPECT_EQ(CurrentLevel(), "Tutorial02");
    PlayOneLevel(game);
    EXPECT_EQ(CurrentLevel(), "Level01");
    // The flag is set once the second tutorial is won. From then on the stored level number counts
    // in the main levels.
    EXPECT_EQ(Stored(Enum_MainSave::TutorialPlayed), 1);
  }
  e2e::GameDriver game(data);
  game.Boot();
  EXPECT_EQ(CurrentLevel(), "Level01");
  // Three sessions wrote to one file. The last one only booted, and without a press on start it
  // adds no event.
  EXPECT_EQ(Progressions(), (std::vector<std::string>{"Start stage0", "Complete stage0", "Start stage1", "Complete stage1"}));
}

TEST_F(LevelFlow, AfterTheLastMainLevel_LevelsAreRandom_AndNeverTheOneJustPlayed) {
  std::string lastName;
  {
    e2e::GameDriver game(data);
    game.Boot();
    const auto& mains = B_LC_LevelManager::instance->MainLevels;
    // A choice that leaves out the level just played needs at least one other level to pick.
    ASSERT_GE(mains.size(), 2u);
    lastName = B_LC_LevelManager::NameOf(mains.back());
    SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::TutorialPlayed, 1);
    // The stored number counts from 0, so with 10 main levels the last one is 9. Leaving the block
    // quits the game, and the next boot finds both values in the folder.
    SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, static_cast<int>(mains.size()) - 1);
  }
  e2e::GameDriver game(data);
  game.Boot();
  const std::string last = CurrentLevel();
  EXPECT_EQ(last, lastName);
  PlayOneLevel(game);
  EXPECT_EQ(Stored(Enum_MainSave::GameFinished), 1);
  EXPECT_NE(CurrentLevel(), last);
  // "(none)" also differs from the last level's name, so the check above would pass with no level
  // loaded. This one rules that out.
  EXPECT_NE(CurrentLevel(), "(none)");
}

TEST_F(LevelFlow, DamagedStoredProgress_StillBootsToAPlayableLevel) {
  struct Case {
    Enum_MainSave entry;
    int value;
  };
  // One value lies below the first level number and two are flags outside 0 and 1. Each is
  // expected to boot like a fresh folder.
  for (Case c : {Case{Enum_MainSave::PlayerLevel, -1}, Case{Enum_MainSave::TutorialPlayed, 5},
                 Case{Enum_MainSave::GameFinished, -3}}) {
    fs::remove_all(data);
    {
      e2e::GameDriver game(data);
      game.Boot();
      // Set after a normal boot, so the quit at the end of the block leaves a well-formed save
      // with just this one entry out of range.
      SaveSystem::SetData(Enum_Saves::MainSave, c.entry, c.value);
    }
    e2e::GameDriver game(data);
    game.Boot();
    EXPECT_EQ(CurrentLevel(), "Tutorial01") << engine::EnumName(c.entry) << " " << c.value;
    EXPECT_EQ(State(), GameStates::Start);
    PlayOneLevel(game);
    EXPECT_EQ(CurrentLevel(), "Tutorial02") << engine::EnumName(c.entry) << " " << c.value;
  }
}

TEST_F(LevelFlow, AnEndWithADelayBelowOneSecond_ShowsTheGameOverMenuWithoutWaiting_AndARetryKeepsTheEnd) {
  e2e::GameDriver game(data);
  game.Boot();
  game.RunSeconds(0.5f);
  ASSERT_TRUE(game.ClickAt(Widget(GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start))));
  (void)B_GM_GameManager::instance->ActivateEndgame(false, 0.9f);  // 0.9 s is cut to 0 whole seconds
  game.Tick();
  EXPECT_TRUE(MenuShown(GUIManager::GameOver->gameObject()));
  EXPECT_TRUE(GUIManager::GameOver->FailUI->activeSelf());
  EXPECT_FALSE(GUIManager::GameOver->SuccessUI->activeSelf());
  // The retry reloads the same level behind the main menu; the state stays End until start.
  B_GM_GameManager::instance->RestartLevel();
  game.RunSeconds(0.5f);
  EXPECT_EQ(State(), GameStates::End);
  EXPECT_EQ(CurrentLevel(), "Tutorial01");
  ASSERT_TRUE(game.ClickAt(Widget(GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start))));
  EXPECT_EQ(State(), GameStates::Playing);
  // The lost run is recorded as Complete too, and the retry adds a second Start for the same
  // stage.
  EXPECT_EQ(Progressions(), (std::vector<std::string>{"Start stage0", "Complete stage0", "Start stage0"}));
}

// The stage number starts again at the first main level; the level's name tells the
// two apart, in the store and in the dump.
TEST_F(LevelFlow, ProgressionEvents_NameTheirLevel_SoTheFirstTutorialAndTheFirstMainLevelDiffer) {
  {
    e2e::GameDriver game(data);
    game.Boot();
    PlayOneLevel(game);
    PlayOneLevel(game);
    ASSERT_EQ(CurrentLevel(), "Level01");
    game.RunSeconds(0.5f);
    ASSERT_TRUE(game.ClickAt(Widget(GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start))));
  }
  // Each entry is status, stage and level name. An event without a level would show "?" and fail
  // the comparison rather than throw.
  std::vector<std::string> seen;
  for (auto& e : engine::EventStore::ReadFile(data / "analytics.db"))
    if (e.kind == "progression")
      seen.push_back(e.data["status"].get<std::string>() + " " + e.data["progression"].get<std::string>() + " " +
                     e.data.value("level", std::string("?")));
  EXPECT_EQ(seen, (std::vector<std::string>{"Start stage0 Tutorial01", "Complete stage0 Tutorial01",
                                            "Start stage1 Tutorial02", "Complete stage1 Tutorial02",
                                            "Start stage0 Level01"}));
  std::ostringstream dump;
  ASSERT_EQ(engine::EventStore::Dump(data / "analytics.db", dump), std::nullopt);
  // The text is matched exactly, so it relies on the dump writing level directly before
  // progression with no spaces between.
  EXPECT_NE(dump.str().find(R"("level":"Level01","progression":"stage0")"), std::string::npos);
}
