// Tweens: advancing and creating 64,000 float value tweens (10 s, out-quad), the workload
// of the JavaScript peers in shared/peers/tweens-js.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/world.h"
#include "engine/tween/tweens.h"

#include "alloc_counter.h"

namespace {
constexpr int kTweens = 64000;
constexpr float kFrame = 1.0f / 60.0f;

void CreateAll(std::vector<float>& values) {
  for (int i = 0; i < kTweens; ++i) {
    // Each tween keeps this raw pointer, so `values` must not be resized while tweens are alive.
    float* v = &values[static_cast<std::size_t>(i)];
    engine::Tweens::To<float>([v] { return *v; }, [v](float x) { *v = x; }, 10.0f, 10.0f);
  }
}

void BM_Advance64kFloatTweens(benchmark::State& state) {
  engine::World world;
  auto& tweens = world.System<engine::TweenSystem>();
  tweens.Reserve(kTweens);
  std::vector<float> values(kTweens, 0.0f);
  CreateAll(values);
  tweens.Advance(0.0f);  // start-up reads the start values
  int frames = 0;
  for (auto _ : state) {
    tweens.Advance(kFrame);
    // 300 frames of 1/60 s come to 5 s, half of each tween's duration.
    if (++frames == 300) {  // stay well inside the 10 s so every tween stays in flight
      state.PauseTiming();
      tweens.KillAll();
      // The getters read the start values at the next Advance, so without this reset the new
      // tweens would start part way to 10.
      std::fill(values.begin(), values.end(), 0.0f);
      CreateAll(values);
      tweens.Advance(0.0f);
      frames = 0;
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(values.data());
  // Elapsed time divided by iterations times 64,000: an iteration of 1 ms gives about 15.6 ns per
  // tween.
  state.counters["per_tween_ns"] =
      benchmark::Counter(static_cast<double>(kTweens), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Advance64kFloatTweens)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Create64kFloatTweens(benchmark::State& state) {
  engine::World world;
  auto& tweens = world.System<engine::TweenSystem>();
  std::vector<float> values(kTweens, 0.0f);
  CreateAll(values);  // warms the pools
  tweens.KillAll();
  long long allocations = 0;
  for (auto _ : state) {
    // Counted around CreateAll alone, which keeps allocations made by KillAll out of the figure.
    long long before = g_allocations.load();
    CreateAll(values);
    allocations += g_allocations.load() - before;
    state.PauseTiming();
    // Clearing untimed means each iteration creates the same 64,000 tweens instead of piling them
    // onto the previous batch.
    tweens.KillAll();
    state.ResumeTiming();
  }
  state.counters["allocs_per_tween"] =
      static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * kTweens);
}
BENCHMARK(BM_Create64kFloatTweens)->Unit(benchmark::kMillisecond)->MinTime(1.0);
}  // namespace

BENCHMARK_MAIN();
