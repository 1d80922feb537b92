// A spawn from a particle pool: one map lookup, a ring rotation and the placement calls.
// The allocation counter shows that a spawn creates nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/template.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "game/fx/effects_manager.h"
#include "game/fx/vfx_manager.h"

#include "alloc_counter.h"

namespace {
struct Pools {
  engine::World world;
  Base::B_VFM_EffectsManager* manager = nullptr;
  Pools() {
    engine::Log::SetEnabled(false);
    auto fx = engine::Template::ParseText(R"({"name": "CubeExplosion", "components": [
        {"type": "ParticleSystem", "duration": 1, "loop": false, "playOnAwake": true, "rateOverTime": 0,
         "bursts": [{"time": 0, "count": 24}], "maxParticles": 48, "simulationSpace": "World"},
        {"type": "PooledParticle"}]})",
                                          "Prefabs/Fx/CubeExplosion.json");
    manager = &world.CreateObject("EffectsManager").AddComponent<Base::B_VFM_EffectsManager>();
    manager->PoolsList = {{"CubeExplosion", fx, 16}, {"SphereExpo", fx, 16}};
    (void)manager->VFXManagerStrapping();
  }
};
}  // namespace

// The steady state of a running game: every clone has been shown once and is active.
static void BM_PoolSpawn_ActiveClone(benchmark::State& state) {
  Pools pools;
  for (int i = 0; i < 16; ++i) Base::EffectsManager::SpawnAParticle(Enum_Particles::CubeExplosion, glm::vec3(0), glm::quat(1, 0, 0, 0));
  long long before = g_allocations.load();
  float x = 0.0f;
  for (auto _ : state) {
    x += 0.5f;
    auto* p = Base::EffectsManager::SpawnAParticle(Enum_Particles::CubeExplosion, glm::vec3(x, 1, 2), glm::quat(1, 0, 0, 0));
    benchmark::DoNotOptimize(p);
  }
  state.counters["allocs_per_spawn"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PoolSpawn_ActiveClone);

// A clone that was switched off again since: the spawn activates it (its particle system
// plays on activation). Deactivating it again is part of the loop.
static void BM_PoolSpawn_InactiveClone(benchmark::State& state) {
  Pools pools;
  long long before = g_allocations.load();
  for (auto _ : state) {
    auto* p = Base::EffectsManager::SpawnAParticle(Enum_Particles::SphereExpo, glm::vec3(1, 1, 1), glm::quat(1, 0, 0, 0));
    p->gameObject().SetActive(false);
  }
  state.counters["allocs_per_spawn"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PoolSpawn_InactiveClone);

BENCHMARK_MAIN();
