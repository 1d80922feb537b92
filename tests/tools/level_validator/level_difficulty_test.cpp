#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/log.h"
#include "tools/level_validator/level_difficulty.h"
#include "tools/level_validator/level_validator.h"

namespace {

std::vector<std::string> MainLevels() {
  std::vector<std::string> out;
  for (const std::string& l : LevelValidator::ShippedLevels())
    if (l.find("/MainLevels/") != std::string::npos) out.push_back(l);
  return out;
}

// The shipped order is a curve: measured at a middling skill, each level is finished,
// the later levels play harder than the earlier ones, and the order follows the measure
// closely (small dips for relief are allowed, walls are not).
TEST(LevelDifficulty, ShippedMainLevels_AreFinished_AndTheirMeasuredDifficultyRisesOverall) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "flies every main level four times, too slow under the sanitizers: the optimised build runs it";
#endif
  engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  const std::vector<std::string> levels = MainLevels();
  ASSERT_GE(levels.size(), 6u);
  std::vector<double> d;
  for (const std::string& level : levels) {
    const DifficultyMeasure m = MeasureDifficulty(level);
    EXPECT_TRUE(m.finished) << level;
    d.push_back(m.difficulty);
  }
  engine::Log::SetSink(nullptr);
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
}

}  // namespace
