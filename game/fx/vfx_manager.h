#pragma once
#include "engine/core/task.h"
#include "engine/core/enum_names.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "game/fx/pooled_particle.h"
#include "game/pool/pooler_base.h"

// The particle effects; each member's name is the name of its pool.
BEELINE_ENUM(Enum_Particles, int, CubeExplosion, SphereExpo, PickupPop)

namespace Base {

// The particle effects manager: a pooler whose pools hold effect objects, built under
// the manager at start-up. Effects are spawned by naming their pool and come back
// placed and turned but not played.
class B_VFM_EffectsManager : public B_OPS_Pooler_Base {
 public:
  static inline engine::Ref<B_VFM_EffectsManager> instance;

  static void Fields(engine::FieldList<B_VFM_EffectsManager>& f) { PoolerFields(f); }

  // Registers this manager unless one is registered (then this one's object goes), and
  // builds its pools under its own transform either way.
  engine::Task<> VFXManagerStrapping();

  // The spawned effect's PooledParticle, or nothing when there is no such pool (or the
  // clone has no PooledParticle).
  PooledParticle* SpawnAParticle(std::string_view enumToPull, const glm::vec3& positionToSpawnIn,
                                 const glm::quat& rotationToSpawnIn);
  template <class V>
    requires(!std::is_convertible_v<const V&, std::string_view>)
  PooledParticle* SpawnAParticle(const V& enumToPull, const glm::vec3& positionToSpawnIn, const glm::quat& rotationToSpawnIn) {
    return SpawnAParticle(std::string_view(TextOf(enumToPull)), positionToSpawnIn, rotationToSpawnIn);
  }

  void OnDisable() override;
};

}  // namespace Base
