#pragma once
#include <cstdint>
#include <string>

// What the end of a level shows: its score (multiplied on the bonus stretch), the followers gathered, one to three stars by
// the share of its pickups gathered, the best score of that level so far, and the coins
// it added to the wallet.
struct LevelResults {
  std::string level;
  std::int32_t score = 0;
  // The score before the bonus stretch's multiplier, and that multiplier (1: none).
  std::int32_t baseScore = 0;
  int multiplier = 1;
  int followers = 0;
  int pickupsGathered = 0;
  int pickupsTotal = 0;
  int stars = 1;
  std::int32_t best = 0;
  bool newBest = false;
  // The coins gathered in the level, and the wallet before and after they were added.
  int coins = 0;
  std::int32_t walletBefore = 0;
  std::int32_t wallet = 0;
  // The look given for winning a world's last level; empty for any other level.
  std::string gift;
};
