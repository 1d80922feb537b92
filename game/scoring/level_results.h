#pragma once
#include <cstdint>
#include <string>

// What the end of a level shows: its score, the followers gathered, one to three stars by
// the share of its pickups gathered, and the best score of that level so far.
struct LevelResults {
  std::string level;
  std::int32_t score = 0;
  int followers = 0;
  int pickupsGathered = 0;
  int pickupsTotal = 0;
  int stars = 1;
  std::int32_t best = 0;
  bool newBest = false;
};
