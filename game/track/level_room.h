#pragma once
#include <cstddef>

namespace engine {
class World;
}

// Room, made when a level starts, for what its frames start and wait on: tweens, task and
// routine waits and the coroutine frames behind them, sized from the track objects the level
// has. A list that found its size in the frames allocated in them, each time a World met a
// bigger level than before, and the first level of a process filled the frame pool there.
class LevelRoom {
 public:
  struct Sizes {
    std::size_t tweens = 0;
    std::size_t waits = 0;   // task delays at once
    std::size_t frames = 0;  // coroutine frames and task states at once
  };
  // What a level with `interactables` track objects, `followers` of them follower pickups,
  // is given.
  static Sizes For(std::size_t interactables, std::size_t followers);
  static void PrepareForLevel(engine::World& world);
};
