// Per-frame cost of the track: evaluating the spline and moving the player's follower.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/spline/spline.h"
#include "engine/spline/spline_follower.h"

namespace {
// A level-sized track: 40 points over about 400 units, winding left and right and a
// little up and down, like the main levels.
std::vector<glm::vec3> Track() {
  std::vector<glm::vec3> pts;
  for (int i = 0; i < 40; ++i) {
    float z = static_cast<float>(i) * 10.0f;
    pts.emplace_back(8.0f * std::sin(z * 0.05f), 1.5f * std::sin(z * 0.02f), z);
  }
  return pts;
}
}  // namespace

static void BM_SplineEvaluate(benchmark::State& state) {
  engine::Spline spline(Track());
  double p = 0.0;
  for (auto _ : state) {
    p += 0.000613;
    if (p > 1.0) p -= 1.0;
    benchmark::DoNotOptimize(spline.Evaluate(p));
  }
}
BENCHMARK(BM_SplineEvaluate);

static void BM_SplineBuildTable(benchmark::State& state) {
  auto pts = Track();
  engine::Spline spline;
  for (auto _ : state) {
    spline.SetPoints(pts);
    benchmark::DoNotOptimize(spline.length());
  }
}
BENCHMARK(BM_SplineBuildTable)->Unit(benchmark::kMicrosecond);

static void BM_SplineProject(benchmark::State& state) {
  engine::Spline spline(Track());
  float z = 0.0f;
  for (auto _ : state) {
    z = std::fmod(z + 3.7f, 390.0f);
    benchmark::DoNotOptimize(spline.Project({2.0f, 0.0f, z}));
  }
}
BENCHMARK(BM_SplineProject)->Unit(benchmark::kMicrosecond);

// One frame of the player's follower while steering: move along the track (Update), then
// place again with the offsets written during the frame (LateUpdate).
static void BM_FollowerFrame(benchmark::State& state) {
  engine::World world;
  auto& track = world.CreateObject("Track").AddComponent<engine::SplineComputer>();
  track.SetPoints(Track());
  auto& follower = world.CreateObject("Bee").AddComponent<engine::SplineFollower>();
  follower.spline = &track;
  follower.wrapMode = engine::SplineWrapMode::Loop;
  follower.followSpeed = 10.0f;
  follower.Restart(0.0);
  engine::Time::deltaTime = 1.0f / 60.0f;
  float x = 0.0f;
  for (auto _ : state) {
    follower.Update();
    x = x > 3.0f ? -3.0f : x + 0.01f;
    follower.motion.offset.x = x;
    follower.motion.rotationOffset.z = -x * 7.0f;
    follower.LateUpdate();
    benchmark::DoNotOptimize(follower.transform().position());
  }
}
BENCHMARK(BM_FollowerFrame);

BENCHMARK_MAIN();
