#pragma once
#include <cstdint>

#include "engine/core/task.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/particle_system.h"
#include "game/pool/pooled_object.h"

namespace Base {

// The pooled side of a particle effect: set up once when its pool is built, then played
// on demand, once or several times in a row.
class PooledParticle : public engine::Component, public B_OPS_IPooledObject {
 public:
  void OnFirstSpawn() override { SetupParticle(); }
  void OnObjectSpawn() override {}
  void OnRespawn() override {}

  // Plays the effect; returns this component so a spawn and a play chain.
  PooledParticle* PlayParticle();
  // Plays the effect `loopAmount` times, each replay after the effect's duration cut to
  // whole seconds (a 2.5 s effect replays every 2000 ms, a 0.5 s one at once), and yields
  // this component 0 .. 999 ms after the last play. A count below 1 yields at once. The
  // task fails when the effect has no particle system, and yields nothing if the effect
  // is destroyed on the way.
  engine::Task<PooledParticle*> SetLoop(std::int32_t loopAmount);

  float loopDelay() const { return _loopDelay; }
  engine::ParticleSystem* particleSystem() const { return _particleSystem.get(); }

 private:
  void SetupParticle();

  float _loopDelay = 0.0f;
  engine::Ref<engine::ParticleSystem> _particleSystem;
};

}  // namespace Base
