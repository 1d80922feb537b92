/*
 * Creates the routine queue at strapping, starts its loop at once and then hands over to the base
 * step; the flush empties the instance slot and leaves the queue with this component.
 */
#include "game/core/coroutine_runner.h"

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/util/single_instance.h"

namespace Base {

engine::Task<> B_CR_CoroutineRunner::ManagerStrapping() {
  Base::ClaimInstance(instance, *this);  // a later one still finishes its strapping
  CQ = std::make_unique<B_CR_CoroutineQueue>(*this);
  CQ->StartLoop();
  return B_M_ManagerBase::ManagerStrapping();
}

engine::Task<> B_CR_CoroutineRunner::ManagerDataFlush() {
  instance = nullptr;
  return B_M_ManagerBase::ManagerDataFlush();
}

}  // namespace Base

BEELINE_COMPONENT(Base::B_CR_CoroutineRunner, "B_CR_CoroutineRunner");
