/*
 * Connects a level object with the event hub: the subscriptions made in Awake last until OnDisable
 * raises OnLevelDisable, and in between a loaded level puts its number in the main save.
 */
#include "game/levels/level_preparator.h"

#include "engine/platform/log.h"
#include "game/core/central_event_system.h"
#include "game/save/save_enums.h"
#include "game/save/save_system.h"

namespace Base {

void B_LC_LevelPreparator::Awake() {
  using C = B_CES_CentralEventSystem;
  C::Get(C::OnAfterLevelLoaded).AddFunction(EventFunction::Bind<&B_LC_LevelPreparator::OnLevelInitate>(*this), false);
  C::Get(C::OnLevelActivation).AddFunction(EventFunction::Bind<&B_LC_LevelPreparator::OnLevelCommand>(*this), false);
}

void B_LC_LevelPreparator::OnDisable() {
  // The scene may be torn down after the hub is gone (or before it was built).
  if (auto* e = B_CES_CentralEventSystem::OnLevelDisable) e->InvokeEvent();
}

void B_LC_LevelPreparator::OnLevelInitate() {
  // Holds only while the event is being handled: B_LC_LevelManager writes its list index under the
  // same key afterwards.
  SaveSystem::SetData(Enum_Saves::MainSave, Enum_MainSave::PlayerLevel, levelCount);
  engine::Log::Info("Level Loaded");
}

void B_LC_LevelPreparator::OnLevelCommand() { engine::Log::Info("Level Started"); }

}  // namespace Base

BEELINE_COMPONENT(Base::B_LC_LevelPreparator, "B_LC_LevelPreparator");
