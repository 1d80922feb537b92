// The level generator: laying out and checking one level; and loading the biggest shipped
// level (parsing its file, then building it in a World).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/template.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "game/core/central_event_system.h"
#include "tools/level_gen/level_gen.h"

namespace {
namespace fs = std::filesystem;

void BM_GenerateLevel_Hardest(benchmark::State& state) {
  engine::Log::SetEnabled(false);
  std::uint32_t seed = 1;
  for (auto _ : state) {
    // Each pass takes the next seed, so the time averages over many layouts instead of one. The
    // count restarts at 1 whenever the function is entered, so repeated runs go through the same
    // seeds.
    GeneratedLevel g = GenerateLevel({seed++, 1.0, "Bench", 0});
    benchmark::DoNotOptimize(g.level);
  }
}
BENCHMARK(BM_GenerateLevel_Hardest)->Unit(benchmark::kMillisecond);

fs::path BiggestMainLevel() {
  fs::path biggest;
  // One pass over the directory keeps the largest size seen so far; on a tie the earlier entry
  // stays. The empty() test must come first, because file_size on an empty path would throw.
  for (const auto& e : fs::directory_iterator(fs::path(BEELINE_SOURCE_DIR) / "assets" / "Levels" / "MainLevels"))
    if (biggest.empty() || e.file_size() > fs::file_size(biggest)) biggest = e.path();
  return biggest;
}

void BM_LoadBiggestLevel_Parse(benchmark::State& state) {
  engine::Log::SetEnabled(false);
  const fs::path file = BiggestMainLevel();
  for (auto _ : state) benchmark::DoNotOptimize(engine::Template::LoadFile(file));
  state.SetLabel(file.filename().string());
}
BENCHMARK(BM_LoadBiggestLevel_Parse)->Unit(benchmark::kMillisecond);

void BM_LoadBiggestLevel_ParseAndInstantiate(benchmark::State& state) {
  engine::Log::SetEnabled(false);
  // The asset root and the event system are set up once, ahead of the loop, so their cost stays
  // out of the timing.
  engine::Resources::SetRoot(fs::path(BEELINE_SOURCE_DIR) / "assets");
  (void)Base::B_CES_CentralEventSystem::CentralEventSystemStrapping();
  const fs::path file = BiggestMainLevel();
  for (auto _ : state) {
    // A fresh World per pass keeps objects from piling up; its destruction at the end of the pass
    // is timed too.
    engine::World world;
    world.Instantiate(*engine::Template::LoadFile(file));
    benchmark::DoNotOptimize(world.objectCount());
  }
  state.SetLabel(file.filename().string());
}
BENCHMARK(BM_LoadBiggestLevel_ParseAndInstantiate)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
