// The wordless hint of a new track object in the real game: shown the first time one is met
// and never again, across a restart too; never for the kinds every level has had.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/scene_object.h"
#include "engine/platform/files.h"
#include "engine/platform/resources.h"
#include "game/levels/level_manager.h"
#include "game/player/autopilot.h"
#include "game/save/data_holder.h"
#include "game/save/save_file.h"
#include "game/save/save_object.h"
#include "game/save/seen_hints.h"
#include "game/track/first_time_hint.h"
#include "game/ui/gui_manager.h"
#include "game/ui/ui_object_hint.h"
#include "game_driver.h"

using namespace Base;
namespace fs = std::filesystem;

namespace {
struct FirstTimeHintE2E : ::testing::Test {
  fs::path data;
  void SetUp() override {
    data = fs::temp_directory_path() / ("beeline_hint_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(data);
  }
  void TearDown() override { fs::remove_all(data); }

  // A main save of a build before the hints (no SeenHints entry), at this main level.
  void WriteOldSave(int mainLevel) const {
    SaveObject save;
    save.SaveName = "MainSave";
    for (const char* name : {"TutorialPlayed", "GameFinished", "PlayerLevel", "PreviewLevel"})
      save.SaveCluster.push_back(DataHolder{name, name == std::string("TutorialPlayed") ? "1"
                                                  : name == std::string("GameFinished") ? "0"
                                                                                         : std::to_string(mainLevel)});
    ASSERT_EQ(engine::WriteFileAtomically(data / "Saves" / "MainSave.save", SaveFile::Encode(save)), std::nullopt);
  }

  static std::string CurrentLevel() {
    auto* lm = B_LC_LevelManager::instance.get();
    return lm && lm->CurrentLevel ? B_LC_LevelManager::NameOf(lm->currentLevel) : "(none)";
  }

  struct Played {
    std::vector<std::string> shown;  // each hint as it came on the screen
    float longest = 0.0f;            // the longest any stayed, in seconds
  };
  // Presses start and lets the autopilot fly the level to its end, watching the hints.
  static Played Play(e2e::GameDriver& game) {
    Played out;
    game.world().System<Autopilot>();
    game.RunSeconds(0.5f);
    EXPECT_TRUE(game.ClickAt(GUIManager::GetButton(Enum_Menu_MainComponent::BTN_Start)->gameObject()));
    UI_ObjectHint* hints = UI_ObjectHint::Find(game.world());
    EXPECT_NE(hints, nullptr) << "the overlay has its hints";
    if (!hints) return out;
    std::string before;
    float on = 0.0f;
    const Autopilot& pilot = game.world().System<Autopilot>();
    for (int frame = 0; frame < 60 * 60 && pilot.reports().empty(); ++frame) {
      game.Tick();
      const std::string now = hints->showing();
      if (!now.empty() && now != before) out.shown.push_back(now);
      on = now.empty() ? 0.0f : on + 1.0f / 60.0f;
      out.longest = std::max(out.longest, on);
      before = now;
    }
    EXPECT_FALSE(pilot.reports().empty()) << "the level was flown to its end";
    return out;
  }
};
}  // namespace

// The Orchard's first level brings the sliding knock-back: its hint comes once, however
// many sliders follow, for about a second and a half, and a save from before the hints
// loads as it was. After a restart it never comes again.
TEST_F(FirstTimeHintE2E, ANewKindsHint_ShowsTheFirstTimeOnly_AndIsRememberedAcrossARestart) {
  WriteOldSave(6);
  {
    e2e::GameDriver game(data);
    game.Boot();
    ASSERT_EQ(CurrentLevel(), "Level07");
    EXPECT_FALSE(SeenHints::Seen("SlidingKnockBack"));
    const Played first = Play(game);
    EXPECT_EQ(first.shown, std::vector<std::string>{"SlideBy"});
    EXPECT_NEAR(first.longest, 1.5f, 0.05f);
    EXPECT_TRUE(SeenHints::Seen("SlidingKnockBack"));
    game.Quit();
  }
  e2e::GameDriver game(data);
  game.Boot();
  EXPECT_TRUE(SeenHints::Seen("SlidingKnockBack")) << "kept in the save";
  EXPECT_TRUE(Play(game).shown.empty()) << "never again, the next level's sliders included";
}

// Each world after the first brings its own kind on its first level, and to a player who
// met the kinds before it there, the hint that comes is that kind's.
TEST_F(FirstTimeHintE2E, EachWorldsFirstLevel_ShowsTheHintOfTheKindItBrings) {
  struct Case {
    int mainLevel;
    const char* level;
    std::vector<std::string> seenBefore;
    const char* hint;
  };
  const std::vector<Case> cases = {{12, "Level13", {"SlidingKnockBack"}, "LeanIn"},
                                   {18, "Level19", {"SlidingKnockBack", "WindLane"}, "ThreadGate"},
                                   {24, "Level25", {"SlidingKnockBack", "WindLane", "Gate"}, "FlyThrough"}};
  for (const Case& c : cases) {
    fs::remove_all(data);
    WriteOldSave(c.mainLevel);
    e2e::GameDriver game(data);
    game.Boot();
    ASSERT_EQ(CurrentLevel(), c.level);
    for (const std::string& kind : c.seenBefore) SeenHints::MarkSeen(kind);
    EXPECT_EQ(Play(game).shown, std::vector<std::string>{c.hint}) << c.level;
  }
}

// Level01 holds every one of the six kinds and a honey wall: no hint, and nothing noted.
TEST_F(FirstTimeHintE2E, TheKindsEveryLevelHasHad_ShowNoHint) {
  WriteOldSave(0);
  e2e::GameDriver game(data);
  game.Boot();
  ASSERT_EQ(CurrentLevel(), "Level01");
  EXPECT_TRUE(Play(game).shown.empty());
  EXPECT_TRUE(SeenHints::All().empty());
}

// Each kind names its own hint: every track prefab that brings a hint names one the overlay
// can draw, and only the kinds beside the first six (and the honey wall) bring one.
TEST_F(FirstTimeHintE2E, EachNewKindNamesAHintTheOverlayDraws_TheOldKindsNone) {
  const std::vector<std::string> old = {"Follower", "ExtraPoint", "SpeedBoost", "SlowDown", "KnockBack", "GodMode", "HoneyWall"};
  const std::vector<std::string_view>& drawn = UI_ObjectHint::Names();
  int brought = 0;
  for (const std::string& path : engine::Resources::List("Prefabs/Track", ".json")) {
    const std::string name = path.substr(path.rfind('/') + 1);
    auto prefab = engine::Resources::Load<engine::Template>(path);
    ASSERT_TRUE(prefab) << path;
    engine::World world;
    engine::SceneObject& o = world.Instantiate(*prefab);
    const FirstTimeHint* hint = o.GetComponentInChildren<FirstTimeHint>(true);
    const bool isOld = std::find(old.begin(), old.end(), name) != old.end();
    if (isOld) {
      EXPECT_EQ(hint, nullptr) << name;
      continue;
    }
    ASSERT_NE(hint, nullptr) << name << " is new to the player and brings no hint";
    ++brought;
    EXPECT_EQ(hint->Kind, name) << "remembered under its own name";
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), hint->Hint), drawn.end()) << name << " names " << hint->Hint;
  }
  EXPECT_GE(brought, 1);
}
