#pragma once
#include <string>

#include "engine/core/template.h"

// How hard a level plays: the autopilot flies it at a middling skill (a person's reaction
// time, aim error and the odd missed correction) with several seeds, and the share of
// pickups it misses and the knock-backs it takes make the measure. 0 is a level nobody
// can get wrong; 1 is one where half the pickups are missed and every run is knocked back
// four times or more.
struct DifficultyMeasure {
  double difficulty = 0.0;
  double gatheredShare = 0.0;    // followers gathered of those placed, over every run
  double knockBacksPerRun = 0.0;
  int runs = 0;
  bool finished = true;          // every run reached the dance
};

struct DifficultyRules {
  float skill = 0.5f;
  int seeds = 4;
  double maxSeconds = 120.0;  // a run that has not danced by then has not finished
};

DifficultyMeasure MeasureDifficulty(const engine::Template& level, DifficultyRules rules = {});
// By resource path (e.g. "Levels/MainLevels/Level01"); throws when the level does not load.
DifficultyMeasure MeasureDifficulty(const std::string& resourcePath, DifficultyRules rules = {});
