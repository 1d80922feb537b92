/*
 * Checks how the level manager picks, loads, stores and reports levels, by running it on JSON that
 * the tests write into a scratch assets folder. Files come first, then a boot builds a fresh
 * world, the event system, the save registry and the manager; after that a test loads levels and
 * raises the win event by hand. Results are read back from the current level, the main save
 * entries and the lines that reach the log sink. The assets root, data path, log sink and save
 * registry are shared by the whole process, so the fixture sets them before a test and clears them
 * after it. A replaced level leaves at the end of a frame, which is why tests tick the world
 * before looking at what remains. The index and name order rules are checked directly, without a
 * world.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "engine/core/field_codec.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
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
  // Holds both scratch folders, "assets" and "data", so removing this one path cleans up
  // everything a test wrote.
  fs::path root;
  std::unique_ptr<engine::World> world;
  // Owned by the world as a component: it dangles once the world is reset, until the next boot
  // assigns it again.
  B_LC_LevelManager* levels = nullptr;
  // The save registry, handed to SaveSystem as the game manager would hand in its own.
  std::unique_ptr<SaveSystemEditor> registry;

  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    root = fs::temp_directory_path() / ("beeline_levels_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a folder of the same name; its level files would
    // otherwise join this test's lists.
    fs::remove_all(root);
    fs::create_directories(root / "assets" / "SaveAssets");
    fs::create_directories(root / "assets" / "Levels" / "MainLevels");
    fs::create_directories(root / "assets" / "Levels" / "TutorialLevels");
    fs::copy_file(fs::path(BEELINE_SOURCE_DIR) / "assets" / "SaveAssets" / "MainSave.json",
                  root / "assets" / "SaveAssets" / "MainSave.json");
    engine::Resources::SetRoot(root / "assets");
    engine::Application::SetPersistentDataPath(root / "data");
    // Swallows the log by default. A test that reads messages puts its own sink in place after
    // this.
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  }
  void TearDown() override {
    // The world goes first, while the registry, the paths and the sink still stand: the manager
    // can still log as it is destroyed. A sink that captures a test's local vector is still set at
    // this point.
    world.reset();
    // SaveSystem was handed a raw pointer, so it has to let go of the registry before the registry
    // is deleted.
    SaveSystem::ReleaseRegistry(registry.get());
    registry.reset();
    engine::Resources::SetRoot({});
    engine::Application::SetPersistentDataPath({});
    engine::Log::SetSink(nullptr);
    fs::remove_all(root);
  }
  // Writes the smallest level used here: one root object with a preparator, no follower and no
  // track. The default count of 99 lies outside the lists the tests build, so a stored player
  // level of 99 would show that the preparator's value had won over the manager's index.
  void Level(const std::string& folder, const std::string& name, int levelCount = 99) {
    std::ofstream(root / "assets" / "Levels" / folder / (name + ".json"))
        << R"({"name": ")" << name << R"(", "components": [{"type": "B_LC_LevelPreparator", "levelCount": )"
        << levelCount << "}]}";
  }
  void BuildRegistry() {
    // A second boot in the same test replaces the registry, and the assignment below deletes the
    // old one; SaveSystem must have released it by then. On the first boot the pointer is null.
    SaveSystem::ReleaseRegistry(registry.get());
    registry = std::make_unique<SaveSystemEditor>();
    SaveSystem::UseRegistry(registry.get());
  }
  // Boots the three pieces the level manager needs, as the boot loader would.
  void Boot(std::map<Enum_MainSave, int> stored = {}) {
    // Booting again within a test stands for restarting the app: the previous world, with its
    // manager and level, is destroyed by this assignment, before the new manager is made.
    world = std::make_unique<engine::World>();
    // The manager needs an object of this name to put levels under; strapping throws without it.
    world->CreateObject("LevelHolder");
    levels = &world->CreateObject("LevelManager").AddComponent<B_LC_LevelManager>();
    (void)B_CES_CentralEventSystem::CentralEventSystemStrapping();
    BuildRegistry();
    // The values go in before the manager is strapped, because strapping reads the preview level
    // and brings stored levels into their range. Set afterwards, they would miss both.
    for (auto& [entry, value] : stored) SaveSystem::SetData(Enum_Saves::MainSave, entry, value);
    (void)levels->ManagerStrapping();
  }
  int Stored(Enum_MainSave e) { return SaveSystem::GetDataInt(Enum_Saves::MainSave, e); }
  // The placeholder lets a comparison fail with a readable name when no level is in place, instead
  // of following a null reference.
  std::string Current() { return levels->CurrentLevel ? levels->CurrentLevel->name() : "(none)"; }
  // Objects marked for destruction leave at the end of the tick, so this is also what completes a
  // level change.
  void NextFrame() { world->Tick(1.0f / 60); }
};
}  // namespace

TEST_F(LevelFixture, ThePlayerLevelOutsideTheList_LoadsTheFirstLevel) {
  Level("TutorialLevels", "T1");
  Level("TutorialLevels", "T2");
  // With two tutorials the valid indices are 0 and 1, so 2 is the first one past the end and 7 is
  // well past it.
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
  // The tutorial flag is unset, so index 0 means the first tutorial and not the first main level.
  levels->LoadInLevel(0);
  std::vector<std::string> seen{Current()};
  // Four steps from T1 reach M3, the last of the five levels.
  for (int i = 0; i < 4; ++i) {
    levels->LoadInNextLevel();
    NextFrame();
    seen.push_back(Current());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"T1", "T2", "M1", "M2", "M3"}));
  EXPECT_EQ(Stored(Enum_MainSave::TutorialPlayed), 1);
  // Standing on the last main level does not finish the game; the flag is set by moving on from
  // it, which the first step of the next loop does.
  EXPECT_EQ(Stored(Enum_MainSave::GameFinished), 0);
  // A fixed seed makes the twenty random picks the same in every run.
  engine::Random::InitState(7);
  std::string last = Current();
  for (int i = 0; i < 20; ++i) {
    levels->LoadInNextLevel();
    NextFrame();
    // Compared with the level just left, not with the whole history: earlier levels may come back,
    // but not twice in a row.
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
  // The choice leaves out the current level, which would leave nothing to choose from a list of
  // one, so that level is repeated.
  for (int i = 0; i < 3; ++i) {
    levels->LoadInNextLevel();
    EXPECT_EQ(Current(), "Only");
  }
  Level("MainLevels", "Other");
  // The assets were already read once by the first boot; clearing the cache makes the second boot
  // see the file just added.
  engine::Resources::ClearCache();
  Boot({{Enum_MainSave::TutorialPlayed, 1}, {Enum_MainSave::GameFinished, 1}});
  levels->LoadInLevel(0);
  std::vector<std::string> seen{Current()};
  for (int i = 0; i < 4; ++i) {
    levels->LoadInNextLevel();
    seen.push_back(Current());
  }
  // No seed is needed: with two levels, leaving out the current one leaves a single choice. "Only"
  // sorts before "Other", so it is index 0 and comes first.
  EXPECT_EQ(seen, (std::vector<std::string>{"Only", "Other", "Only", "Other", "Only"}));
}

TEST_F(LevelFixture, StoredProgress_TutorialStoresBothIndices_MainOnlyThePlayerLevel) {
  Level("TutorialLevels", "T1", 50);
  Level("TutorialLevels", "T2", 51);
  Level("MainLevels", "M1", 60);
  Level("MainLevels", "M2", 61);
  // The tutorial raises the preview level to the level's index, and never lowers it.
  for (auto [preview, kept] : {std::pair{0, 1}, std::pair{5, 5}}) {
    // Loading tutorial 1 keeps the larger of the two numbers: a stored 0 rises to 1, a stored 5
    // stays 5.
    Boot({{Enum_MainSave::PreviewLevel, preview}});
    levels->LoadInLevel(1);
    // The preparator stored its levelCount during the load; the manager's index won.
    EXPECT_EQ(Stored(Enum_MainSave::PlayerLevel), 1);
    EXPECT_EQ(Stored(Enum_MainSave::PreviewLevel), kept) << "stored " << preview;
  }
  levels->LoadInNextLevel();  // past the tutorial: first main level
  EXPECT_EQ(Current(), "M1");
  // 9 is a value that no index here could produce, so finding it unchanged after M2 loads shows
  // that a main level leaves the preview level alone.
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PreviewLevel, 9);
  levels->LoadInNextLevel();
  // M2 is index 1 of the main list. The index counts within its own list and does not include the
  // tutorials before it.
  EXPECT_EQ(Stored(Enum_MainSave::PlayerLevel), 1);
  EXPECT_EQ(Stored(Enum_MainSave::PreviewLevel), 9);
}

// A won level counts at once: the end of the track stores the level "next level" will
// load (and the flags it brings), the level on screen stays, and "next level" then loads
// exactly that level.
TEST_F(LevelFixture, AWin_StoresTheLevelNextLevelLoads_BeforeItIsPressed) {
  Level("TutorialLevels", "T1");
  Level("TutorialLevels", "T2");
  Level("MainLevels", "M1");
  Level("MainLevels", "M2");
  // One row for each way a win can move on. The stored map is what the save holds at boot, and the
  // two flags are the values expected after the win and again after the next load.
  struct Case {
    const char* what;
    std::map<Enum_MainSave, int> stored;
    int playing;  // the index loaded
    std::string next;  // "" when it is random
    int tutorialPlayed, gameFinished;
  };
  const Case cases[] = {
      {"first tutorial", {}, 0, "T2", 0, 0},
      {"last tutorial", {}, 1, "M1", 1, 0},
      {"a main level", {{Enum_MainSave::TutorialPlayed, 1}}, 0, "M2", 1, 0},
      {"the last main level", {{Enum_MainSave::TutorialPlayed, 1}}, 1, "", 1, 1},
      {"all played", {{Enum_MainSave::TutorialPlayed, 1}, {Enum_MainSave::GameFinished, 1}}, 0, "", 1, 1},
  };
  for (const Case& c : cases) {
    Boot(c.stored);
    levels->LoadInLevel(c.playing);
    const std::string playing = Current();
    const int index = levels->CurrentLevelIndex;
    // The event stands for reaching the end of the track. The manager must write the stored
    // entries here, while the level on screen and its index stay as they were.
    B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::OnBeforeLevelDisablePositive);
    EXPECT_EQ(Current(), playing) << c.what;
    EXPECT_EQ(levels->CurrentLevelIndex, index) << c.what;
    EXPECT_EQ(Stored(Enum_MainSave::TutorialPlayed), c.tutorialPlayed) << c.what;
    EXPECT_EQ(Stored(Enum_MainSave::GameFinished), c.gameFinished) << c.what;
    // Taken before the next level is loaded, so that the load can be compared with what the win
    // promised. For a random row this is the only way to know which level was drawn.
    const int storedLevel = Stored(Enum_MainSave::PlayerLevel);

    levels->LoadInNextLevel();
    NextFrame();
    // The random rows have no fixed name to expect. The check below still holds for them, since a
    // random pick leaves out the level just played.
    if (!c.next.empty()) EXPECT_EQ(Current(), c.next) << c.what;
    EXPECT_NE(Current(), playing) << c.what;
    // A second draw at this point could differ from the stored one; equality shows that the level
    // chosen at the win is the one used.
    EXPECT_EQ(levels->CurrentLevelIndex, storedLevel) << c.what << ": the stored level is the one loaded";
    EXPECT_EQ(Stored(Enum_MainSave::PlayerLevel), storedLevel) << c.what;
    EXPECT_EQ(Stored(Enum_MainSave::TutorialPlayed), c.tutorialPlayed) << c.what;
    EXPECT_EQ(Stored(Enum_MainSave::GameFinished), c.gameFinished) << c.what;
  }
}

TEST_F(LevelFixture, AWinSavedAndTheAppStartedAgain_LoadsTheLevelAfterIt) {
  Level("TutorialLevels", "T1");
  Level("TutorialLevels", "T2");
  Level("MainLevels", "M1");
  Boot();
  levels->LoadInLevel(0);
  // Two rounds: the win on T1 leads to T2, and the win on T2 leads to M1. In the second round the
  // stored index is 0 again, so it names M1 only together with the saved tutorial flag.
  for (const char* expected : {"T2", "M1"}) {
    B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::OnBeforeLevelDisablePositive);
    ASSERT_TRUE(registry->SaveAllData());  // the results panel's save; then the app is closed
    // The new registry has to get the win back from the scratch data folder, since the old one is
    // deleted here.
    Boot();
    levels->LoadInLevel(Stored(Enum_MainSave::PlayerLevel));
    EXPECT_EQ(Current(), expected);
  }
}

// The won level played again (the retry button) keeps the win: what the next start and
// "next level" load stays past it.
TEST_F(LevelFixture, AWonLevelReloaded_KeepsTheWin) {
  Level("TutorialLevels", "T1");
  Level("TutorialLevels", "T2");
  Level("MainLevels", "M1");
  Boot();
  // Index 1 is T2, the last tutorial. Winning it sets the tutorial flag and stores 0, the index of
  // M1 in the main list.
  levels->LoadInLevel(1);
  B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::OnBeforeLevelDisablePositive);
  levels->ReloadCurrentLevel();
  NextFrame();
  EXPECT_EQ(Current(), "T2");
  // Now the level on screen and the stored level differ on purpose: T2 at index 1 is played while
  // index 0 of the main list is stored. A reload that stored its own index, as a normal load does,
  // would lose the win.
  EXPECT_EQ(levels->CurrentLevelIndex, 1);
  EXPECT_EQ(Stored(Enum_MainSave::TutorialPlayed), 1);
  EXPECT_EQ(Stored(Enum_MainSave::PlayerLevel), 0);
  levels->LoadInNextLevel();
  EXPECT_EQ(Current(), "M1");
  EXPECT_EQ(levels->CurrentLevelIndex, 0);
}

// Only a tampered save holds a level outside 0..kMaxStoredLevel: it is brought into the
// range and said once, and counting on from it stays in the range. What the game writes
// itself is left as it is.
TEST_F(LevelFixture, StoredLevelsOutsideTheRange_AreBroughtIntoIt_AndSaidOnce) {
  Level("TutorialLevels", "T1");
  Level("MainLevels", "M1");
  std::vector<std::string> said;
  // Keeps just the range messages, so other log lines do not disturb the counts below.
  engine::Log::SetSink([&](engine::LogLevel, std::string_view m) {
    if (m.find("outside") != std::string_view::npos) said.emplace_back(m);
  });
  constexpr int kMax = B_LC_LevelManager::kMaxStoredLevel;
  // What the save holds, what the manager makes of it at boot, and the preview level after a win.
  // For example -3 becomes 0 and then 1, while the largest int becomes kMax and stays there
  // instead of overflowing.
  struct Case {
    int stored, kept, afterAWin;
  };
  // kMax itself is inside the range and is kept without a message. The smallest int is written as
  // a subtraction because 2147483648 does not fit an int literal.
  for (Case c : {Case{2147483647, kMax, kMax}, Case{kMax, kMax, kMax}, Case{-2147483647 - 1, 0, 1}, Case{-3, 0, 1},
                 Case{37, 37, 38}}) {
    said.clear();
    // The same value goes into both entries, and each is corrected and reported on its own, hence
    // two messages for a value out of range.
    Boot({{Enum_MainSave::TutorialPlayed, 1}, {Enum_MainSave::PreviewLevel, c.stored}, {Enum_MainSave::PlayerLevel, c.stored}});
    EXPECT_EQ(levels->PreviewLevelIndex, c.kept) << c.stored;
    EXPECT_EQ(Stored(Enum_MainSave::PreviewLevel), c.kept) << c.stored;
    EXPECT_EQ(Stored(Enum_MainSave::PlayerLevel), c.kept) << c.stored;
    EXPECT_EQ(said.size(), c.kept == c.stored ? 0u : 2u) << c.stored;  // one line for each of the two
    for (auto& line : said) EXPECT_NE(line.find(std::to_string(c.stored)), std::string::npos) << line;
    levels->LoadInLevel(Stored(Enum_MainSave::PlayerLevel));
    // The list has one level, so a corrected value such as kMax is still past its end and plays
    // the first level.
    EXPECT_EQ(Current(), "M1");
    // Winning twice gives the same number both times: the count starts from the value read at
    // boot, so 37 gives 38 and not 39.
    for (int win = 0; win < 2; ++win) {
      B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::OnBeforeLevelDisablePositive);
      EXPECT_EQ(Stored(Enum_MainSave::PreviewLevel), c.afterAWin) << c.stored;
    }
    // The count is unchanged after the load and both wins, so the correction is reported at boot
    // and not again.
    EXPECT_EQ(said.size(), c.kept == c.stored ? 0u : 2u) << c.stored;
  }
}

TEST_F(LevelFixture, EverySuccessfulLevel_StoresThePreviewLevelReadAtStrappingPlusOne) {
  Level("MainLevels", "M1");
  Boot({{Enum_MainSave::TutorialPlayed, 1}, {Enum_MainSave::PreviewLevel, 4}});
  // 4 was read at strapping, so the first win stores 5 and the second stores 5 again; the stored
  // entry is not read back and raised to 6.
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
  // The reference turns false once its object is destroyed, which the raw pointer cannot show. The
  // raw pointer serves for comparing addresses and is not followed after the reload.
  engine::Ref<engine::SceneObject> old(before);
  levels->ReloadCurrentLevel();
  // Checked before the frame ends: the old level still occupies its address, so the new copy
  // cannot have been given the same one by chance.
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
  // The digits compare as characters: "1" comes before "2", so Level10 is index 0. Level indices,
  // and with them the order of play, follow this list.
  EXPECT_EQ(names, (std::vector<std::string>{"Level10", "Level2", "level3"}));
}

TEST_F(LevelFixture, AStoredFlagOtherThanZeroOrOne_LeavesTheLevelInPlace) {
  Level("MainLevels", "M1");
  Level("MainLevels", "M2");
  Boot({{Enum_MainSave::TutorialPlayed, 1}});
  levels->LoadInLevel(0);
  // 2 means neither "in order" nor "random", so the next level is not chosen and M1 stays.
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::GameFinished, 2);
  levels->LoadInNextLevel();
  EXPECT_EQ(Current(), "M1");
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::TutorialPlayed, 7);
  // The tutorial flag picks the list to load from. With 7 neither list is picked, so even a valid
  // index changes nothing.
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
  // Empty rather than one: the old level's disable event clears the whole list, including what M2
  // subscribed as it woke. A subscription that must outlast the change cannot be made that early.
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
  // Switching the object off is enough to raise the event, without destroying the level.
  levels->CurrentLevel->SetActive(false);
  EXPECT_EQ(raised, 1);
}

TEST_F(LevelFixture, WithoutALevelHolder_StrappingFails) {
  Level("MainLevels", "M1");
  // The boot steps are written out because Boot always makes the holder that this test leaves out.
  world = std::make_unique<engine::World>();
  levels = &world->CreateObject("LevelManager").AddComponent<B_LC_LevelManager>();
  (void)B_CES_CentralEventSystem::CentralEventSystemStrapping();
  BuildRegistry();
  EXPECT_THROW((void)levels->ManagerStrapping(), std::runtime_error);
}

namespace {
// Refers to a level's preparator: pointed at an object without one, the level cannot be built.
struct NeedsPreparator : engine::Component {
  engine::Ref<B_LC_LevelPreparator> preparator;
  static void Fields(engine::FieldList<NeedsPreparator>& f) { f.Add("preparator", &NeedsPreparator::preparator); }
};
}  // namespace
// The quoted name is the one used in level files and in error messages; it differs from the
// struct's name.
BEELINE_COMPONENT(NeedsPreparator, "TestNeedsPreparator");

// The same broken level is met in two ways: asked for by index it throws to the caller, met
// through "next level" it is reported and passed over.
TEST_F(LevelFixture, ALevelThatCannotBeBuilt_IsReportedEvenWithTheLogOff_AndTheNextLevelIsPlayed) {
  Level("MainLevels", "M1");
  Level("MainLevels", "M3");
  // Parses, but cannot be built: the reference names an object without a preparator.
  std::ofstream(root / "assets" / "Levels" / "MainLevels" / "M2.json")
      << R"({"name": "M2", "children": [{"name": "Plain", "id": "plain"},
            {"name": "Pickup", "components": [{"type": "TestNeedsPreparator", "preparator": "#plain"}]}]})";
  std::vector<std::string> said;
  engine::Log::SetSink([&said](engine::LogLevel, std::string_view text) { said.emplace_back(text); });
  Boot({{Enum_MainSave::TutorialPlayed, 1}});
  engine::Log::SetEnabled(false);  // as after the boot

  // At boot the broken level ends the boot: the program stops with its message.
  EXPECT_THROW(levels->LoadInLevel(1), engine::DataError);
  levels->LoadInLevel(0);
  EXPECT_EQ(Current(), "M1");
  // Drops what the boot and the thrown attempt logged, so the single line expected below belongs
  // to the next-level step.
  said.clear();
  levels->LoadInNextLevel();
  NextFrame();
  EXPECT_EQ(Current(), "M3") << "the game goes on with the next level that builds";
  // The skipped level keeps its place in the list: M3 is index 2, not 1, and that is also what
  // gets stored.
  EXPECT_EQ(levels->CurrentLevelIndex, 2);
  EXPECT_EQ(Stored(Enum_MainSave::PlayerLevel), 2);
  ASSERT_EQ(said.size(), 1u);
  // A result of 0 means that the message starts with this text.
  EXPECT_EQ(said[0].rfind("broken game data: ", 0), 0u) << said[0];
  // The path begins at LevelHolder because the failure came while the level was being built under
  // its holder; the file name and the field lead to the entry to correct.
  EXPECT_NE(said[0].find("M2.json: LevelHolder/M2/Pickup: field \"TestNeedsPreparator.preparator\""), std::string::npos) << said[0];
  EXPECT_EQ(world->FindObjectsOfType<B_LC_LevelPreparator>().size(), 1u);
  // The switch is not part of the world, so resetting the world would not turn it back on for
  // later tests.
  engine::Log::SetEnabled(true);
}

namespace {
// A level whose data does not read: its preparator's count is a word.
void BrokenLevel(const fs::path& root, const std::string& name) {
  // Valid JSON whose field has the wrong type, so the failure comes from reading the level's
  // fields and not from parsing the file.
  std::ofstream(root / "assets" / "Levels" / "MainLevels" / (name + ".json"))
      << R"({"name": ")" << name << R"(", "components": [{"type": "B_LC_LevelPreparator", "levelCount": "many"}]})";
}
// An exception held by pointer has to be thrown again to reach its message. The pointer must not
// be null, so callers check it first. Another type of exception gives a text that matches no
// expected message, and the test fails.
std::string WhatOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const engine::DataError& e) {
    return e.what();
  } catch (...) {
    return "(not a DataError)";
  }
}
}  // namespace

TEST_F(LevelFixture, TheListsAtBoot_ReadNoLevel_AndTheCheckOfEveryLevelNamesTheBrokenOne) {
  Level("TutorialLevels", "T1");
  Level("MainLevels", "M1");
  BrokenLevel(root, "M2");
  Level("MainLevels", "M3");
  Boot();  // would throw here if the lists read their levels
  std::vector<std::string> names;
  for (auto& l : levels->MainLevels) names.push_back(B_LC_LevelManager::NameOf(l));
  // The broken level is listed like the others: the names come without reading the levels' data.
  EXPECT_EQ(names, (std::vector<std::string>{"M1", "M2", "M3"}));
  levels->LoadInLevel(0);
  EXPECT_EQ(Current(), "T1");

  levels->CheckEveryLevel();
  // The check does not throw by itself. It keeps what it found until it is taken, and taking it
  // empties the slot, so a second call gives null.
  const std::exception_ptr failure = levels->TakeCheckFailure(true);
  ASSERT_TRUE(failure) << "the broken main level was not found";
  const std::string what = WhatOf(failure);
  EXPECT_NE(what.find("M2.json: M2: B_LC_LevelPreparator: field \"levelCount\": "), std::string::npos) << what;
  EXPECT_FALSE(levels->TakeCheckFailure(true)) << "a failure is given once";

  // With the broken level gone the check finds nothing.
  fs::remove(root / "assets" / "Levels" / "MainLevels" / "M2.json");
  // Without this the next boot could still be served the removed file from the cache.
  engine::Resources::ClearCache();
  Boot();
  levels->CheckEveryLevel();
  EXPECT_FALSE(levels->TakeCheckFailure(true));
}

TEST_F(LevelFixture, ABrokenLevelTheCheckFoundAndNobodyAskedFor_IsSaidWhenTheManagerGoes) {
  Level("MainLevels", "M1");
  BrokenLevel(root, "M2");
  std::vector<std::string> said;
  engine::Log::SetSink([&said](engine::LogLevel, std::string_view text) { said.emplace_back(text); });
  Boot({{Enum_MainSave::TutorialPlayed, 1}});
  engine::Log::SetEnabled(false);
  levels->CheckEveryLevel();
  // The failure was not taken, so destroying the manager is the last chance to report it. It must
  // get through although the log is switched off.
  world.reset();
  engine::Log::SetEnabled(true);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("broken game data: ", 0), 0u) << said[0];
  EXPECT_NE(said[0].find("M2.json"), std::string::npos) << said[0];
}

TEST_F(LevelFixture, ALevelThatDoesNotRead_IsReportedWhenItsTurnComes_AndTheNextLevelIsPlayed) {
  Level("MainLevels", "M1");
  BrokenLevel(root, "M2");
  Level("MainLevels", "M3");
  std::vector<std::string> said;
  engine::Log::SetSink([&said](engine::LogLevel, std::string_view text) { said.emplace_back(text); });
  Boot({{Enum_MainSave::TutorialPlayed, 1}});
  engine::Log::SetEnabled(false);
  // Unlike a level that fails while being built, this one fails as its data is read; the outcome
  // for the player is the same in both cases.
  EXPECT_THROW(levels->LoadInLevel(1), engine::DataError) << "at boot it ends the boot";
  levels->LoadInLevel(0);
  said.clear();
  levels->LoadInNextLevel();
  NextFrame();
  EXPECT_EQ(Current(), "M3");
  EXPECT_EQ(Stored(Enum_MainSave::PlayerLevel), 2);
  ASSERT_EQ(said.size(), 1u);
  // No LevelHolder at the front of the path: the error was found in the data, before any object
  // was made under the holder.
  EXPECT_NE(said[0].find("M2.json: M2: B_LC_LevelPreparator: field \"levelCount\""), std::string::npos) << said[0];
  engine::Log::SetEnabled(true);
}

TEST(LevelIndexRule, AStoredLevelOutsideTheListPlaysTheFirst_TheNextIsOneOnWhileThereIsOne) {
  struct Stored {
    int stored, count, expected;
  };
  // For a list of three, 0 to 2 are kept; 3, 7 and -1 become 0. A list of one always gives 0.
  for (const Stored& c : {Stored{0, 3, 0}, Stored{1, 3, 1}, Stored{2, 3, 2}, Stored{3, 3, 0}, Stored{7, 3, 0},
                          Stored{-1, 3, 0}, Stored{0, 1, 0}, Stored{1, 1, 0}})
    EXPECT_EQ(B_LC_LevelManager::StoredLevelIndex(c.stored, c.count), c.expected) << c.stored << " of " << c.count;
  struct Next {
    int current, count;
    std::optional<int> expected;
  };
  // An empty result marks the end of the list, as for 2 of 3. An index of -1 moves on to 0, and
  // one already past the end, such as 5 of 3, has no next.
  for (const Next& c : {Next{0, 3, 1}, Next{1, 3, 2}, Next{2, 3, std::nullopt}, Next{0, 1, std::nullopt},
                        Next{-1, 3, 0}, Next{5, 3, std::nullopt}})
    EXPECT_EQ(B_LC_LevelManager::NextLevelIndex(c.current, c.count), c.expected) << c.current << " of " << c.count;
}

// Letters compare without regard to case first, so "abc" comes before "ABD" and "level1" before
// "Level10". Case decides only between names that are otherwise equal, and then lower case comes
// first.
TEST(LevelNameOrder, ANameSortsBeforeTheLongerNamesItPrefixes_AsText) {
  struct Case {
    const char* a;
    const char* b;
  };
  // Each pair in order: a before b, never b before a.
  for (const Case& c : {Case{"Level1", "Level10"}, Case{"Level", "Level1"}, Case{"Level1", "Level2"},
                        Case{"Level10", "Level2"}, Case{"level1", "Level10"}, Case{"Level1", "level10"},
                        Case{"", "A"}, Case{"abc", "ABD"}, Case{"level", "Level"}}) {
    // Both directions are checked, because a sort needs an order in which two names are never each
    // before the other.
    EXPECT_TRUE(B_LC_LevelManager::NameLess(c.a, c.b)) << c.a << " < " << c.b;
    EXPECT_FALSE(B_LC_LevelManager::NameLess(c.b, c.a)) << c.b << " < " << c.a;
  }
  // A name is not before itself, which a sort also requires.
  EXPECT_FALSE(B_LC_LevelManager::NameLess("Level1", "Level1"));
}

namespace {
// A level flown along a track: the follower on "Bee" follows the spline on "Track".
void TrackLevel(const fs::path& root, const std::string& folder, const std::string& name, const std::string& points,
                bool followerHasTrack = true) {
  // The points are pasted in as raw JSON, so a test can give any list, including an empty one.
  // Without its track the follower has no "spline" field at all, which is different from a
  // reference that cannot be resolved.
  std::ofstream(root / "assets" / "Levels" / folder / (name + ".json"))
      << R"({"name": ")" << name << R"(", "components": [{"type": "B_LC_LevelPreparator", "levelCount": 0}], "children": [
            {"name": "Track", "id": "track", "components": [{"type": "SplineComputer", "points": )" << points << R"(}]},
            {"name": "Bee", "components": [{"type": "SplineFollower")" << (followerHasTrack ? R"(, "spline": "#track")" : "")
      << "}]}]}";
}
}  // namespace

// A level without a track would end as it starts and count as a win: it is broken data,
// found from its data when it can be (the check of every level at boot finds it), and
// otherwise when it is built, before anything of it wakes.
TEST_F(LevelFixture, ALevelWithoutATrack_IsBrokenData_NamingFileObjectAndField) {
  // The last member tells when the fault can be seen. Too few points show in the data, while two
  // points in the same place or a follower without a track show only once the level is built. The
  // expected paths differ accordingly: "T/Track" from the data, "LevelHolder/T/Track" from the
  // build.
  struct Case {
    std::string points;
    bool followerHasTrack;
    std::string message;
    bool foundFromData;
  };
  const Case cases[] = {
      {"[]", true, "T.json: T/Track: SplineComputer: field \"points\": a track needs two points or more, it has 0", true},
      {"[[0, 0, 0]]", true, "T.json: T/Track: SplineComputer: field \"points\": a track needs two points or more, it has 1", true},
      {"[[0, 0, 5], [0, 0, 5]]", true, "T.json: LevelHolder/T/Track: SplineComputer: field \"points\": the track has no length", false},
      {"[[0, 0, 0], [0, 0, 10]]", false, "T.json: LevelHolder/T/Bee: field \"SplineFollower.spline\": no track to follow", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    TrackLevel(root, "TutorialLevels", "T", c.points, c.followerHasTrack);
    // Each case rewrites the same T.json, so the copy cached from the case before has to go.
    engine::Resources::ClearCache();
    Boot();
    levels->CheckEveryLevel();
    const std::exception_ptr found = levels->TakeCheckFailure(true);
    // For the last two cases the check must find nothing, which leaves the refusal to the load
    // below.
    EXPECT_EQ(static_cast<bool>(found), c.foundFromData);
    if (found) EXPECT_NE(WhatOf(found).find(c.message), std::string::npos) << WhatOf(found);
    try {
      levels->LoadInLevel(0);
      ADD_FAILURE() << "the level was put in place";
    } catch (const engine::DataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(Current(), "(none)");
    // The preparator sits on the level's root, so one still in the world would mean that a
    // half-built level was left behind.
    EXPECT_TRUE(world->FindObjectsOfType<B_LC_LevelPreparator>().empty()) << "nothing of the refused level stays";
  }
  // Two points apart make a track.
  TrackLevel(root, "TutorialLevels", "T", "[[0, 0, 0], [0, 0, 10]]");
  engine::Resources::ClearCache();
  Boot();
  levels->CheckEveryLevel();
  EXPECT_FALSE(levels->TakeCheckFailure(true));
  levels->LoadInLevel(0);
  EXPECT_EQ(Current(), "T");
}

// A track inside a prefab counts the points the level sets on it over the prefab's own.
TEST_F(LevelFixture, ATrackFromAPrefab_CountsThePointsTheLevelSetsOnIt) {
  fs::create_directories(root / "assets" / "Prefabs");
  std::ofstream(root / "assets" / "Prefabs" / "Course.json")
      << R"({"name": "Course", "children": [{"name": "Track", "components": [{"type": "SplineComputer"}]}]})";
  std::ofstream(root / "assets" / "Prefabs" / "Straight.json")
      << R"({"name": "Straight", "components": [{"type": "SplineComputer", "points": [[0, 0, 0], [0, 0, 10]]}]})";
  // These levels carry just the track, without preparator or follower, so acceptance depends on
  // the points alone.
  auto level = [&](const std::string& name, const std::string& children) {
    std::ofstream(root / "assets" / "Levels" / "MainLevels" / (name + ".json"))
        << R"({"name": ")" << name << R"(", "children": [)" << children << "]}";
  };
  // The override key is the path of the object inside the prefab. The prefab's track has no points
  // of its own, so the two given here are the ones counted.
  level("M1", R"({"prefab": "Prefabs/Course", "overrides": {"Track": {"SplineComputer": {"points": [[0, 0, 0], [0, 0, 9]]}}}})");
  level("M2", R"({"prefab": "Prefabs/Straight", "name": "Renamed"})");
  level("M3", R"({"prefab": "Prefabs/Course"})");
  // The empty key addresses the prefab's root. The override replaces the prefab's two points
  // instead of adding to them, which leaves one and makes the level broken.
  level("M4", R"({"prefab": "Prefabs/Straight", "name": "Cut", "overrides": {"": {"SplineComputer": {"points": [[0, 0, 0]]}}}})");
  // An empty message means that the level must load. The paths use the name given to the instance,
  // as in "M4/Cut", not the prefab's own name.
  const std::pair<std::string, std::string> expected[] = {
      {"M1", ""},
      {"M2", ""},
      {"M3", "M3.json: M3/Course/Track: SplineComputer: field \"points\": a track needs two points or more, it has 0"},
      {"M4", "M4.json: M4/Cut: SplineComputer: field \"points\": a track needs two points or more, it has 1"},
  };
  Boot({{Enum_MainSave::TutorialPlayed, 1}});
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].first);
    try {
      levels->LoadInLevel(i);
      EXPECT_EQ(expected[i].second, "") << "accepted";
      EXPECT_EQ(Current(), expected[i].first);
    } catch (const engine::DataError& e) {
      // Needed next to the search below: an empty text is found in any string, so a level that
      // should load but threw would pass the search alone.
      EXPECT_NE(expected[i].second, "") << e.what();
      EXPECT_NE(std::string(e.what()).find(expected[i].second), std::string::npos) << e.what();
    }
  }
}

// Met later, when its turn comes, a level without a track is said and the next level is
// played: it is never put in place, so it is never flown nor won.
TEST_F(LevelFixture, ALevelWithoutATrackMetLater_IsSaid_AndTheNextLevelIsPlayed) {
  TrackLevel(root, "MainLevels", "M1", "[[0, 0, 0], [0, 0, 10]]");
  // Two points in one place read without complaint, so this level is refused while it is being
  // built.
  TrackLevel(root, "MainLevels", "M2", "[[0, 0, 5], [0, 0, 5]]");
  TrackLevel(root, "MainLevels", "M3", "[[0, 0, 0], [0, 0, 10]]");
  std::vector<std::string> said;
  engine::Log::SetSink([&said](engine::LogLevel, std::string_view text) { said.emplace_back(text); });
  Boot({{Enum_MainSave::TutorialPlayed, 1}});
  engine::Log::SetEnabled(false);
  levels->LoadInLevel(0);
  said.clear();
  levels->LoadInNextLevel();
  NextFrame();
  EXPECT_EQ(Current(), "M3");
  EXPECT_EQ(Stored(Enum_MainSave::PlayerLevel), 2);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("broken game data: ", 0), 0u) << said[0];
  EXPECT_NE(said[0].find("M2.json: LevelHolder/M2/Track: SplineComputer: field \"points\": the track has no length"),
            std::string::npos)
      << said[0];
  // One preparator is left, that of M3: M1 went at the end of the frame, and the refused M2 left
  // none.
  EXPECT_EQ(world->FindObjectsOfType<B_LC_LevelPreparator>().size(), 1u);
  engine::Log::SetEnabled(true);
}

namespace {
// The order number and the list of levels are what the tests vary; the looks are fixed values that
// let the file be read. The levels are pasted in as quoted names separated by commas.
void WriteWorld(const fs::path& assets, const std::string& name, int order, const std::string& levels) {
  fs::create_directories(assets / "Worlds");
  std::ofstream(assets / "Worlds" / (name + ".json"))
      << R"({"name": ")" << name << R"(", "order": )" << order << R"(, "levels": [)" << levels << R"(],
      "sky": {"top": "#6EC6F5", "horizon": "#E9F7FF"}, "fog": {"start": 40, "end": 110},
      "ground": "#8ED16F", "groundPatch": "#79BE5C", "ribbon": "#FFF1D0", "ribbonEdge": "#F2C46B",
      "light": {"color": "#FFF3DC", "intensity": 1, "ambient": 0.45},
      "dressing": {"density": 1, "kinds": ["Clover"], "colors": ["#FFFFFF"]}})";
}
}  // namespace

TEST_F(LevelFixture, EachLevelsWorld_TheTutorialsWearTheFirst_AMainLevelItsOwn_AndAnUnlistedOneStopsTheBoot) {
  Level("TutorialLevels", "T1");
  Level("MainLevels", "M1");
  Level("MainLevels", "M2");
  Level("MainLevels", "M3");
  // Written before the world with order 1, so the place in the list comes from the order field and
  // not from the order of writing.
  WriteWorld(root / "assets", "Second", 2, R"("M3")");
  WriteWorld(root / "assets", "First", 1, R"("M1", "M2")");
  Boot();
  ASSERT_EQ(levels->Worlds().worlds().size(), 2u);
  levels->LoadInLevel(0);
  std::vector<std::string> worlds{levels->CurrentWorld()->name};
  for (int i = 0; i < 3; ++i) {
    levels->LoadInNextLevel();
    NextFrame();
    worlds.push_back(levels->CurrentWorld()->name);
  }
  // T1 wears "First" because that world has the lowest order, M1 and M2 because it lists them, and
  // M3 wears "Second".
  EXPECT_EQ(worlds, (std::vector<std::string>{"First", "First", "First", "Second"}));

  // A main level that no world lists is broken data, named at boot.
  world.reset();
  Level("MainLevels", "M4");
  world = std::make_unique<engine::World>();
  world->CreateObject("LevelHolder");
  // Done by hand instead of through Boot, which drops the task that strapping returns; here its
  // error has to be looked at.
  levels = &world->CreateObject("LevelManager").AddComponent<B_LC_LevelManager>();
  std::string error;
  try {
    engine::Task<> strapping = levels->ManagerStrapping();
    // The failure is carried in the task, and throwing it again lets the handlers below sort it by
    // type. Another type leaves the text empty, so the check at the end fails.
    if (auto failed = strapping.TakeError()) std::rethrow_exception(failed);
  } catch (const engine::DataError& e) {
    error = e.what();
  } catch (...) {
  }
  EXPECT_NE(error.find("field \"levels\": no world lists M4"), std::string::npos) << error;
}

// The number on the screen is the player's progress: it counts the levels won, on across
// the tutorials, the main levels and the random order, and it survives a restart.
TEST_F(LevelFixture, TheLevelNumber_CountsOnIntoTheRandomOrder_AndAcrossARestart) {
  Level("TutorialLevels", "T1");
  Level("TutorialLevels", "T2");
  Level("MainLevels", "M1");
  Level("MainLevels", "M2");
  Level("MainLevels", "M3");
  Boot();
  engine::Random::InitState(11);
  levels->LoadInLevel(0);
  std::vector<int> shown{levels->LevelNumber()};
  // A full win takes both steps: the event counts the level as won, and the load brings in the
  // level that shows the new number.
  auto win = [&] {
    B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::OnBeforeLevelDisablePositive);
    levels->LoadInNextLevel();
    NextFrame();
    shown.push_back(levels->LevelNumber());
  };
  for (int i = 0; i < 7; ++i) win();  // two tutorials, three main levels, then random ones
  // Four wins lead from T1 to M3, and the fifth to seventh load random levels. The number goes on
  // to 8 although the index within the list jumps about.
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Stored(Enum_MainSave::GameFinished), 1);

  // The results panel saves a win; the app starts again on the level after it.
  B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::OnBeforeLevelDisablePositive);
  ASSERT_TRUE(registry->SaveAllData());
  Boot();
  levels->LoadInLevel(Stored(Enum_MainSave::PlayerLevel));
  // Eight wins are in the save, seven from the loop and one just before the restart, so the ninth
  // level is shown.
  EXPECT_EQ(levels->LevelNumber(), 9);
  // A won level played again keeps its number and wins nothing more.
  B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::OnBeforeLevelDisablePositive);
  levels->ReloadCurrentLevel();
  NextFrame();
  EXPECT_EQ(levels->LevelNumber(), 9);
  B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::OnBeforeLevelDisablePositive);
  // The level numbered 9 has raised the win event twice by now, before and after its reload, but
  // counts once: the next number is 10, not 11.
  levels->LoadInNextLevel();
  EXPECT_EQ(levels->LevelNumber(), 10);
}

// A save from before the count was kept holds no count: the number follows the lists,
// the levels before the current one in order, or all of them once the order is random.
TEST_F(LevelFixture, ASaveWithoutTheCount_NumbersFromTheLists) {
  Level("TutorialLevels", "T1");
  Level("TutorialLevels", "T2");
  for (const char* m : {"M1", "M2", "M3"}) Level("MainLevels", m);
  struct Case {
    int gameFinished, playerLevel, number;
  };
  // In order, the number is the two tutorials, plus the index, plus one: index 0 gives 3 and index
  // 2 gives 5. Once the game is finished all five levels count as won, so the number is 6 whatever
  // the index.
  for (const Case& c : {Case{0, 0, 3}, Case{0, 2, 5}, Case{1, 1, 6}}) {
    Boot({{Enum_MainSave::TutorialPlayed, 1}, {Enum_MainSave::GameFinished, c.gameFinished}});
    levels->LoadInLevel(c.playerLevel);
    EXPECT_EQ(levels->LevelNumber(), c.number) << c.gameFinished << " " << c.playerLevel;
    B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::OnBeforeLevelDisablePositive);
    levels->LoadInNextLevel();
    // The first win has to carry on from the number worked out from the lists, not start a new
    // count at one.
    EXPECT_EQ(levels->LevelNumber(), c.number + 1);
  }
}
