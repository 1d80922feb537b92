#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/template.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "tools/level_validator/level_difficulty.h"
#include "tools/level_validator/level_validator.h"

namespace {

std::vector<std::string> MainLevels() {
  std::vector<std::string> out;
  for (const std::string& l : LevelValidator::ShippedLevels())
    if (l.find("/MainLevels/") != std::string::npos) out.push_back(l);
  return out;
}

struct LevelDifficulty : ::testing::Test {
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "flies the main levels many times, too slow under the sanitizers: the optimised build runs it";
#endif
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  }
  void TearDown() override { engine::Log::SetSink(nullptr); }
};

// The shipped order is a curve: measured at a middling skill, each level is finished,
// the later levels play harder than the earlier ones, and the order follows the measure
// closely (small dips for relief are allowed, walls are not). The first levels, which
// every player gets right, are still told apart and rise.
TEST_F(LevelDifficulty, ShippedMainLevels_AreFinished_AndTheirMeasuredDifficultyRisesOverall) {
  const std::vector<std::string> levels = MainLevels();
  ASSERT_GE(levels.size(), 6u);
  std::vector<double> d;
  for (const std::string& level : levels) {
    const DifficultyMeasure m = MeasureDifficulty(level);
    EXPECT_TRUE(m.finished) << level;
    d.push_back(m.difficulty);
  }
  const std::size_t third = d.size() / 3;
  double early = 0.0, late = 0.0;
  for (std::size_t i = 0; i < third; ++i) early += d[i], late += d[d.size() - 1 - i];
  EXPECT_LT(early, late) << "the first third plays no easier than the last";
  // Rank correlation of the order with the measure.
  int concordant = 0, discordant = 0;
  for (std::size_t i = 0; i < d.size(); ++i)
    for (std::size_t j = i + 1; j < d.size(); ++j) (d[j] > d[i] ? concordant : discordant)++;
  const double tau = static_cast<double>(concordant - discordant) / (concordant + discordant);
  EXPECT_GT(tau, 0.5) << "the order follows the measure only loosely";
  for (std::size_t i = 1; i < d.size(); ++i) EXPECT_LE(d[i], d[i - 1] + 0.2) << levels[i] << " is a wall after " << levels[i - 1];
  for (std::size_t i = 0; i < 4; ++i) EXPECT_GT(d[i], 0.0) << levels[i] << " measures as a level nobody can get wrong";
  for (std::size_t i = 1; i < 4; ++i) EXPECT_GT(d[i], d[i - 1]) << levels[i] << " is not told apart from " << levels[i - 1];
}

// A higher skill never measures a level harder, on any shipped main level, from a hand
// that slips most to one that never does.
TEST_F(LevelDifficulty, AHigherSkill_NeverMeasuresAShippedLevelHarder) {
  for (const std::string& level : MainLevels()) {
    double before = 2.0;
    for (float skill : {0.0f, 0.3f, 0.5f, 0.8f, 1.0f}) {
      DifficultyRules rules;
      rules.skill = skill;
      const double d = MeasureDifficulty(level, rules).difficulty;
      EXPECT_LE(d, before) << level << " at skill " << skill;
      before = d;
    }
  }
}

// At full skill the autopilot plays as well as the layout allows: every shipped main level
// leaves a way past each knock-back, and it finds it, bends and boosts included.
TEST_F(LevelDifficulty, AtFullSkill_TheAutopilotIsNeverKnockedBack_OnAShippedMainLevel) {
  DifficultyRules perfect;
  perfect.skill = 1.0f;
  perfect.seeds = 1;  // a skill without slips flies the same way with every seed
  for (const std::string& level : MainLevels()) {
    const DifficultyMeasure m = MeasureDifficulty(level, perfect);
    EXPECT_TRUE(m.finished) << level;
    EXPECT_EQ(m.knockBacksPerRun, 0.0) << level;
  }
}

// Finished means every run danced: one run that did not (a run slower than the limit)
// leaves the level unfinished, however many others did.
TEST_F(LevelDifficulty, ALevelIsFinished_OnlyWhenEveryRunReachesTheDance) {
  const std::string level = MainLevels().back();
  DifficultyRules rules;
  rules.skill = 0.0f;
  const DifficultyMeasure all = MeasureDifficulty(level, rules);
  ASSERT_TRUE(all.finished);
  ASSERT_EQ(all.runSeconds.size(), static_cast<std::size_t>(rules.seeds));
  const auto [fastest, slowest] = std::minmax_element(all.runSeconds.begin(), all.runSeconds.end());
  ASSERT_GT(*slowest - *fastest, 0.5) << "the clumsiest hand's runs take different times";

  struct Case {
    const char* what;
    double limit;
  };
  for (const Case& c : {Case{"some runs too slow", (*fastest + *slowest) / 2.0}, Case{"no run in time", 1.0}}) {
    rules.maxSeconds = c.limit;
    EXPECT_FALSE(MeasureDifficulty(level, rules).finished) << c.what;
  }
}

// A slider asks more of a player than a knock-back standing in its place: the layout's
// demand counts its sweep.
TEST_F(LevelDifficulty, SlidingKnockBacks_AskMoreThanStandingOnesInTheirPlaces) {
  const auto file = engine::Resources::Find(MainLevels().front(), ".json");
  ASSERT_TRUE(file);
  std::ifstream in(*file);
  std::stringstream text;
  text << in.rdbuf();
  const std::string standing = text.str();
  std::string sliding = standing;
  const std::string from = "Prefabs/Track/KnockBack\"", to = "Prefabs/Track/SlidingKnockBack\"";
  int swapped = 0;
  for (auto at = sliding.find(from); at != std::string::npos; at = sliding.find(from, at + to.size()), ++swapped)
    sliding.replace(at, from.size(), to);
  ASSERT_GT(swapped, 0) << "the first main level holds knock-backs";
  DifficultyRules rules;
  rules.seeds = 1;
  const double before = MeasureDifficulty(*engine::Template::ParseText(standing, "Standing.json"), rules).demand;
  const double after = MeasureDifficulty(*engine::Template::ParseText(sliding, "Sliding.json"), rules).demand;
  EXPECT_GT(after, before + 0.5 * swapped * 100.0 / 500.0) << before << " -> " << after;
}

// What the layout asks when the first main level's coins stand in gates, and its boosts
// are rings: a gate asks more than its coin line alone (two posts to thread), a ring more
// than a boost (it must be aimed, as a pickup in its lane is).
TEST_F(LevelDifficulty, GatesAskMoreThanCoinLines_RingsMoreThanBoosts) {
  const auto file = engine::Resources::Find(MainLevels().front(), ".json");
  ASSERT_TRUE(file);
  std::ifstream in(*file);
  std::stringstream text;
  text << in.rdbuf();
  const std::string level = text.str();
  const auto swap = [&](const std::string& from, const std::string& to, int& swapped) {
    std::string out = level;
    swapped = 0;
    for (auto at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()), ++swapped)
      out.replace(at, from.size(), to);
    return out;
  };
  int coins = 0, boosts = 0;
  const std::string gated = swap("Prefabs/Track/ExtraPoint\"", "Prefabs/Track/Gate\"", coins);
  const std::string ringed = swap("Prefabs/Track/SpeedBoost\"", "Prefabs/Track/BoostRing\"", boosts);
  ASSERT_GT(coins, 0);
  ASSERT_GT(boosts, 0);
  DifficultyRules rules;
  rules.seeds = 1;
  const double plain = MeasureDifficulty(*engine::Template::ParseText(level, "Plain.json"), rules).demand;
  const double withGates = MeasureDifficulty(*engine::Template::ParseText(gated, "Gated.json"), rules).demand;
  const double withRings = MeasureDifficulty(*engine::Template::ParseText(ringed, "Ringed.json"), rules).demand;
  // Each gate's two posts count as knock-backs do (2 each for every 100 units of a track
  // no longer than 500).
  EXPECT_GT(withGates, plain + 2.0 * 2.0 * coins * 100.0 / 500.0) << plain << " -> " << withGates;
  EXPECT_GT(withRings, plain) << plain << " -> " << withRings;
}

}  // namespace

namespace {
// A wind lane asks more of a player than the same level without it: what holding against
// it takes counts in the layout's demand, and more for a stronger one.
TEST_F(LevelDifficulty, AWindLane_AsksMoreThanNoneAtTheSamePlace_AndMoreTheStrongerItBlows) {
  const auto file = engine::Resources::Find(MainLevels().front(), ".json");
  ASSERT_TRUE(file);
  std::ifstream in(*file);
  const nlohmann::json level = nlohmann::json::parse(in);
  auto with = [&](double strength) {
    nlohmann::json l = level;
    for (auto& c : l["children"])
      if (c.value("name", "") == "TrackObjects")
        c["children"].push_back({{"prefab", "Prefabs/Track/WindLane"},
                                 {"name", "WindLane"},
                                 {"overrides", {{"", {{"WindLane", {{"Strength", strength}, {"Length", 20.0}}}}}}},
                                 {"components", {{{"type", "TrackPlacement"}, {"track", "#track"}, {"percent", 0.5}}}}});
    DifficultyRules rules;
    rules.seeds = 1;
    return MeasureDifficulty(*engine::Template::ParseText(l.dump(), "Windy.json"), rules).demand;
  };
  const double none = with(0.0), soft = with(1.5), strong = with(-4.0);
  EXPECT_GT(soft, none + 0.5) << none << " -> " << soft;
  EXPECT_GT(strong, soft + 0.5) << soft << " -> " << strong;
}
}  // namespace
