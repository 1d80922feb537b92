// Frame overhead of the runtime: empty updates, event raises, routines, instantiation.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/core/routine.h"
#include "engine/core/registry.h"
#include "engine/core/template.h"
#include "engine/core/world.h"
#include "game/core/central_event_system.h"

#include "alloc_counter.h"

namespace {
// Does nothing, so that a tick over many of these costs only the engine's own visit to each
// component.
struct Empty : engine::Component {
  void Update() override {}
};

// Never finishes: each resume goes straight back to waiting, so the set of waiting routines keeps
// its size from tick to tick.
struct Waiter : engine::Component {
  engine::Routine Loop() {
    for (;;) co_await engine::NextFrame{};
  }
};

// A float, an int and a reference, so that instantiation has fields of different kinds to fill
// from the level's JSON.
struct Spin : engine::Component {
  float Speed = 1;
  int Count = 0;
  engine::Ref<engine::SceneObject> Target;
  static void Fields(engine::FieldList<Spin>& f) {
    f.Add("Speed", &Spin::Speed).Add("Count", &Spin::Count).Add("Target", &Spin::Target);
  }
};

struct Counter {
  int n = 0;
  void Hit() { ++n; }
};
}  // namespace

// The registered name must match the "type" written in the level of BM_Instantiate_200ObjectLevel.
BEELINE_COMPONENT(Spin, "BenchSpin");

static void BM_Tick_10000EmptyUpdates(benchmark::State& state) {
  engine::World world;
  for (int i = 0; i < 10000; ++i) world.CreateObject("o").AddComponent<Empty>();
  // One tick goes untimed, so that first-tick work stays out of the figure.
  world.Tick(1.0f / 60);
  for (auto _ : state) world.Tick(1.0f / 60);
  // The flags divide the elapsed time by iterations times 10000, giving seconds per component: a
  // tick of 50 us comes out as 5e-9, or 5 ns.
  state.counters["ns_per_component"] = benchmark::Counter(10000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert) ;
}
BENCHMARK(BM_Tick_10000EmptyUpdates)->Unit(benchmark::kMicrosecond);

static void BM_RaiseEvent_10Subscribers(benchmark::State& state) {
  (void)Base::B_CES_CentralEventSystem::CentralEventSystemStrapping();
  auto* e = Base::B_CES_CentralEventSystem::OnGameStateChange;
  Counter counters[10];
  for (auto& c : counters) e->AddFunction(Base::EventFunction::Bind<&Counter::Hit>(c), false);
  // Read after the ten subscriptions, so that their allocations are not charged to the raises.
  long long before = g_allocations.load();
  for (auto _ : state) e->InvokeEvent();
  state.counters["allocs_per_raise"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
  benchmark::DoNotOptimize(counters[9].n);
}
BENCHMARK(BM_RaiseEvent_10Subscribers);

static void BM_Tick_10000RoutinesWaitingOneFrame(benchmark::State& state) {
  engine::World world;
  auto& host = world.CreateObject("host").AddComponent<Waiter>();
  // All 10000 routines belong to one component, so the tick's cost is that of resuming routines
  // and not of visiting objects.
  for (int i = 0; i < 10000; ++i) (void)host.StartRoutine(host.Loop());
  // Two ticks run before the count is read, which keeps the routines' start and first wait out of
  // allocs_per_tick.
  world.Tick(1.0f / 60);
  world.Tick(1.0f / 60);
  long long before = g_allocations.load();
  for (auto _ : state) world.Tick(1.0f / 60);
  state.counters["allocs_per_tick"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Tick_10000RoutinesWaitingOneFrame)->Unit(benchmark::kMicrosecond);

// A disabled component waits for its Start for good; waiting must cost no allocation.
static void BM_Tick_WithAComponentWaitingToStart(benchmark::State& state) {
  engine::World world;
  for (int i = 0; i < 100; ++i) world.CreateObject("o").AddComponent<Empty>();
  // One disabled component beside 100 enabled ones; the two ticks below let the enabled ones
  // settle before counting starts.
  world.CreateObject("disabled").AddComponent<Empty>().SetEnabled(false);
  world.Tick(1.0f / 60);
  world.Tick(1.0f / 60);
  long long before = g_allocations.load();
  for (auto _ : state) world.Tick(1.0f / 60);
  state.counters["allocs_per_tick"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Tick_WithAComponentWaitingToStart);

static void BM_Instantiate_200ObjectLevel(benchmark::State& state) {
  // The root and 199 children make the 200 objects. Child 2, for example, sits at (2, 0, 4) with
  // rotation (0, 6, 0) and Count 2, and its Target names the root by id.
  nlohmann::json level = {{"name", "Level"}, {"id", "root"}, {"children", nlohmann::json::array()}};
  for (int i = 0; i < 199; ++i)
    level["children"].push_back({{"name", "Obj" + std::to_string(i)},
                                 {"id", "o" + std::to_string(i)},
                                 {"position", {i * 1.0, 0, i * 2.0}},
                                 {"rotation", {0, i * 3.0, 0}},
                                 {"components", {{{"type", "BenchSpin"}, {"Speed", 2.5}, {"Count", i}, {"Target", "#root"}}}}});
  // Parsed once outside the loop, so that the timing covers building objects from a ready template
  // and not reading JSON.
  auto tpl = engine::Template::Parse(level, "bench.json");
  engine::World world;
  for (auto _ : state) {
    auto& root = world.Instantiate(*tpl);
    // Destroying the copy and the zero-length tick after it run with the timer paused, so they are
    // not measured and levels do not pile up between iterations.
    state.PauseTiming();
    world.Destroy(root);
    world.Tick(0.0f);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Instantiate_200ObjectLevel)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
