// A level of each world drawn as the game draws it, its props included, on this machine's
// GL (llvmpipe here) at 540 x 960: the autopilot flies the level while each frame is ticked,
// planned, drawn, finished and presented. The figures to set beside the godot3-render
// peer's frame (../shared/peers/godot3-render, run in the same session, taking turns).
//
// bench_world_render [--benchmark_filter=...]: /N draws the third level of world N
// (Level03, Level09, Level15, Level21, Level27).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/sdl/app_window.h"
#include "engine/input/input_system.h"
#include "engine/render/gl.h"
#include "engine/render/render_system.h"

#include "alloc_counter.h"
#include "game/flow/game_manager.h"
#include "headless_game.h"

namespace {
using namespace engine;

void BM_WorldLevelFrame(benchmark::State& state) {
  WindowOptions o;
  o.width = 540;
  o.height = 960;
  o.headless = true;
  o.msaa = 0;
  o.paceFrames = 0;
  o.vsync = false;
  auto opened = AppWindow::Create(o);
  if (!opened) {
    state.SkipWithError(("no GL context: " + opened.error()).c_str());
    return;
  }
  auto window = std::move(*opened);
  bench::HeadlessGame g(static_cast<int>(state.range(0) - 1) * 6 + 2);
  window->Attach(*g.world);
  g.world->System<engine::InputSystem>().SetScreenSize(540, 960);
  auto frame = [&] {
    g.world->Tick(bench::kDt);
    glFinish();
    window->Present();
  };
  g.game->StartGame();
  for (int i = 0; i < 60; ++i) frame();  // warming up: shaders, uploads, the vectors' sizes
  std::vector<double> ms;
  ms.reserve(600);
  long long allocations = 0;
  for (auto _ : state) {
    ms.clear();
    const long long before = g_allocations.load(std::memory_order_relaxed);
    for (int i = 0; i < 600 && !g.Dancing(); ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      frame();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    allocations = g_allocations.load(std::memory_order_relaxed) - before;
  }
  if (ms.empty()) {
    state.SkipWithError("the level ended before any frame was drawn");
    return;
  }
  std::sort(ms.begin(), ms.end());
  const auto stats = g.world->System<RenderSystem>().lastStats();
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(ms.size()))) - 1];
  state.counters["frames"] = static_cast<double>(ms.size());
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(ms.size());
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["triangles"] = stats.triangles;
  state.SetLabel(window->rendererName());
}
BENCHMARK(BM_WorldLevelFrame)->DenseRange(1, 5)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
