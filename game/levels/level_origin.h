#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/registry.h"

// Where a level came from, when a tool made it: the generator's seed and difficulty (and
// the world it was laid out for, when it was given one), so the same layout can be made
// again. The seed also places the level's set dressing; nothing else of it acts in the game.
class LevelOrigin : public engine::Component {
 public:
  std::string generator;
  int seed = 0;
  float difficulty = 0.0f;
  std::string world;

  static void Fields(engine::FieldList<LevelOrigin>& f) {
    f.Add("generator", &LevelOrigin::generator);
    f.Add("seed", &LevelOrigin::seed);
    f.Add("difficulty", &LevelOrigin::difficulty);
    f.Add("world", &LevelOrigin::world);
  }
};
