// The physics layer under a runner level: 60 trigger gates along a winding track and a
// player (a small trigger ball on a kinematic body) carried through them, one physics
// step per 1/60 s frame, as the game runs headless.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"

#include "alloc_counter.h"

namespace {

constexpr int kFrames = 2400;  // 400 track units at 10 units a second
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kTrackLength = 404.0f;

glm::vec3 TrackPoint(float s) {
  const float k = s / kTrackLength;
  return {12.0f * std::sin(k * 3.0f * 3.14159265f), 1.5f * std::sin(k * 8.0f * 3.14159265f), s};
}

struct Lcg {
  std::uint32_t state = 12345;
  float Next() {  // in [-1, 1)
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
  }
};

struct Touches : engine::Component {
  int count = 0;
  void OnTriggerEnter(engine::Collider&) override { ++count; }
};

struct Level {
  engine::World world;
  engine::SceneObject* player = nullptr;
  Touches* touches = nullptr;
  Lcg lcg;
  float lateral = 0.0f, steer = 0.0f, target = 0.0f;
  int frame = 0;

  Level() {
    auto& track = world.CreateObject("Level");
    for (int i = 0; i < 60; ++i) {
      auto& gate = world.CreateObject("Gate", &track.transform());
      const float s = 10.0f + i * 6.5f;
      gate.transform().SetPosition(TrackPoint(s) + glm::vec3(3.0f * lcg.Next(), 0, 0));
      auto& box = gate.AddComponent<engine::BoxCollider>();
      box.SetSize({2, 2, 1});
      box.SetIsTrigger(true);
    }
    player = &world.CreateObject("Player");
    player->transform().SetPosition(TrackPoint(0));
    auto& ball = player->AddComponent<engine::SphereCollider>();
    ball.SetRadius(0.4f);
    ball.SetIsTrigger(true);
    player->AddComponent<engine::Rigidbody>().SetIsKinematic(true);
    touches = &player->AddComponent<Touches>();
    world.Tick(kFrame);
  }

  void Frame() {
    if (frame % 20 == 0) target = lcg.Next();
    steer += (target - steer) * 0.2f;
    lateral = std::clamp(lateral + steer * 5.0f * kFrame, -3.0f, 3.0f);
    const float s = std::fmod(frame * 10.0f * kFrame, 400.0f);
    player->transform().SetPosition(TrackPoint(s) + glm::vec3(lateral, 0, 0));
    player->transform().SetRotation(engine::Transform::Euler({0, 0, -0.06f * steer * 5.0f * 57.3f}));
    world.Tick(kFrame);
    ++frame;
  }
};

void BM_RunnerLevel_60Triggers(benchmark::State& state) {
  auto level = std::make_unique<Level>();
  for (int i = 0; i < kFrames; ++i) level->Frame();  // warm up: every pair met once
  const int touchesPerRun = level->touches->count;
  long long allocations = 0;
  for (auto _ : state) {
    const long long before = g_allocations.load();
    for (int i = 0; i < kFrames; ++i) level->Frame();
    allocations += g_allocations.load() - before;
  }
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["touches_per_run"] = touchesPerRun;
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * kFrames);
}
BENCHMARK(BM_RunnerLevel_60Triggers)->Unit(benchmark::kMillisecond);

// The same level while nothing moves: the step is a handful of checks.
void BM_RunnerLevel_NothingMoving(benchmark::State& state) {
  Level level;
  for (int i = 0; i < 10; ++i) level.world.Tick(kFrame);
  for (auto _ : state) level.world.Tick(kFrame);
  state.counters["simulated"] = level.world.System<engine::PhysicsSystem>().lastStepSimulated() ? 1 : 0;
}
BENCHMARK(BM_RunnerLevel_NothingMoving)->Unit(benchmark::kMicrosecond);

// The physics of a longer level: `gates` triggers 5.5 units apart (72 fill the 400 units
// the bee flies; more lie beyond it), made at the origin and then placed as a level's
// objects are, and a swarm of 30 trigger balls without bodies trailing the bee. The bee
// flies the first 400 units again and again, so only the far gates differ.
struct LongTrack {
  engine::World world;
  engine::SceneObject* player = nullptr;
  std::vector<engine::Transform*> swarm;
  int frame = 0;

  explicit LongTrack(int gates) {
    auto& track = world.CreateObject("Level");
    for (int i = 0; i < gates; ++i) {
      auto& gate = world.CreateObject("Gate", &track.transform());
      auto& box = gate.AddComponent<engine::BoxCollider>();
      box.SetSize({2, 2, 1});
      box.SetIsTrigger(true);
      gate.transform().SetPosition(TrackPoint(10.0f + static_cast<float>(i) * 5.5f));
    }
    player = &world.CreateObject("Player");
    auto& ball = player->AddComponent<engine::SphereCollider>();
    ball.SetRadius(0.4f);
    ball.SetIsTrigger(true);
    player->AddComponent<engine::Rigidbody>().SetIsKinematic(true);
    for (int i = 0; i < 30; ++i) {
      auto& f = world.CreateObject("Follower");
      auto& c = f.AddComponent<engine::SphereCollider>();
      c.SetRadius(0.3f);
      c.SetIsTrigger(true);
      swarm.push_back(&f.transform());
    }
    Frame();
    Frame();  // the first physics step: the colliders enter the scene
  }

  void Frame() {
    const float s = std::fmod(static_cast<float>(frame) * 10.0f * kFrame, 400.0f);
    player->transform().SetPosition(TrackPoint(s));
    for (std::size_t i = 0; i < swarm.size(); ++i)
      swarm[i]->SetPosition(TrackPoint(std::max(s - 1.0f - 0.3f * static_cast<float>(i), 0.0f)) + glm::vec3(0.5f, 0, 0));
    world.Tick(kFrame);
    ++frame;
  }
};

void BM_LongTrack_Frame(benchmark::State& state) {
  LongTrack level(static_cast<int>(state.range(0)));
  for (int i = 0; i < kFrames; ++i) level.Frame();
  for (auto _ : state) level.Frame();
  state.counters["gates"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LongTrack_Frame)->Arg(72)->Arg(720)->Arg(7200)->Unit(benchmark::kMicrosecond);

// Making such a level and its first step.
void BM_LongTrack_Load(benchmark::State& state) {
  for (auto _ : state) {
    auto level = std::make_unique<LongTrack>(static_cast<int>(state.range(0)));
    state.PauseTiming();
    level.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LongTrack_Load)->Arg(72)->Arg(720)->Arg(7200)->Unit(benchmark::kMillisecond);

// Thirty lost followers: bare dynamic bodies thrown by explosions, falling until they
// are frozen far below the track.
void BM_ThirtyFallingBodies(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<engine::World>();
    std::vector<engine::Rigidbody*> bodies;
    for (int i = 0; i < 30; ++i) {
      auto& o = world->CreateObject("Follower");
      o.transform().SetPosition({i * 0.5f, 1, 0});
      bodies.push_back(&o.AddComponent<engine::Rigidbody>());
    }
    world->Tick(kFrame);
    for (auto* b : bodies) {
      b->AddExplosionForce(500, b->transform().position() + glm::vec3(1, 1, 0), 15, 3);
      b->AddTorque({100, 200, 3000});
    }
    state.ResumeTiming();
    for (int i = 0; i < 300; ++i) world->Tick(kFrame);  // 5 s: all frozen by then
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  state.counters["frames_per_s"] = benchmark::Counter(300.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ThirtyFallingBodies)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
