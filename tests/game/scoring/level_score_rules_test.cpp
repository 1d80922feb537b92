#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/platform/preferences.h"
#include "game/core/central_event_system.h"
#include "game/scoring/level_score.h"
#include "game/scoring/combo_system.h"
#include "game/scoring/score_system.h"

namespace {
using Source = LevelScore::Source;
constexpr float kStep = 0.02f;  // one physics step a frame

// The scene's three scoring components as the main scene wires them, without the rest of
// the game: the combo's own extension is off (addingComboTime 0), so what keeps a combo
// alive is the level score's window alone.
struct LevelScoreRules : ::testing::Test {
  std::unique_ptr<engine::World> world;
  LevelScore* level = nullptr;
  ComboSystem* combo = nullptr;

  void SetUp() override { (void)Base::B_CES_CentralEventSystem::CentralEventSystemStrapping(); }
  void TearDown() override { world.reset(); }

  void Boot(float comboWindow, int comboBonusStep) {
    world.reset();
    world = std::make_unique<engine::World>();
    combo = &world->CreateObject("Combo").AddComponent<ComboSystem>();
    auto& score = world->CreateObject("Score").AddComponent<ScoreSystem>();
    score.combo = true;
    score.comboSystem = combo;
    level = &world->CreateObject("Level").AddComponent<LevelScore>();
    level->scoreSystem = &score;
    level->comboSystem = combo;
    level->comboWindow = comboWindow;
    level->comboBonusStep = comboBonusStep;
    world->Tick(kStep);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world->Tick(kStep);
  }
};
}  // namespace

// The combo spends 0.1 of its time each physics step, so a window of w seconds of combo time
// lasts about 10 w steps. A second award inside the window keeps the combo without giving
// it a new window; once the window has run out, the next award starts a combo of one.
TEST_F(LevelScoreRules, AFreshCombo_LastsItsWindow_AFurtherAwardDoesNotRenewIt) {
  for (float window : {1.0f, 2.0f, 5.0f}) {
    SCOPED_TRACE(window);
    Boot(window, 5);
    const int steps = static_cast<int>(std::lround(window / 0.1f));
    level->Add(1, Source::Coin);
    EXPECT_EQ(level->Combo(), 1);
    Steps(steps / 2);
    level->Add(1, Source::Follower);
    EXPECT_EQ(level->Combo(), 2) << "inside the window the combo goes on";
    Steps(steps - steps / 2 - 2);
    EXPECT_EQ(level->Combo(), 2) << "still inside the first award's window";
    Steps(4);
    EXPECT_EQ(level->Combo(), 0) << "the window ran out " << steps << " steps after the first award";
    level->Add(1, Source::Coin);
    EXPECT_EQ(level->Combo(), 1) << "the next award starts a new combo";
    Steps(steps - 2);
    EXPECT_EQ(level->Combo(), 1) << "with a whole window of its own";
  }
}

// A level loaded while a combo runs ends that combo: the first award of the new level
// starts from one, and its countdown is the only one spending its window.
TEST_F(LevelScoreRules, ALevelLoad_EndsTheRunningCombo_TheNextAwardHasAWholeWindow) {
  Boot(2.0f, 5);
  for (int i = 0; i < 3; ++i) level->Add(1, Source::Follower);
  Steps(5);
  ASSERT_EQ(level->Combo(), 3);
  Base::B_CES_CentralEventSystem::Raise(Base::B_CES_CentralEventSystem::OnAfterLevelLoaded);
  EXPECT_EQ(level->Combo(), 0);
  EXPECT_EQ(level->Score(), 0);
  EXPECT_EQ(level->Add(1, Source::Coin), 1);
  EXPECT_EQ(level->Combo(), 1);
  Steps(17);
  EXPECT_EQ(level->Combo(), 1) << "the window of 20 steps ran down faster than one step at a time";
  Steps(4);
  EXPECT_EQ(level->Combo(), 0);
}

// Each award gains one point for every comboBonusStep steps of the combo running before it;
// a step of 0 gives no bonus. Awards are back to their own points once the combo ended.
TEST_F(LevelScoreRules, AwardsGainOnePointPerBonusStepOfTheRunningCombo) {
  struct Case {
    int bonusStep;
    std::vector<int> added;  // what each award of 1 point scores, one after another
  };
  const Case cases[] = {
      {5, {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3}},
      {3, {1, 1, 1, 2, 2, 2, 3}},
      {1, {1, 2, 3, 4}},
      {0, {1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bonusStep);
    Boot(5.0f, c.bonusStep);
    int total = 0;
    std::vector<int> added;
    for (std::size_t i = 0; i < c.added.size(); ++i) {
      added.push_back(level->Add(1, i % 2 ? Source::Coin : Source::Follower));
      total += added.back();
    }
    EXPECT_EQ(added, c.added);
    EXPECT_EQ(level->Score(), total);
    Steps(60);  // the combo runs out
    ASSERT_EQ(level->Combo(), 0);
    EXPECT_EQ(level->Add(1, Source::Coin), 1) << "no bonus without a running combo";
  }
}

// A burst wall scores, but it is no pickup: it counts neither as a follower nor as a pickup
// gathered, so it cannot lift the stars; a coin is a pickup but no follower.
TEST_F(LevelScoreRules, WallsScoreButAreNoPickups_CoinsArePickupsButNoFollowers) {
  struct Case {
    const char* what;
    int pickupsInLevel;
    std::vector<std::pair<Source, int>> awards;
    int score, followers, gathered, total, stars;
  };
  const Case cases[] = {
      {"only walls", 0, {{Source::Wall, 5}, {Source::Wall, 5}}, 10, 0, 0, 0, 3},
      {"half the pickups and two walls", 4,
       {{Source::Follower, 1}, {Source::Wall, 5}, {Source::Coin, 1}, {Source::Wall, 5}}, 12, 1, 2, 4, 1},
      {"three of five and many walls", 5,
       {{Source::Follower, 1}, {Source::Follower, 1}, {Source::Coin, 2}, {Source::Wall, 5}, {Source::Wall, 5},
        {Source::Wall, 5}},
       19, 2, 3, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Boot(5.0f, 0);
    for (int i = 0; i < c.pickupsInLevel; ++i) LevelScore::CountPickup();
    for (auto [source, points] : c.awards) (void)level->Add(points, source);
    EXPECT_EQ(level->followersGathered(), c.followers);
    EXPECT_EQ(level->pickupsGathered(), c.gathered);
    const LevelResults r = level->FinishAs("");
    EXPECT_EQ(r.score, c.score);
    EXPECT_EQ(r.followers, c.followers);
    EXPECT_EQ(r.pickupsGathered, c.gathered);
    EXPECT_EQ(r.pickupsTotal, c.total);
    EXPECT_EQ(r.stars, c.stars);
  }
}

// The stored best of a level is replaced only by a better score: a worse one leaves it, in
// the preferences as in what the results show, through a restart of the app.
TEST_F(LevelScoreRules, AWorseScore_LeavesTheStoredBest) {
  namespace fs = std::filesystem;
  const fs::path data = fs::temp_directory_path() / ("beeline_level_best_" + std::to_string(::getpid()));
  fs::remove_all(data);
  engine::Application::SetPersistentDataPath(data);
  engine::PlayerPrefs::Reload();
  struct Play {
    int points;
    int best;
    bool newBest;
  };
  for (Play p : {Play{12, 12, true}, Play{5, 12, false}, Play{7, 12, false}, Play{13, 13, true}}) {
    SCOPED_TRACE(p.points);
    Boot(5.0f, 0);
    (void)level->Add(p.points, Source::Wall);
    const LevelResults r = level->FinishAs("Level03");
    EXPECT_EQ(r.best, p.best);
    EXPECT_EQ(r.newBest, p.newBest);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(LevelScore::BestKey("Level03")), p.best);
    world.reset();
    engine::PlayerPrefs::Reload();  // what the next start reads: the file alone
  }
  engine::Application::SetPersistentDataPath({});
  engine::PlayerPrefs::Reload();
  fs::remove_all(data);
}
