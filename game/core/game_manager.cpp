/*
 * Builds the save registry at strapping and holds the instance slot until the flush empties it.
 */
#include "game/core/game_manager.h"

#include <exception>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace Base {

engine::Task<> B_GM_GameManager::ManagerStrapping() {
  if (!instance)
    instance = this;
  else
    world().Destroy(gameObject());
  // This is no coroutine, so a throw would leave the call itself; the catch moves it into the
  // returned task.
  try {
    Save = std::make_unique<SaveSystemEditor>();
  } catch (...) {
    return engine::Task<>::FromException(std::current_exception());
  }
  return engine::Task<>::Completed();
}

engine::Task<> B_GM_GameManager::ManagerDataFlush() {
  instance.reset();
  return engine::Task<>::Completed();
}

}  // namespace Base

BEELINE_COMPONENT(Base::B_GM_GameManager, "B_GM_GameManager");
