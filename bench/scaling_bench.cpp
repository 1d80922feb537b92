// How the cost of a level frame grows with the work in it: against the size of the swarm
// behind the bee (30, 100, 300 followers), and against the number of objects on the track
// (72, 720, 7,200) where the extra objects lie further along a longer track, so that the
// bee meets the same things in every run and only the far objects differ.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/template.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/spline/spline_follower.h"
#include "game/flow/game_manager.h"
#include "game/levels/level_manager.h"
#include "game/player/player_follower_manager.h"
#include "game/player/player_main.h"
#include "game/track/honey_walls.h"
#include "game/track/interactable_base.h"

#include "alloc_counter.h"
#include "headless_game.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;
using bench::Finger;
using bench::HeadlessGame;
using bench::kDt;
using bench::kMainLevel;  // Level01: the layout the figures have always used (see headless_game.h)

// Level01 with its track run `copies` times end to end and its track objects repeated on
// every copy at the same place within it. One copy is the shipped level.
std::shared_ptr<engine::Template> LongerLevel(int copies) {
  std::ifstream in(fs::path(BEELINE_SOURCE_DIR) / "assets/Levels/MainLevels/Level01.json");
  json level = json::parse(in);
  json* track = nullptr;
  json* objects = nullptr;
  json* bonus = nullptr;
  for (json& child : level["children"]) {
    const std::string name = child.value("name", "");
    if (name == "Track") track = &child;
    if (name == "TrackObjects") objects = &child;
    if (name == "BonusSpline") bonus = &child;
  }
  json& points = (*track)["components"][0]["points"];
  const json one = points;
  const float endX = one.back()[0].get<float>(), endZ = one.back()[2].get<float>();
  for (int k = 1; k < copies; ++k)
    for (std::size_t i = 1; i < one.size(); ++i)
      points.push_back({one[i][0].get<float>() + endX * static_cast<float>(k), 0, one[i][2].get<float>() + endZ * static_cast<float>(k)});
  (*bonus)["position"] = {endX * static_cast<float>(copies), 0.1, endZ * static_cast<float>(copies)};
  const json pattern = (*objects)["children"];
  json all = json::array();
  for (int k = 0; k < copies; ++k)
    for (json o : pattern) {
      json& placement = o["components"][0];
      placement["percent"] = (placement["percent"].get<float>() + static_cast<float>(k)) / static_cast<float>(copies);
      all.push_back(o);
    }
  (*objects)["children"] = all;
  return engine::Template::Parse(level, "Levels/MainLevels/Level01.json");
}

}  // namespace

// The game logic of a frame with a swarm of `followers` behind the bee, every collider
// taken out so that no physics is stepped (the figure the frame budget is set in).
static void BM_Scaling_Swarm(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  HeadlessGame g(kMainLevel, false);
  engine::World& w = *g.world;
  PlayerMain* player = g.player();
  auto* follower = player->GetComponent<engine::SplineFollower>();
  std::vector<engine::SceneObject*> clear;
  for (InteractableBase* it : w.FindObjectsOfType<InteractableBase>()) clear.push_back(&it->gameObject());
  for (HoneyWalls* wall : w.FindObjectsOfType<HoneyWalls>()) clear.push_back(&wall->gameObject());
  std::vector<engine::Transform*> swarm;
  for (int i = 0; i < count; ++i) {
    engine::SceneObject& f = w.Instantiate("Prefabs/Track/Follower", Base::B_LC_LevelManager::ObjectSpawnParent.get());
    f.transform().SetPosition(player->transform().position() + glm::vec3(0, 0, -2.0f * static_cast<float>(i % 30)));
    swarm.push_back(&f.transform());
  }
  for (engine::SceneObject* o : clear) w.Destroy(*o);
  for (auto* c : w.FindObjectsOfType<engine::Collider>()) w.Destroy(*c);
  for (auto* b : w.FindObjectsOfType<engine::Rigidbody>()) w.Destroy(*b);
  g.game->StartGame();
  w.Tick(kDt);
  auto* manager = player->GetComponent<PlayerFollowerManager>();
  for (engine::Transform* t : swarm) (void)manager->AddNewFollower(*t);
  Finger finger;
  finger.Down(w);
  auto frame = [&] {
    finger.Move(w);
    w.Tick(kDt);
  };
  // Past every join pulse (0.3 s a follower) and the start of the swarm's history.
  for (int i = 0; i < 60 * 11 + 18 * count; ++i) {
    frame();
    if (follower->percent() > 0.85) follower->SetPercent(0.05);
  }
  double seconds = 0;
  long long frames = 0, allocations = 0;
  for (auto _ : state) {
    if (follower->percent() > 0.85) {
      state.PauseTiming();
      follower->SetPercent(0.05);
      for (int i = 0; i < 60; ++i) frame();
      state.ResumeTiming();
    }
    const long long a = g_allocations.load(std::memory_order_relaxed);
    const auto t0 = Clock::now();
    w.Tick(kDt);
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    allocations += g_allocations.load(std::memory_order_relaxed) - a;
    finger.Move(w);
    ++frames;
  }
  state.counters["frame_us"] = seconds / static_cast<double>(frames) * 1e6;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["followers"] = static_cast<double>(manager->Followers.size());
}
BENCHMARK(BM_Scaling_Swarm)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

// A whole frame, physics and all, over the first 15 s of play on a track carrying
// `objects` track objects: 72 is the shipped Level01; 720 and 7,200 add copies of its
// track and objects beyond the part the bee flies, so every run meets the same things.
static void BM_Scaling_TrackObjects(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  double seconds = 0, visits = 0;
  long long frames = 0, allocations = 0;
  for (auto _ : state) {
    HeadlessGame g(kMainLevel, false, LongerLevel(objects / 72));
    engine::World& w = *g.world;
    g.game->StartGame();
    Finger finger;
    finger.Down(w);
    for (int i = 0; i < 60; ++i) finger.Move(w), w.Tick(kDt);
    double played = 0;
    for (int i = 0; i < 60 * 15; ++i) {
      finger.Move(w);
      const long long a = g_allocations.load(std::memory_order_relaxed);
      const auto t0 = Clock::now();
      w.Tick(kDt);
      played += std::chrono::duration<double>(Clock::now() - t0).count();
      allocations += g_allocations.load(std::memory_order_relaxed) - a;
      visits += static_cast<double>(w.standing().visitedLastTime());
      ++frames;
    }
    seconds += played;
    state.SetIterationTime(played);
  }
  state.counters["frame_us"] = seconds / static_cast<double>(frames) * 1e6;
  // Pickups, bursts and the swarm's growth allocate; a quiet frame does not (level bench).
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["objects"] = objects;
  // Models a view pass looked at (near the camera, or moving): the far ones cost nothing.
  state.counters["view_visits"] = visits / static_cast<double>(frames);
}
BENCHMARK(BM_Scaling_TrackObjects)->Arg(72)->Arg(720)->Arg(7200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Loading such a level: from the boot's managers to its first two frames (the colliders
// enter the physics scene at the first).
static void BM_Scaling_TrackObjectsLoad(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto level = LongerLevel(objects / 72);
    const auto t0 = Clock::now();
    HeadlessGame g(kMainLevel, false, std::move(level));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    state.PauseTiming();
    g.world.reset();  // not part of the load
    state.ResumeTiming();
  }
  state.counters["objects"] = objects;
}
BENCHMARK(BM_Scaling_TrackObjectsLoad)->Arg(72)->Arg(720)->Arg(7200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
