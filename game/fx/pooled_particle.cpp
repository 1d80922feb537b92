/*
 * Finds the object's particle system once, at setup, and drives it from then on, either for a
 * single play or for an awaited run of replays spaced by the duration stored at setup. Without a
 * particle system a single play does nothing, while a loop throws.
 */
#include "game/fx/pooled_particle.h"

#include <stdexcept>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"

namespace Base {

void PooledParticle::SetupParticle() {
  _particleSystem = GetComponent<engine::ParticleSystem>();
  if (!_particleSystem) return;
  if (_particleSystem->isPlaying()) _particleSystem->Stop();
  _loopDelay = _particleSystem->duration;
}

PooledParticle* PooledParticle::PlayParticle() {
  if (auto* ps = _particleSystem.get()) ps->Play();
  return this;
}

engine::Task<PooledParticle*> PooledParticle::SetLoop(std::int32_t loopAmount) {
  engine::Ref<PooledParticle> self(this);
  for (std::int32_t i = 0; i < loopAmount; ++i) {
    // The component may have gone during the previous wait, so the handle is tested before any
    // member is read.
    if (!self) co_return nullptr;
    engine::ParticleSystem* ps = _particleSystem.get();
    if (!ps) throw std::logic_error(gameObject().Path() + ": PooledParticle has no particle system to loop");
    ps->Stop();
    ps->Play();
    co_await engine::Delay(static_cast<long long>(_loopDelay) * 1000);
  }
  co_return self ? this : nullptr;
}

}  // namespace Base

BEELINE_COMPONENT(Base::PooledParticle, "PooledParticle");
