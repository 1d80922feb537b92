#pragma once
#include "game/util/action.h"

namespace Base {

// What the objects of a level say happened, for the game's flow, which sits above them
// and listens: a level object raises, it never calls up into the flow.
struct LevelSignals {
  // The bee reached the end of its bonus stretch: the level ends, successfully or not,
  // and the game-over menu follows `delay` seconds later. Heard by the game manager.
  static inline Action<bool, float> LevelEnded;
};

}  // namespace Base
