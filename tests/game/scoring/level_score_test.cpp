#include "game/scoring/level_score.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/platform/preferences.h"
#include "game/core/central_event_system.h"
#include "game/save/save_system.h"
#include "game/save/save_system_editor.h"
#include "game/save/wallet.h"
#include "game/scoring/combo_system.h"
#include "game/scoring/score_system.h"

namespace fs = std::filesystem;

namespace {
// The scene's three scoring components in a World of their own, over a data folder of
// this test's own, so that a "restart" is a new World reading the same preferences file.
struct LevelScoreTest : ::testing::Test {
  fs::path data;
  std::unique_ptr<engine::World> world;
  LevelScore* level = nullptr;

  void SetUp() override {
    data = fs::temp_directory_path() / ("beeline_level_score_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(data);
    engine::Application::SetPersistentDataPath(data);
    engine::PlayerPrefs::Reload();
    (void)Base::B_CES_CentralEventSystem::CentralEventSystemStrapping();
    Boot();
  }
  void TearDown() override {
    world.reset();
    engine::Application::SetPersistentDataPath({});
    engine::PlayerPrefs::Reload();
    fs::remove_all(data);
  }
  void Boot() {
    world = std::make_unique<engine::World>();
    auto& combo = world->CreateObject("Combo").AddComponent<ComboSystem>();
    auto& score = world->CreateObject("Score").AddComponent<ScoreSystem>();
    score.combo = true;
    score.comboSystem = &combo;
    level = &world->CreateObject("Level").AddComponent<LevelScore>();
    level->scoreSystem = &score;
    level->comboSystem = &combo;
    world->Tick(1.0f / 60.0f);
  }
  void Restart() {
    world.reset();
    engine::PlayerPrefs::Reload();  // what a new process knows: only the file
    Boot();
  }
};
}  // namespace

TEST_F(LevelScoreTest, BestScore_OfALevel_SurvivesARestart_AndOnlyABetterScoreReplacesIt) {
  level->Add(12, LevelScore::Source::Wall);
  const LevelResults first = level->FinishAs("Level01");
  EXPECT_EQ(first.score, 12);
  EXPECT_EQ(first.best, 12);
  EXPECT_TRUE(first.newBest);

  Restart();
  level->Add(5, LevelScore::Source::Wall);
  LevelResults worse = level->FinishAs("Level01");
  EXPECT_EQ(worse.score, 5);
  EXPECT_EQ(worse.best, 12);
  EXPECT_FALSE(worse.newBest);

  Restart();
  level->Add(20, LevelScore::Source::Wall);
  EXPECT_EQ(level->FinishAs("Level02").best, 20) << "each level keeps its own best";
  Restart();
  level->Add(30, LevelScore::Source::Wall);
  LevelResults better = level->FinishAs("Level01");
  EXPECT_EQ(better.best, 30);
  EXPECT_TRUE(better.newBest);
  EXPECT_EQ(engine::PlayerPrefs::GetInt(LevelScore::BestKey("Level02")), 20);
}

TEST_F(LevelScoreTest, Finish_FixesTheResultsOncePerLevel_UntilTheNextLevelLoads) {
  level->Add(3, LevelScore::Source::Follower);
  EXPECT_EQ(level->FinishAs("Tutorial01").score, 3);
  level->Add(4, LevelScore::Source::Coin);  // the dance goes on after the end
  EXPECT_EQ(level->FinishAs("Tutorial01").score, 3);
  Base::B_CES_CentralEventSystem::Raise(Base::B_CES_CentralEventSystem::OnAfterLevelLoaded);
  level->Add(2, LevelScore::Source::Coin);
  EXPECT_EQ(level->FinishAs("Tutorial01").score, 2);
  EXPECT_EQ(level->results().best, 3);
}

// The bonus stretch's multiplier applies once, to the score so far; the results keep both
// scores, the best is the multiplied one, a huge score holds at the largest there is, and
// a new level starts unmultiplied.
TEST_F(LevelScoreTest, TheBonusMultiplier_MultipliesTheScoreOnce_AndTheBestIsTheMultipliedScore) {
  level->Add(5, LevelScore::Source::Follower);
  LevelScore::MultiplyForBonus(3);
  LevelScore::MultiplyForBonus(6);
  EXPECT_EQ(level->Score(), 15);
  const LevelResults& r = level->FinishAs("Level01");
  EXPECT_EQ(r.score, 15);
  EXPECT_EQ(r.baseScore, 5);
  EXPECT_EQ(r.multiplier, 3);
  EXPECT_EQ(r.best, 15);
  Restart();
  Base::B_CES_CentralEventSystem::Raise(Base::B_CES_CentralEventSystem::OnAfterLevelLoaded);
  level->Add(2, LevelScore::Source::Follower);
  EXPECT_EQ(level->FinishAs("Level01").multiplier, 1) << "a level that never stopped on the stretch";
  EXPECT_EQ(level->results().best, 15);
  Base::B_CES_CentralEventSystem::Raise(Base::B_CES_CentralEventSystem::OnAfterLevelLoaded);
  level->scoreSystem->SetScore(INT32_MAX / 2 + 1);
  LevelScore::MultiplyForBonus(4);
  EXPECT_EQ(level->Score(), INT32_MAX);
}

TEST(LevelScoreStars, ShareOfPickupsGathered_GivesOneToThreeStars) {
  struct Case {
    int gathered, total, stars;
  };
  for (Case c : {Case{0, 10, 1}, Case{5, 10, 1}, Case{6, 10, 2}, Case{8, 10, 2}, Case{9, 10, 3}, Case{10, 10, 3},
                 Case{0, 0, 3}})
    EXPECT_EQ(LevelScore::StarsFor(c.gathered, c.total), c.stars) << c.gathered << " of " << c.total;
}

// The coins of a level reach the wallet when it is won, once, and are kept by the save
// that follows; a level left unfinished adds none.
TEST_F(LevelScoreTest, CoinsOfAWonLevel_GoToTheWalletOnce_AndSurviveARestart) {
  auto registry = std::make_unique<Base::SaveSystemEditor>();
  Base::SaveSystem::UseRegistry(registry.get());
  level->Add(1, LevelScore::Source::Coin);
  level->Add(1, LevelScore::Source::Follower);
  level->Add(1, LevelScore::Source::Coin);
  const LevelResults won = level->FinishAs("Level01");
  EXPECT_EQ(won.coins, 2);
  EXPECT_EQ(won.walletBefore, 0);
  EXPECT_EQ(won.wallet, 2);
  level->Add(1, LevelScore::Source::Coin);  // after the end
  EXPECT_EQ(level->FinishAs("Level01").wallet, 2);
  ASSERT_TRUE(registry->SaveAllData());
  Base::SaveSystem::ReleaseRegistry(registry.get());

  Restart();
  registry = std::make_unique<Base::SaveSystemEditor>();
  Base::SaveSystem::UseRegistry(registry.get());
  EXPECT_EQ(Base::Wallet::Coins(), 2);
  level->Add(1, LevelScore::Source::Coin);
  Base::B_CES_CentralEventSystem::Raise(Base::B_CES_CentralEventSystem::OnAfterLevelLoaded);  // not won: a new level
  level->Add(1, LevelScore::Source::Coin);
  const LevelResults next = level->FinishAs("Level02");
  EXPECT_EQ(next.coins, 1);
  EXPECT_EQ(next.walletBefore, 2);
  EXPECT_EQ(next.wallet, 3);
  Base::SaveSystem::ReleaseRegistry(registry.get());
}
