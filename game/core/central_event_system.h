#pragma once
#include <memory>
#include <vector>

#include "engine/core/task.h"
#include "game/core/events.h"

namespace Base {

// The static hub of the game's named events. Nothing exists before
// CentralEventSystemStrapping(); using an event before then throws std::logic_error
// (a missing object), as does raising through a null field.
class B_CES_CentralEventSystem {
 public:
  static engine::Task<> CentralEventSystemStrapping();
  static void DeactiveEvents();

  static std::vector<B_CES_Events*>& EventsList();

  // The events, in declaration order. Each is null until the strapping.
  static inline B_CES_Events* OnGameStateChange = nullptr;
  static inline B_CES_Events* OnAfterAwake = nullptr;
  static inline B_CES_Events* OnBeforeLevelLoaded = nullptr;
  static inline B_CES_Events* OnAfterLevelLoaded = nullptr;
  static inline B_CES_Events* OnLevelActivation = nullptr;
  static inline B_CES_Events* OnBeforeLevelEnd = nullptr;
  static inline B_CES_Events* OnBeforeLevelDisableNegative = nullptr;
  static inline B_CES_Events* OnBeforeLevelDisablePositive = nullptr;
  static inline B_CES_Events* OnAfterLevelDisableNegative = nullptr;
  static inline B_CES_Events* OnAfterLevelDisablePositive = nullptr;
  static inline B_CES_Events* OnAfterLevelEnd = nullptr;
  static inline B_CES_Events* BTN_OnStartPressed = nullptr;
  static inline B_CES_Events* BTN_OnPausePressed = nullptr;
  static inline B_CES_Events* BTN_OnMenuPressed = nullptr;
  static inline B_CES_Events* BTN_OnRestartPressed = nullptr;
  static inline B_CES_Events* BTN_OnEndGamePressed = nullptr;
  static inline B_CES_Events* OnLevelDisable = nullptr;

  // The event behind a field, or a std::logic_error when the hub is not built yet.
  static B_CES_Events& Get(B_CES_Events* field);
  // Raises the event when it has subscribers, as every raiser in the game does.
  static void Raise(B_CES_Events* field) { Get(field).InvokeEvent(); }

 private:
  static std::vector<std::unique_ptr<B_CES_Events>>& Storage();
};

}  // namespace Base
