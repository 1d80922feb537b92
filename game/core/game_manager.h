#pragma once
#include <memory>

#include "engine/core/ref.h"
#include "game/core/manager_base.h"
#include "game/save/save_system_editor.h"

namespace Base {

// The game manager: owns the save registry through which all stored data is reached.
// The first one strapped becomes `instance`; a later one destroys its own scene object
// but still finishes its strapping.
class B_GM_GameManager : public B_M_ManagerBase {
 public:
  static inline engine::Ref<B_GM_GameManager> instance;

  // Created at strapping; kept (not released) by the flush.
  std::unique_ptr<SaveSystemEditor> Save;

  engine::Task<> ManagerStrapping() override;
  engine::Task<> ManagerDataFlush() override;
};

}  // namespace Base
