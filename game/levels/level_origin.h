#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/registry.h"

// Where a level came from, when a tool made it: the generator's seed and difficulty, so
// the same layout can be made again. It does nothing in the game.
class LevelOrigin : public engine::Component {
 public:
  std::string generator;
  int seed = 0;
  float difficulty = 0.0f;

  static void Fields(engine::FieldList<LevelOrigin>& f) {
    f.Add("generator", &LevelOrigin::generator);
    f.Add("seed", &LevelOrigin::seed);
    f.Add("difficulty", &LevelOrigin::difficulty);
  }
};
