#pragma once
#include <string>
#include <vector>

#include "engine/core/template.h"

// How hard a level plays: the autopilot flies it at a middling skill (a person's reaction
// time, a wandering aim and the odd moment of looking away) with several seeds. The share
// of followers it misses and the knock-backs it takes make four fifths of the measure, and
// what the layout asks of anyone (how far sideways the pickups lead, the knock-backs in the
// way) the last fifth. 0 is a level nobody can get wrong and that asks nothing; 1 is one
// where half the followers are missed, every run is knocked back four times or more, and
// the layout asks the most. The flights at each rung of skill above the one measured (0.25
// apart) bound it from below: what a better player still misses, a worse one misses too.
// So a skill never measures a level easier than a higher skill on a rung does; between
// rungs the autopilot's own play keeps the measure falling as the skill rises.
struct DifficultyMeasure {
  double difficulty = 0.0;
  double gatheredShare = 0.0;    // followers gathered of those placed, over every run
  double knockBacksPerRun = 0.0;
  double demand = 0.0;           // what the layout asks of any player (see LayoutDemand)
  int runs = 0;                  // flights made, at this skill and the rungs above it
  bool finished = true;          // every one of them reached the dance
  std::vector<double> runSeconds;  // how long each flight at this skill took (or the limit)
};

struct DifficultyRules {
  float skill = 0.5f;
  int seeds = 4;
  double maxSeconds = 120.0;  // a run that has not danced by then has not finished
};

DifficultyMeasure MeasureDifficulty(const engine::Template& level, DifficultyRules rules = {});
// By resource path (e.g. "Levels/MainLevels/Level01"); throws when the level does not load.
DifficultyMeasure MeasureDifficulty(const std::string& resourcePath, DifficultyRules rules = {});
