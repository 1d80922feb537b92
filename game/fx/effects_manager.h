#pragma once
#include <string_view>
#include <type_traits>

#include "engine/core/task.h"
#include "game/fx/vfx_manager.h"

namespace Base {

// The static way to the registered particle effects manager.
class EffectsManager {
 public:
  EffectsManager() = delete;

  static engine::Task<> EffectsManagerStrapping() { return engine::Task<>::Completed(); }

  // Nothing when no manager is registered or it has no such pool.
  template <class V>
  static PooledParticle* SpawnAParticle(const V& enumToPull, const glm::vec3& positionToSpawnIn,
                                        const glm::quat& rotationToSpawnIn) {
    B_VFM_EffectsManager* manager = B_VFM_EffectsManager::instance.get();
    if (!manager) return nullptr;
    return manager->SpawnAParticle(enumToPull, positionToSpawnIn, rotationToSpawnIn);
  }
};

}  // namespace Base
