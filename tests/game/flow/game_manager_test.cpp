/*
 * Checks the game manager's state changes, its saving on pause and quit, its guards around the
 * level's end, and its claim to be the single instance. The base fixture prepares a data folder
 * and the event hub and leaves each test to build its own managers; the derived one adds a world
 * with one strapped manager and a counter on the state event. The hub has to exist before the
 * counter is attached.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "game/core/central_event_system.h"
#include "game/core/level_signals.h"
#include "game/flow/game_manager.h"
#include "game/save/save_system.h"

using namespace Base;
namespace fs = std::filesystem;

namespace {
// A global because the event takes a plain function pointer, which cannot carry a capture.
int g_changes = 0;
void CountChange(void*) { ++g_changes; }

// A fresh data folder, the log silenced and the event hub built.
struct GameManagerClaimTest : ::testing::Test {
  fs::path data;
  void SetUp() override {
    data = fs::temp_directory_path() / ("beeline_gm_" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left, so a save file found
    // later is this test's own.
    fs::remove_all(data);
    engine::Application::SetPersistentDataPath(data);
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    (void)B_CES_CentralEventSystem::CentralEventSystemStrapping();
  }
  void TearDown() override {
    engine::Log::SetSink(nullptr);
    engine::Application::SetPersistentDataPath({});
    fs::remove_all(data);
  }
};

// For tests that need one manager ready. The world is a member, so that manager is destroyed after
// TearDown has run.
struct GameManagerTest : GameManagerClaimTest {
  engine::World world;
  B_GM_GameManager* gm = nullptr;
  void SetUp() override {
    // Comes first because it builds the event hub, and the next line uses one of its events.
    GameManagerClaimTest::SetUp();
    B_CES_CentralEventSystem::OnGameStateChange->AddFunction(EventFunction::Raw(nullptr, &CountChange), true);
    g_changes = 0;
    gm = &world.CreateObject("gm").AddComponent<B_GM_GameManager>();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a half-strapped
    // manager.
    ASSERT_FALSE(gm->ManagerStrapping().IsFaulted());
  }
};
}  // namespace

TEST_F(GameManagerTest, StateChanges_RaiseTheEventOnce_AndTheSameStateRaisesNothing) {
  EXPECT_EQ(gm->CurrentGameState(), GameStates::Init);
  gm->CurrentGameState(GameStates::Start);
  // Already in this state, so the count stays at 1.
  gm->CurrentGameState(GameStates::Start);
  EXPECT_EQ(g_changes, 1);
  for (auto s : {GameStates::Init, GameStates::Start, GameStates::Paused, GameStates::End}) {
    gm->CurrentGameState(s);
    EXPECT_FALSE(gm->IsGamePlaying());
  }
  gm->CurrentGameState(GameStates::Playing);
  EXPECT_TRUE(gm->IsGamePlaying());
}

TEST_F(GameManagerTest, PauseEitherWayAndQuit_SaveEverything) {
  const auto file = data / "Saves" / "MainSave.save";
  for (bool paused : {true, false}) {
    // Removed before each notification, so finding the file afterwards proves that this one wrote
    // it. Going into pause and coming back must both save.
    fs::remove(file);
    world.NotifyApplicationPause(paused);
    EXPECT_TRUE(fs::exists(file)) << paused;
  }
  fs::remove(file);
  world.NotifyApplicationQuit();
  // The playing flag is process-wide, so it is set again after a quit for the tests that follow.
  engine::Application::SetPlaying(true);
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(GameManagerTest, APauseOrQuitThatCannotSave_SaysProgressWasNotSaved) {
  std::vector<std::string> warnings;
  // Collects into a local, so the sink is replaced again before this test ends.
  engine::Log::SetSink([&](engine::LogLevel level, std::string_view text) {
    if (level == engine::LogLevel::Warning) warnings.emplace_back(text);
  });
  fs::remove_all(data);
  // With a plain file at the folder's path, no Saves folder can be made under it, so saving fails
  // whatever the user's permissions.
  std::ofstream(data) << "a file where the data folder should be";
  world.NotifyApplicationPause(true);
  world.NotifyApplicationQuit();
  engine::Application::SetPlaying(true);
  engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  auto said = [&](const std::string& text) {
    for (const auto& w : warnings)
      if (w.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(said("Progress was not fully saved when the app paused"));
  EXPECT_TRUE(said("Progress was not fully saved when the app quit"));
}

TEST_F(GameManagerTest, AnEndBeforeTheStartOrAfterAnEnd_DoesNothing) {
  gm->CurrentGameState(GameStates::Start);
  auto t = gm->ActivateEndgame(true, 3.0f);
  // Completed without a single tick, so the 3 second delay was not entered.
  EXPECT_TRUE(t.IsCompleted());
  EXPECT_EQ(gm->CurrentGameState(), GameStates::Start);
  gm->CurrentGameState(GameStates::End);
  EXPECT_TRUE(gm->ActivateEndgame(false, 3.0f).IsCompleted());
  EXPECT_EQ(gm->CurrentGameState(), GameStates::End);
}

TEST_F(GameManagerTest, FlushClearsTheInstance_ButKeepsTheRegistry) {
  EXPECT_EQ(B_GM_GameManager::instance.get(), gm);
  (void)gm->ManagerDataFlush();
  // The object itself lives on in the world; what the flush empties is the shared handle to it.
  EXPECT_FALSE(B_GM_GameManager::instance);
  EXPECT_NE(gm->Save, nullptr);
}

TEST_F(GameManagerTest, TheLevelFlowWithoutALevelManager_FailsAsAnErrorNotACrash) {
  // Playing gets past the guard that turns other states away, so the call goes on to need the
  // level manager.
  gm->CurrentGameState(GameStates::Playing);
  auto t = gm->ActivateEndgame(true, 0.5f);
  EXPECT_TRUE(t.IsFaulted());
  // The endgame's error waits in its task and comes out here, while StartGame throws straight to
  // its caller.
  EXPECT_THROW(t.Result(), std::logic_error);
  EXPECT_THROW(gm->StartGame(), std::logic_error);
}

TEST_F(GameManagerClaimTest, GameManager_FirstClaimsInstanceSecondDestroysItsObjectFlushClearsInstanceOnly) {
  engine::World world;
  auto& first = world.CreateObject("First").AddComponent<B_GM_GameManager>();
  auto& secondObject = world.CreateObject("Second");
  auto& second = secondObject.AddComponent<B_GM_GameManager>();
  (void)first.ManagerStrapping();
  (void)second.ManagerStrapping();
  EXPECT_EQ(B_GM_GameManager::instance.get(), &first);
  EXPECT_EQ(&SaveSystem::Registry(), first.Save.get());
  EXPECT_TRUE(second.Save);  // it still finished its strapping
  // Destruction is requested but not yet done, which is why second could still be read above; the
  // tick below removes the object.
  EXPECT_TRUE(secondObject.isDestroyRequested());
  world.Tick(1.0f / 60);
  EXPECT_EQ(world.Find("Second"), nullptr);
  EXPECT_EQ(B_GM_GameManager::instance.get(), &first);
  EXPECT_EQ(&SaveSystem::Registry(), first.Save.get());  // the second one leaving took nothing away

  auto flushed = first.ManagerDataFlush();
  EXPECT_TRUE(flushed.IsCompleted());
  EXPECT_FALSE(B_GM_GameManager::instance);
  EXPECT_TRUE(first.Save);
  // Lookup through SaveSystem ends with the flush, even though first still holds its registry.
  EXPECT_THROW(SaveSystem::Registry(), std::logic_error);
}

// The player raises the level's end; the instance alone hears it, as long as it is strapped.
TEST_F(GameManagerClaimTest, TheLevelsEnd_IsHeardByTheInstanceOnly_UntilItsFlushOrDestruction) {
  // The signal is shared by the whole process, so a subscriber left by another test would upset
  // the counts below.
  ASSERT_FALSE(LevelSignals::LevelEnded.HasSubscribers());
  {
    // Lives in an inner scope so that it is destroyed before the last check.
    engine::World world;
    auto& first = world.CreateObject("First").AddComponent<B_GM_GameManager>();
    auto& second = world.CreateObject("Second").AddComponent<B_GM_GameManager>();
    (void)first.ManagerStrapping();
    (void)second.ManagerStrapping();
    // Both managers have strapped, yet there is one subscriber: the second did not sign up.
    EXPECT_EQ(LevelSignals::LevelEnded.SubscriberCount(), 1u);
    world.Tick(1.0f / 60);  // the second one goes
    EXPECT_EQ(LevelSignals::LevelEnded.SubscriberCount(), 1u);
    (void)first.ManagerDataFlush();
    EXPECT_FALSE(LevelSignals::LevelEnded.HasSubscribers());
    (void)first.ManagerStrapping();
    // Strapping after a flush subscribes once more. No flush follows, so the final check shows
    // that destruction alone unsubscribes.
    EXPECT_EQ(LevelSignals::LevelEnded.SubscriberCount(), 1u);
  }
  EXPECT_FALSE(LevelSignals::LevelEnded.HasSubscribers()) << "a destroyed game manager still listens";
}
