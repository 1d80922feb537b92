/*
 * Builds the game's event objects, points the public static fields at them and lets a level's end
 * clear their temporary subscribers. Storage owns the events, while EventsList holds plain
 * pointers for DeactiveEvents to walk. Strapping has to run before Get or Raise, and running it
 * again replaces the whole set.
 */
#include "game/core/central_event_system.h"

#include <stdexcept>

namespace Base {

std::vector<B_CES_Events*>& B_CES_CentralEventSystem::EventsList() {
  static std::vector<B_CES_Events*> list;
  return list;
}

std::vector<std::unique_ptr<B_CES_Events>>& B_CES_CentralEventSystem::Storage() {
  static std::vector<std::unique_ptr<B_CES_Events>> storage;
  return storage;
}

engine::Task<> B_CES_CentralEventSystem::CentralEventSystemStrapping() {
  auto& list = EventsList();
  list.clear();
  auto& storage = Storage();
  std::vector<std::unique_ptr<B_CES_Events>> fresh;
  auto make = [&](B_CES_Events*& field) {
    // Each event is allocated on its own, so the pointer kept in the field stays valid when the
    // vector grows or is moved.
    fresh.push_back(std::make_unique<B_CES_Events>(list));
    field = fresh.back().get();
  };
  make(OnGameStateChange);
  make(OnBeforeLevelLoaded);
  make(OnAfterLevelLoaded);
  make(OnLevelActivation);
  make(BTN_OnStartPressed);
  make(BTN_OnPausePressed);
  make(BTN_OnMenuPressed);
  make(BTN_OnRestartPressed);
  make(OnBeforeLevelEnd);
  make(OnBeforeLevelDisableNegative);
  make(OnBeforeLevelDisablePositive);
  make(OnAfterLevelDisableNegative);
  make(OnAfterLevelDisablePositive);
  make(OnAfterLevelEnd);
  make(OnLevelDisable);
  make(BTN_OnEndGamePressed);
  make(OnAfterAwake);
  // The previous generation is retired, not freed, so a raise running while the hub is
  // rebuilt finishes on the events it began with.
  static std::vector<std::unique_ptr<B_CES_Events>> retired;
  // One generation is kept: a third strapping frees the events of the first, so a pointer to an
  // event must not be held across two rebuilds.
  retired = std::move(storage);
  storage = std::move(fresh);
  // Raising OnLevelDisable thus strips the non-constant functions from the listed events.
  OnLevelDisable->AddFunction(EventFunction::Static<&B_CES_CentralEventSystem::DeactiveEvents>(), true);
  return engine::Task<>::Completed();
}

void B_CES_CentralEventSystem::DeactiveEvents() {
  for (B_CES_Events* e : EventsList()) e->DeleteNonConstantFunctions();
}

B_CES_Events& B_CES_CentralEventSystem::Get(B_CES_Events* field) {
  if (!field) throw std::logic_error("The central event system has not been built: Object reference not set");
  return *field;
}

}  // namespace Base
