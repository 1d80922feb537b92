/*
 * Hands out particle effects from the pools of its base class. Strapping claims the shared
 * instance and builds the pools, so it has to run before the first spawn; disabling gives the
 * instance up.
 */
#include "game/fx/vfx_manager.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/util/single_instance.h"

namespace Base {

engine::Task<> B_VFM_EffectsManager::VFXManagerStrapping() {
  Base::ClaimInstance(instance, *this);  // a later one still finishes its strapping
  InitiatePooller(transform());
  // Nothing above waits, so the caller gets a task that is already finished.
  return engine::Task<>::Completed();
}

PooledParticle* B_VFM_EffectsManager::SpawnAParticle(std::string_view enumToPull, const glm::vec3& positionToSpawnIn,
                                                     const glm::quat& rotationToSpawnIn) {
  engine::SceneObject* clone = SpawnObjFromPool(enumToPull, positionToSpawnIn, rotationToSpawnIn);
  return clone ? clone->GetComponent<PooledParticle>() : nullptr;
}

void B_VFM_EffectsManager::OnDisable() {
  Base::ReleaseInstance(instance, *this);
}

}  // namespace Base

BEELINE_COMPONENT(Base::B_VFM_EffectsManager, "B_VFM_EffectsManager");
