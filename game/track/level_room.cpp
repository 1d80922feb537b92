#include "game/track/level_room.h"

#include "engine/core/frame_pool.h"
#include "engine/core/scene_object.h"
#include "engine/core/task.h"
#include "engine/core/world.h"
#include "engine/tween/tween_system.h"
#include "game/track/i_follower.h"
#include "game/track/interactable_base.h"

// Every object may tween as it is touched and wait for its return; a follower pulses with
// each join and flies to its dance. The most coroutine frames at once are the dance's, a
// frame and a task state for each follower; the joins' have been given back by then, and
// only the first level of a process takes from this room (later ones find the frames freed
// in their own lists). The constant parts cover the player, the cameras and the menus.
LevelRoom::Sizes LevelRoom::For(std::size_t interactables, std::size_t followers) {
  Sizes s;
  s.tweens = 128 + 2 * interactables + 2 * followers;
  s.waits = 32 + interactables + 2 * followers;
  s.frames = 32 + 2 * followers;
  return s;
}

void LevelRoom::PrepareForLevel(engine::World& world) {
  // One object, one track object: a count for room, in one pass without lists.
  std::size_t interactables = 0, followers = 0;
  for (const auto& o : world.objects()) {
    if (!o->activeInHierarchy() || o->isDestroyRequested()) continue;
    if (auto* i = o->GetComponent<InteractableBase>()) {
      ++interactables;
      if (dynamic_cast<IFollower*>(i)) ++followers;
    }
  }
  const Sizes s = For(interactables, followers);
  world.System<engine::TweenSystem>().Reserve(s.tweens);
  world.delays().Reserve(s.waits);
  engine::FramePool::Reserve(s.frames);
}
