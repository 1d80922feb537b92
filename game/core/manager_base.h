#pragma once
#include "engine/core/task.h"
#include "engine/core/component.h"
#include "engine/core/enum_names.h"

namespace Base {

// A manager: brought up by the boot loader in a fixed order and asked to let go when
// the boot loader is disabled. Work that could be asynchronous is done at once and an
// already-completed task is returned.
class B_M_ManagerBase : public engine::Component {
 public:
  virtual engine::Task<> ManagerStrapping() { return engine::Task<>::Completed(); }
  virtual engine::Task<> ManagerDataFlush() { return engine::Task<>::Completed(); }
};

// The managers in the order in which they must be strapped.
BEELINE_ENUM(Enum_Managers, int, B_UI_ManagerMainFrame, B_GM_GameManager, B_CF_Main_CameraFunctions,
             B_CR_CoroutineRunner, B_LC_LevelManager)

}  // namespace Base
