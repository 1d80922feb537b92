#pragma once
#include <memory>

#include "engine/core/ref.h"
#include "game/core/coroutine_queue.h"
#include "game/core/manager_base.h"

namespace Base {

// The manager that owns the game's shared routine queue.
class B_CR_CoroutineRunner : public B_M_ManagerBase {
 public:
  static inline engine::Ref<B_CR_CoroutineRunner> instance;
  std::unique_ptr<B_CR_CoroutineQueue> CQ;

  engine::Task<> ManagerStrapping() override;
  engine::Task<> ManagerDataFlush() override;
};

}  // namespace Base
