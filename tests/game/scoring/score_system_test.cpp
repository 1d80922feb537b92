/*
 * Checks that ScoreSystem sums the points it receives, whether through AddScore or through its
 * ScoreAdd event, and that it passes combo steps on when combo is set. A step travels through the
 * ComboAdd event of the linked ComboSystem, so the combo total moves only if a handler is
 * subscribed there. The fixture gathers log messages to show when a warning appears and when none
 * does. The last tests cover the single instance and loading from a template.
 */
#include "game/scoring/score_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/template.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "game/scoring/combo_system.h"

using Base::Action;

namespace {
class ScoreSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEnabled(true);
    engine::Log::SetSink([this](engine::LogLevel level, std::string_view m) {
      // Info messages are dropped, so an empty log means that no warning or error was raised.
      if (level != engine::LogLevel::Info) log.emplace_back(m);
    });
  }
  // The sink is global and captures this fixture, so it has to go before the fixture and its log
  // are destroyed.
  void TearDown() override { engine::Log::SetSink(nullptr); }
  ScoreSystem& MakeScore() { return world.CreateObject("score").AddComponent<ScoreSystem>(); }
  std::vector<std::string> log;
  engine::World world;
};
}  // namespace

TEST_F(ScoreSystemTest, AddScore_AddsUp_TotalScoreStaysZero) {
  ScoreSystem& score = MakeScore();
  score.AddScore(5);
  score.AddScore(5);
  EXPECT_EQ(score.Score(), 10);
  score.AddScore(-3);
  EXPECT_EQ(score.Score(), 7);
  EXPECT_EQ(score.TotalScore(), 0);
}

TEST_F(ScoreSystemTest, ScoreAdd_ReachesTheScoreOnlyWhileEnabled_AndOnlyOnce) {
  ScoreSystem& score = MakeScore();
  score.ScoreAdd.Invoke(4);
  EXPECT_EQ(score.Score(), 4);
  score.SetEnabled(false);
  score.ScoreAdd.Invoke(100);
  EXPECT_EQ(score.Score(), 4);
  // The cycles end disabled and one more enable follows. A handler left over from a cycle would
  // add the single point again and give more than 4 + 1 = 5.
  for (int i = 0; i < 3; ++i) {
    score.SetEnabled(true);
    score.SetEnabled(false);
  }
  score.SetEnabled(true);
  score.ScoreAdd.Invoke(1);
  EXPECT_EQ(score.Score(), 5);
  EXPECT_EQ(score.ScoreAdd.SubscriberCount(), 1u);
}

TEST_F(ScoreSystemTest, Combo_ForwardsOneStepPerScore_ToWhoeverListens) {
  ScoreSystem& score = MakeScore();
  ComboSystem& combo = world.CreateObject("combo").AddComponent<ComboSystem>();
  combo.comboTime = 5;
  score.combo = true;
  score.comboSystem = &combo;

  score.AddScore(10);  // nothing subscribed to ComboAdd: only the score moves
  EXPECT_EQ(score.Score(), 10);
  EXPECT_EQ(combo.TotalCombo(), 0);

  // The link is made by hand: as the total of 0 above shows, adding the components does not
  // connect ComboAdd to AddCombo.
  combo.ComboAdd.Add(Action<std::int32_t>::Bind<&ComboSystem::AddCombo>(combo));
  score.AddScore(10);
  // The event takes the same route as a direct call. Three scores of 10 make 30, but the combo
  // counts one step per score, not per point, and only the two since the subscription, hence 2.
  score.ScoreAdd.Invoke(10);
  EXPECT_EQ(score.Score(), 30);
  EXPECT_EQ(combo.TotalCombo(), 2);

  score.combo = false;
  score.AddScore(1);
  EXPECT_EQ(combo.TotalCombo(), 2);
  EXPECT_TRUE(log.empty());
}

TEST_F(ScoreSystemTest, ComboWithoutAComboSystem_KeepsTheScoreAndWarnsOnce) {
  ScoreSystem& score = MakeScore();
  score.combo = true;
  score.AddScore(3);
  score.AddScore(3);
  EXPECT_EQ(score.Score(), 6);
  // Both scores found no combo system, yet there is one entry: the warning is not repeated.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("comboSystem is missing"), std::string::npos);
}

TEST_F(ScoreSystemTest, ASecondScoreSystem_RemovesItsOwnObject) {
  ScoreSystem& first = MakeScore();
  ScoreSystem& second = MakeScore();
  // The newcomer does not take over the instance, even before the tick that removes its object.
  EXPECT_EQ(ScoreSystem::instance, &first);
  world.Tick(0.02f);
  EXPECT_EQ(world.objectCount(), 1u);
  EXPECT_EQ(ScoreSystem::instance, &first);
  (void)second;
}

TEST_F(ScoreSystemTest, IsAuthoredWithTheScene) {
  // Score stands before Combo in the list, so "#combo" points forward to an object that comes
  // later in the text. The link can be set only once that object exists, and it has to end at the
  // ComboSystem component on it.
  auto t = engine::Template::ParseText(R"({"name": "Scoring", "children": [
      {"name": "Score", "components": [{"type": "ScoreSystem", "combo": true, "comboSystem": "#combo"}]},
      {"name": "Combo", "id": "combo", "components": [{"type": "ComboSystem", "addingComboTime": 0.5,
        "perfectCombo": true, "perfectCount": 3, "perfectTime": 2, "comboTime": 1.5}]}]})",
                                       "scoring.json");
  world.Instantiate(*t);
  // Both instances are asserted first because the checks below dereference them.
  ASSERT_TRUE(ScoreSystem::instance);
  ASSERT_TRUE(ComboSystem::instance);
  EXPECT_TRUE(ScoreSystem::instance->combo);
  EXPECT_EQ(ScoreSystem::instance->comboSystem, ComboSystem::instance.get());
  const ComboSystem& combo = *ComboSystem::instance;
  EXPECT_EQ(combo.addingComboTime, 0.5f);
  EXPECT_TRUE(combo.perfectCombo);
  EXPECT_EQ(combo.perfectCount, 3);
  EXPECT_EQ(combo.perfectTime, 2);
  EXPECT_EQ(combo.comboTime, 1.5f);
}
