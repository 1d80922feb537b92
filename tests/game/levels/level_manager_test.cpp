#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "game/core/central_event_system.h"
#include "game/levels/level_manager.h"
#include "game/levels/level_preparator.h"
#include "game/save/save_enums.h"
#include "game/save/save_system.h"
#include "game/save/save_system_editor.h"

using namespace Base;
namespace fs = std::filesystem;

namespace {
// A scratch assets folder (the real main save asset, plus levels made per test) and a
// scratch data folder.
struct LevelFixture : ::testing::Test {
  fs::path root;
  std::unique_ptr<engine::World> world;
  B_LC_LevelManager* levels = nullptr;
  // The save registry, handed to SaveSystem as the game manager would hand in its own.
  std::unique_ptr<SaveSystemEditor> registry;

  void SetUp() override {
    root = fs::temp_directory_path() / ("beeline_levels_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "assets" / "SaveAssets");
    fs::create_directories(root / "assets" / "Levels" / "MainLevels");
    fs::create_directories(root / "assets" / "Levels" / "TutorialLevels");
    fs::copy_file(fs::path(BEELINE_SOURCE_DIR) / "assets" / "SaveAssets" / "MainSave.json",
                  root / "assets" / "SaveAssets" / "MainSave.json");
    engine::Resources::SetRoot(root / "assets");
    engine::Application::SetPersistentDataPath(root / "data");
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  }
  void TearDown() override {
    world.reset();
    SaveSystem::ReleaseRegistry(registry.get());
    registry.reset();
    engine::Resources::SetRoot({});
    engine::Application::SetPersistentDataPath({});
    engine::Log::SetSink(nullptr);
    fs::remove_all(root);
  }
  void Level(const std::string& folder, const std::string& name, int levelCount = 99) {
    std::ofstream(root / "assets" / "Levels" / folder / (name + ".json"))
        << R"({"name": ")" << name << R"(", "components": [{"type": "B_LC_LevelPreparator", "levelCount": )"
        << levelCount << "}]}";
  }
  void BuildRegistry() {
    SaveSystem::ReleaseRegistry(registry.get());
    registry = std::make_unique<SaveSystemEditor>();
    SaveSystem::UseRegistry(registry.get());
  }
  // Boots the three pieces the level manager needs, as the boot loader would.
  void Boot(std::map<Enum_MainSave, int> stored = {}) {
    world = std::make_unique<engine::World>();
    world->CreateObject("LevelHolder");
    levels = &world->CreateObject("LevelManager").AddComponent<B_LC_LevelManager>();
    (void)B_CES_CentralEventSystem::CentralEventSystemStrapping();
    BuildRegistry();
    for (auto& [entry, value] : stored) SaveSystem::SetData(Enum_Saves::MainSave, entry, value);
    (void)levels->ManagerStrapping();
  }
  int Stored(Enum_MainSave e) { return SaveSystem::GetDataInt(Enum_Saves::MainSave, e); }
  std::string Current() { return levels->CurrentLevel ? levels->CurrentLevel->name() : "(none)"; }
  void NextFrame() { world->Tick(1.0f / 60); }
};
}  // namespace

TEST_F(LevelFixture, ThePlayerLevelOutsideTheList_LoadsTheFirstLevel) {
  Level("TutorialLevels", "T1");
  Level("TutorialLevels", "T2");
  for (int stored : {2, 7, -1}) {  // -1 only comes from damaged storage
    Boot();
    levels->LoadInLevel(stored);
    EXPECT_EQ(Current(), "T1") << stored;
    EXPECT_EQ(levels->CurrentLevelIndex, 0);
  }
}

TEST_F(LevelFixture, Progression_TutorialInOrder_ThenMainInOrder_ThenRandomNeverTheLastOne) {
  Level("TutorialLevels", "T1");
  Level("TutorialLevels", "T2");
  Level("MainLevels", "M1");
  Level("MainLevels", "M2");
  Level("MainLevels", "M3");
  Boot();
  levels->LoadInLevel(0);
  std::vector<std::string> seen{Current()};
  for (int i = 0; i < 4; ++i) {
    levels->LoadInNextLevel();
    NextFrame();
    seen.push_back(Current());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"T1", "T2", "M1", "M2", "M3"}));
  EXPECT_EQ(Stored(Enum_MainSave::TutorialPlayed), 1);
  EXPECT_EQ(Stored(Enum_MainSave::GameFinished), 0);
  engine::Random::InitState(7);
  std::string last = Current();
  for (int i = 0; i < 20; ++i) {
    levels->LoadInNextLevel();
    NextFrame();
    EXPECT_NE(Current(), last);
    last = Current();
  }
  EXPECT_EQ(Stored(Enum_MainSave::GameFinished), 1);
  EXPECT_EQ(world->FindObjectsOfType<B_LC_LevelPreparator>().size(), 1u);  // old levels went
}

TEST_F(LevelFixture, RandomChoice_WithOneMainLevelRepeatsIt_WithTwoAlternates) {
  Level("MainLevels", "Only");
  Boot({{Enum_MainSave::TutorialPlayed, 1}, {Enum_MainSave::GameFinished, 1}});
  levels->LoadInLevel(0);
  for (int i = 0; i < 3; ++i) {
    levels->LoadInNextLevel();
    EXPECT_EQ(Current(), "Only");
  }
  Level("MainLevels", "Other");
  engine::Resources::ClearCache();
  Boot({{Enum_MainSave::TutorialPlayed, 1}, {Enum_MainSave::GameFinished, 1}});
  levels->LoadInLevel(0);
  std::vector<std::string> seen{Current()};
  for (int i = 0; i < 4; ++i) {
    levels->LoadInNextLevel();
    seen.push_back(Current());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Only", "Other", "Only", "Other", "Only"}));
}

TEST_F(LevelFixture, StoredProgress_TutorialStoresBothIndices_MainOnlyThePlayerLevel) {
  Level("TutorialLevels", "T1", 50);
  Level("TutorialLevels", "T2", 51);
  Level("MainLevels", "M1", 60);
  Level("MainLevels", "M2", 61);
  Boot({{Enum_MainSave::PreviewLevel, 5}});
  levels->LoadInLevel(1);
  // The preparator stored its levelCount during the load; the manager's index won.
  EXPECT_EQ(Stored(Enum_MainSave::PlayerLevel), 1);
  EXPECT_EQ(Stored(Enum_MainSave::PreviewLevel), 1);
  levels->LoadInNextLevel();  // past the tutorial: first main level
  EXPECT_EQ(Current(), "M1");
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PreviewLevel, 9);
  levels->LoadInNextLevel();
  EXPECT_EQ(Stored(Enum_MainSave::PlayerLevel), 1);
  EXPECT_EQ(Stored(Enum_MainSave::PreviewLevel), 9);
}

TEST_F(LevelFixture, EverySuccessfulLevel_StoresThePreviewLevelReadAtStrappingPlusOne) {
  Level("MainLevels", "M1");
  Boot({{Enum_MainSave::TutorialPlayed, 1}, {Enum_MainSave::PreviewLevel, 4}});
  for (int i = 0; i < 2; ++i) {
    B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::OnBeforeLevelDisablePositive);
    EXPECT_EQ(Stored(Enum_MainSave::PreviewLevel), 5);
  }
}

TEST_F(LevelFixture, Reload_PutsAFreshCopyOfTheSameTemplate_AndLeavesTheFlags) {
  Level("MainLevels", "M1");
  Level("MainLevels", "M2");
  Boot({{Enum_MainSave::TutorialPlayed, 1}});
  levels->LoadInLevel(1);
  engine::SceneObject* before = levels->CurrentLevel.get();
  engine::Ref<engine::SceneObject> old(before);
  levels->ReloadCurrentLevel();
  EXPECT_NE(levels->CurrentLevel.get(), before);
  EXPECT_EQ(Current(), "M2");
  NextFrame();
  EXPECT_FALSE(old);
  EXPECT_EQ(Stored(Enum_MainSave::TutorialPlayed), 1);
  EXPECT_EQ(Stored(Enum_MainSave::GameFinished), 0);
  EXPECT_EQ(Stored(Enum_MainSave::PlayerLevel), 1);
}

TEST_F(LevelFixture, LevelNamesSortAsText_TenBeforeTwo) {
  Level("MainLevels", "Level2");
  Level("MainLevels", "Level10");
  Level("MainLevels", "level3");
  Boot({{Enum_MainSave::TutorialPlayed, 1}});
  std::vector<std::string> names;
  for (auto& l : levels->MainLevels) names.push_back(B_LC_LevelManager::NameOf(l));
  EXPECT_EQ(names, (std::vector<std::string>{"Level10", "Level2", "level3"}));
}

TEST_F(LevelFixture, AStoredFlagOtherThanZeroOrOne_LeavesTheLevelInPlace) {
  Level("MainLevels", "M1");
  Level("MainLevels", "M2");
  Boot({{Enum_MainSave::TutorialPlayed, 1}});
  levels->LoadInLevel(0);
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::GameFinished, 2);
  levels->LoadInNextLevel();
  EXPECT_EQ(Current(), "M1");
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::TutorialPlayed, 7);
  levels->LoadInLevel(1);
  EXPECT_EQ(Current(), "M1");
}

TEST_F(LevelFixture, ALevelChange_DropsTheNewLevelsAwakeSubscriptions_WhenTheOldLevelGoes) {
  Level("MainLevels", "M1");
  Level("MainLevels", "M2");
  Boot({{Enum_MainSave::TutorialPlayed, 1}});
  levels->LoadInLevel(0);
  NextFrame();
  auto* loaded = B_CES_CentralEventSystem::OnAfterLevelLoaded;
  ASSERT_EQ(loaded->SubscribedFunctions().size(), 1u);  // M1's preparator
  levels->LoadInNextLevel();
  EXPECT_EQ(loaded->SubscribedFunctions().size(), 2u);  // M1's and M2's, until M1 goes
  NextFrame();  // M1 goes at the end of the frame and raises OnLevelDisable
  EXPECT_TRUE(loaded->SubscribedFunctions().empty());
}

TEST_F(LevelFixture, DeactivatingALevelObject_RaisesOnLevelDisable) {
  Level("MainLevels", "M1");
  Boot({{Enum_MainSave::TutorialPlayed, 1}});
  levels->LoadInLevel(0);
  int raised = 0;
  struct Counter {
    int* n;
    void Hit() { ++*n; }
  } counter{&raised};
  B_CES_CentralEventSystem::OnLevelDisable->AddFunction(EventFunction::Bind<&Counter::Hit>(counter), true);
  levels->CurrentLevel->SetActive(false);
  EXPECT_EQ(raised, 1);
}

TEST_F(LevelFixture, WithoutALevelHolder_StrappingFails) {
  Level("MainLevels", "M1");
  world = std::make_unique<engine::World>();
  levels = &world->CreateObject("LevelManager").AddComponent<B_LC_LevelManager>();
  (void)B_CES_CentralEventSystem::CentralEventSystemStrapping();
  BuildRegistry();
  EXPECT_THROW((void)levels->ManagerStrapping(), std::runtime_error);
}
