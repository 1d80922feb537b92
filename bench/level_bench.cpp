// A whole level played headless (no rendering) from the start button to the dance, beside
// the Godot 3 peer in the same run; the game logic of a frame with a 30-strong swarm; and
// the heap allocations of a frame in which nothing is picked up, spawned or started.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/services/sqlite_heap.h"
#include "engine/spline/spline_follower.h"
#include "game/flow/game_manager.h"
#include "game/levels/level_manager.h"
#include "game/player/autopilot.h"
#include "game/player/player_follower_manager.h"
#include "game/player/player_main.h"
#include "game/track/honey_walls.h"
#include "game/track/interactable_base.h"

#include "engine/render/frame_planner.h"

#include "alloc_counter.h"
#include "headless_game.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench::HeadlessGame;
using bench::kDt;
using bench::kMainLevel;

// One run of the peer: its own in-script rate over 2,400 simulated frames.
double RunGodotPeer() {
  const char* env = std::getenv("BEELINE_GODOT3_PEER");
  const fs::path project = env ? fs::path(env) : fs::path(BEELINE_SOURCE_DIR) / ".." / "shared" / "peers" / "godot3" / "project";
  if (!fs::exists(project / "project.godot")) return 0.0;
  const std::string command = "LANG=en_US.UTF-8 godot3-server --path '" + project.string() + "' --fixed-fps 60 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return 0.0;
  char line[1024];
  double fps = 0.0;
  while (std::fgets(line, sizeof line, pipe))
    if (const char* at = std::strstr(line, "sim_fps=")) fps = std::atof(at + 8);
  ::pclose(pipe);
  return fps;
}

struct LevelRun {
  long long frames = 0;  // from StartGame to the dance, timed
  double seconds = 0.0;
  double startSeconds = 0.0;  // StartGame
  long long setupAllocations = 0;  // building the level, its menu frames and StartGame
  long long playAllocations = 0;   // the level's frames up to the dance
  long long danceAllocations = 0;  // the dance's frames, until every dancer dances
  long long endAllocations = 0;    // the game-over panel and the save, once a level
  long long bulletFrameAllocations = 0;  // Bullet's part of the play and the dance
  Autopilot::LevelReport report;
  long long FrameAllocations() const { return playAllocations + danceAllocations; }
};

// The dance, from the player's model giving way to its dancer: a follower flies to its
// place for 1 to 2 s and dances 0.5 to 0.7 s later, so every dancer dances by 2.7 s; the
// game-over panel comes at 3 s.
constexpr int kDanceFrames = 170;
constexpr int kLevelEndFrames = 40;

// Apart (and never folded together), so that a heap profile tells a frame's allocations from the setup's by the
// function on its stack (heaptrack_print --filter-bt-function).
[[gnu::noipa]] void PlayToTheDance(HeadlessGame& g, LevelRun& run) {
  while (!g.Dancing() && run.frames < 60 * 120) {
    g.world->Tick(kDt);
    ++run.frames;
  }
}
[[gnu::noipa]] void PlayTheDance(HeadlessGame& g, int frames) {
  for (int i = 0; i < frames; ++i) g.world->Tick(kDt);
}
[[gnu::noipa]] void PlayTheLevelEnd(HeadlessGame& g, int frames) {
  for (int i = 0; i < frames; ++i) g.world->Tick(kDt);
}

// The counting operator new, Bullet's own blocks (its objects and trees have their own
// allocator, which the counter never sees) and what SQLite takes from the system for the
// event store.
long long Allocations() {
  return g_allocations.load() + engine::PhysicsSystem::BulletHeapAllocations() + engine::SqliteHeap::SystemAllocations();
}

LevelRun PlayLevel(int mainLevel) {
  const long long bulletBefore = engine::PhysicsSystem::BulletHeapAllocations();
  HeadlessGame g(mainLevel);
  const long long bulletSetup = engine::PhysicsSystem::BulletHeapAllocations() - bulletBefore;
  LevelRun run;
  const long long a0 = Allocations();
  const auto t0 = Clock::now();
  g.game->StartGame();
  // The start builds the level's dancers (DancerStock); timed with the frames as it
  // always was, and shown apart.
  run.startSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
  const long long a1 = Allocations();
  const long long b1 = engine::PhysicsSystem::BulletHeapAllocations();
  PlayToTheDance(g, run);
  run.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  const long long a2 = Allocations();
  PlayTheDance(g, kDanceFrames);
  const long long a3 = Allocations();
  run.bulletFrameAllocations = engine::PhysicsSystem::BulletHeapAllocations() - b1;
  PlayTheLevelEnd(g, kLevelEndFrames);
  const long long a4 = Allocations();
  run.setupAllocations = g.levelSetupAllocations + bulletSetup + (a1 - a0);
  run.playAllocations = a2 - a1;
  run.danceAllocations = a3 - a2;
  run.endAllocations = a4 - a3;
  if (auto* a = g.world->FindSystem<Autopilot>(); a && !a->reports().empty()) run.report = a->reports().back();
  return run;
}
}  // namespace

// Ours and the peer's, one after the other in each iteration, so both see the same
// phase of this machine's drifting speed. Each level is played in a World of its own; the
// allocation counters are the last level's, and first_* the first level of the process
// (which fills the pools that last for the process: coroutine frames, Bullet's blocks).
static void BM_WholeLevel_VsGodot3(benchmark::State& state) {
  double oursFrames = 0, oursSeconds = 0, peerSum = 0;
  int peerRuns = 0;
  LevelRun first, last;
  bool firstRun = true;
  for (auto _ : state) {
    last = PlayLevel(kMainLevel);
    if (std::exchange(firstRun, false)) first = last;
    oursFrames += static_cast<double>(last.frames);
    oursSeconds += last.seconds;
    if (double peer = RunGodotPeer(); peer > 0) {
      peerSum += peer;
      ++peerRuns;
    }
  }
  const double ours = oursFrames / oursSeconds;
  state.counters["ours_sim_fps"] = ours;
  state.counters["frames_per_level"] = static_cast<double>(last.frames);
  state.counters["followers"] = last.report.followersGathered;
  state.counters["knockbacks"] = last.report.knockBacks;
  // A level's frames, the first to the last of the dance: the target is none.
  state.counters["allocs_per_frame"] = static_cast<double>(last.playAllocations + last.danceAllocations) /
                                       static_cast<double>(last.frames + kDanceFrames);
  state.counters["allocs_play"] = static_cast<double>(last.playAllocations);
  state.counters["allocs_dance"] = static_cast<double>(last.danceAllocations);
  state.counters["allocs_bullet"] = static_cast<double>(last.bulletFrameAllocations);
  // 1 when SQLite's blocks are counted (its heap is ours); 0 would leave them out unseen.
  state.counters["sqlite_counted"] = engine::SqliteHeap::Installed() ? 1 : 0;
  state.counters["first_play"] = static_cast<double>(first.playAllocations);
  state.counters["first_dance"] = static_cast<double>(first.danceAllocations);
  state.counters["first_bullet"] = static_cast<double>(first.bulletFrameAllocations);
  // Not frames of a running level: apart, and never in allocs_per_frame.
  state.counters["allocs_setup"] = static_cast<double>(last.setupAllocations);
  state.counters["allocs_level_end"] = static_cast<double>(last.endAllocations);
  state.counters["start_ms"] = last.startSeconds * 1e3;
  state.SetLabel(first.FrameAllocations() + last.FrameAllocations() == 0
                     ? "level frames allocate nothing"
                     : "level frames allocate: first " + std::to_string(first.FrameAllocations()) + ", last " +
                           std::to_string(last.FrameAllocations()));
  if (peerRuns > 0) {
    state.counters["godot3_sim_fps"] = peerSum / peerRuns;
    state.counters["ratio"] = ours / (peerSum / peerRuns);
  }
}
BENCHMARK(BM_WholeLevel_VsGodot3)->Iterations(6)->Unit(benchmark::kMillisecond);

namespace {
// The level with a swarm of 30 behind the player, flying and steering, with every
// collider taken out so that a frame is the game logic alone (no physics to step).
struct SwarmScene {
  HeadlessGame game{kMainLevel, false};
  PlayerMain* player = nullptr;
  engine::SplineFollower* follower = nullptr;
  bench::Finger finger;

  explicit SwarmScene(bool withPhysics) {
    engine::World& w = *game.world;
    player = game.player();
    follower = player->GetComponent<engine::SplineFollower>();
    std::vector<engine::SceneObject*> clear;
    for (InteractableBase* it : w.FindObjectsOfType<InteractableBase>()) clear.push_back(&it->gameObject());
    for (HoneyWalls* wall : w.FindObjectsOfType<HoneyWalls>()) clear.push_back(&wall->gameObject());
    std::vector<engine::Transform*> swarm;
    for (int i = 0; i < 30; ++i) {
      engine::SceneObject& f = w.Instantiate("Prefabs/Track/Follower", Base::B_LC_LevelManager::ObjectSpawnParent.get());
      f.transform().SetPosition(player->transform().position() + glm::vec3(0, 0, -2.0f * i));
      swarm.push_back(&f.transform());
    }
    // Nothing is left on the track to pick up or burst.
    for (engine::SceneObject* o : clear) w.Destroy(*o);
    if (!withPhysics) {
      for (auto* c : w.FindObjectsOfType<engine::Collider>()) w.Destroy(*c);
      for (auto* b : w.FindObjectsOfType<engine::Rigidbody>()) w.Destroy(*b);
    }
    game.game->StartGame();
    w.Tick(kDt);
    auto* manager = player->GetComponent<PlayerFollowerManager>();
    for (engine::Transform* t : swarm) {
      if (withPhysics)
        if (auto* c = t->gameObject().GetComponent<engine::Collider>()) c->SetEnabled(false);
      (void)manager->AddNewFollower(*t);
    }
    finger.Down(w);
    // Past every join pulse (30 x 0.3 s) and the start of the swarm's history.
    for (int i = 0; i < 60 * 11; ++i) Frame();
  }
  // One frame with a finger sweeping from side to side; the player is put back near the
  // start before it reaches the end of the track.
  void Frame() {
    Inject();
    game.world->Tick(kDt);
  }
  void Inject() { finger.Move(*game.world); }
  bool NearTheEnd() const { return follower->percent() > 0.85; }
  void Rewind() {
    follower->SetPercent(0.05);
    for (int i = 0; i < 60; ++i) Frame();
  }
};
}  // namespace

static void BM_GameLogicFrame_30Followers(benchmark::State& state) {
  SwarmScene scene(false);
  double frameSeconds = 0;
  long long frames = 0;
  for (auto _ : state) {
    if (scene.NearTheEnd()) {
      state.PauseTiming();
      scene.Rewind();
      state.ResumeTiming();
    }
    const auto t0 = Clock::now();
    scene.Frame();
    frameSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    ++frames;
  }
  // What the (empty) physics step of these frames cost, measured on its own right after,
  // so that the game logic can be told apart from it: 50 steps a second, 60 frames.
  auto& physics = engine::PhysicsSystem::Of(*scene.game.world);
  constexpr int kSteps = 20000;
  const auto p0 = Clock::now();
  for (int i = 0; i < kSteps; ++i) physics.OnPhysicsStep(*scene.game.world, 0.02f);
  const double stepSeconds = std::chrono::duration<double>(Clock::now() - p0).count() / kSteps;
  const double frameUs = frameSeconds / static_cast<double>(frames) * 1e6;
  const double physicsUs = stepSeconds * 1e6 * (50.0 / 60.0);
  state.counters["frame_us"] = frameUs;
  state.counters["physics_us"] = physicsUs;
  state.counters["logic_us"] = frameUs - physicsUs;
  state.counters["followers"] = static_cast<double>(scene.player->GetComponent<PlayerFollowerManager>()->Followers.size());
}
BENCHMARK(BM_GameLogicFrame_30Followers)->Unit(benchmark::kMicrosecond);

// A quiet frame with physics on: the swarm of 30 flies, the finger steers, nothing is
// touched. Counts heap allocations per frame.
static void BM_QuietFrame_Allocations(benchmark::State& state) {
  SwarmScene scene(true);
  long long frames = 0, inTick = 0, inInput = 0;
  for (auto _ : state) {
    if (scene.NearTheEnd()) {
      state.PauseTiming();
      scene.Rewind();
      state.ResumeTiming();
    }
    const long long a = g_allocations.load(std::memory_order_relaxed);
    scene.Inject();
    const long long b = g_allocations.load(std::memory_order_relaxed);
    scene.game.world->Tick(kDt);
    const long long c = g_allocations.load(std::memory_order_relaxed);
    inInput += b - a;
    inTick += c - b;
    ++frames;
  }
  // The frame itself, and the delivery of the finger's move into the input system.
  state.counters["allocs_per_tick"] = static_cast<double>(inTick) / static_cast<double>(frames);
  state.counters["allocs_per_pointer_event"] = static_cast<double>(inInput) / static_cast<double>(frames);
}
BENCHMARK(BM_QuietFrame_Allocations)->Unit(benchmark::kMicrosecond);

// The renderer's planning of a frame of the densest level, as the autopilot plays it: the
// CPU time a frame spends before its first GL call (culling, detail, order, batches, the
// sprite and screen vertices), and its heap allocations once warm.
static void BM_PlanDensestLevelFrame(benchmark::State& state) {
  // The level of the figures, or (with an argument) the third level of that world.
  HeadlessGame g(state.range(0) == 0 ? kMainLevel : static_cast<int>(state.range(0) - 1) * 6 + 2);
  engine::FramePlanner planner;
  std::vector<double> ms;
  long long allocations = 0, planned = 0;
  int items = 0;
  for (auto _ : state) {
    ms.clear();
    for (int frame = 0; frame < 2400 && !g.Dancing(); ++frame) {
      g.world->Tick(kDt);
      const long long a = g_allocations.load(std::memory_order_relaxed);
      const auto t0 = Clock::now();
      const engine::FramePlan& plan = planner.Plan(*g.world, {540, 960});
      const auto t1 = Clock::now();
      const long long b = g_allocations.load(std::memory_order_relaxed);
      benchmark::DoNotOptimize(plan.instances.data());
      if (frame < 60) continue;  // warming up: the vectors find their sizes
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      allocations += b - a;
      ++planned;
      items = std::max(items, plan.opaqueCount + plan.transparentCount + plan.culled);
    }
  }
  if (ms.empty()) {
    state.SkipWithError("the level ended before any frame was planned");
    return;
  }
  std::sort(ms.begin(), ms.end());
  state.counters["plan_median_ms"] = ms[ms.size() / 2];
  state.counters["plan_p99_ms"] = ms[static_cast<std::size_t>(0.99 * static_cast<double>(ms.size() - 1))];
  state.counters["plan_max_ms"] = ms.back();
  state.counters["allocs_per_plan"] = static_cast<double>(allocations) / static_cast<double>(planned);
  state.counters["renderers"] = items;
  state.counters["frames"] = static_cast<double>(planned);
}
BENCHMARK(BM_PlanDensestLevelFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
