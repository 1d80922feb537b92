// Rendering benchmarks on this machine's GL (Mesa llvmpipe when there is no GPU):
//  - the runner scene (a 400-quad track ribbon, ground, a bee of primitives with
//    translucent wings, a 30-strong swarm, 60 track objects, one light, fog, a gradient
//    sky and a vignette) at 540 x 960: frame time median and p99 over 600 frames after
//    60 warm-up frames, each frame finished (glFinish) and presented;
//  - launch to the first drawn frame: this program started again with --first-frame,
//    timed from just before the spawn until the child reports its first finished frame.
// Also: `bench_render --shot=FILE.png` saves frame 661 of the scene for a look;
// `--display` draws into a window on $DISPLAY (e.g. an Xvfb) instead of offscreen.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/app/sdl/app_window.h"
#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/frame_planner.h"
#include "engine/render/gl.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/post_process_volume.h"
#include "engine/render/render_system.h"
#include "engine/render/sky.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

#include "alloc_counter.h"

// Builds a fixed bee-on-a-track scene in a World and times it in several ways: whole frames
// through a GL window, the planning step alone, a menu's planning, and a fresh process up to its
// first frame. BuildRunnerScene fills the world and returns a RunnerScene of pointers into it;
// Step then moves those objects, and World::Tick must follow to process the new positions. All
// scene motion comes from the time step and one seeded generator, so runs with the same number of
// steps see the same scene. main chooses between the benchmarks and the two single-run modes,
// FirstFrame and Shot.
extern char** environ;

namespace {
using namespace engine;

constexpr int kWidth = 540, kHeight = 960;
constexpr float kTrackLength = 396.0f;
constexpr int kTrackSegments = 400;
constexpr int kFollowers = 30;
constexpr int kObjects = 60;
constexpr int kHistory = 64;

// Position on the track at distance s along Z, with s clamped to the track's ends. At s = 66, u is
// 1/6, so x = 12 * sin(pi/2) = 12, y is about 1.3 and z = 66.
glm::vec3 TrackPoint(float s) {
  const float u = std::clamp(s / kTrackLength, 0.0f, 1.0f);
  return {12.0f * std::sin(u * glm::two_pi<float>() * 1.5f), 1.5f * std::sin(u * glm::two_pi<float>() * 2.0f), u * kTrackLength};
}

struct Frame {
  glm::vec3 position, right, up, forward;
};
// Builds an orthonormal frame from the track point at s and the one 0.5 further on. s stops at
// 395.5 because TrackPoint clamps at 396: beyond that the two points would draw together and at
// the end coincide, leaving a zero vector to normalize. Z grows along the whole track, so forward
// is not vertical and the cross product with world up does not vanish.
Frame TrackFrame(float s) {
  s = std::clamp(s, 0.0f, kTrackLength - 0.5f);
  Frame f;
  f.position = TrackPoint(s);
  f.forward = glm::normalize(TrackPoint(s + 0.5f) - f.position);
  f.right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), f.forward));
  f.up = glm::cross(f.forward, f.right);
  return f;
}

struct Bee {
  Transform* root = nullptr;
  // Hinge transforms, not the wing quads; index 0 is the one on the -X side, which Step relies on
  // to mirror the flapping.
  std::vector<Transform*> wings;
};

// Animation state carried from one Step to the next. The Transform pointers refer to objects in
// the World given to BuildRunnerScene, so that World must outlive any use of them.
struct RunnerScene {
  Bee player;
  std::vector<Bee> followers;
  std::vector<glm::vec3> offsets;
  // Ring buffer of the player's latest positions, with head as the next slot to write. It starts
  // as zeros, so a follower heads for the origin until its slot has been written; the last one,
  // which looks 30 steps back, reads a real position from step 31 on.
  std::vector<glm::vec3> history = std::vector<glm::vec3>(kHistory, glm::vec3(0.0f));
  int head = 0;
  Transform* camera = nullptr;
  float s = 6.0f, lateral = 0.0f, steer = 0.0f, time = 0.0f;
  std::uint32_t rng = 20261223;
  // Linear congruential step modulo 2^32. The low 8 bits are dropped and the remaining 24 divided
  // by 2^24, which a float holds exactly, so the result lies in [0, 1) and does not round up to 1.
  float Rand() {
    rng = rng * 1103515245u + 12345u;
    return static_cast<float>(rng >> 8) / 16777216.0f;
  }
};

// Position and scale are local to parent; with a null parent, as for the track objects, they serve
// as world values.
MeshRenderer& Shape(World& w, Transform* parent, MeshShape shape, glm::vec3 pos, glm::vec3 scale, glm::vec4 color) {
  SceneObject& o = w.CreateObject("Part", parent);
  o.transform().SetLocalPosition(pos);
  o.transform().SetLocalScale(scale);
  auto& r = o.AddComponent<MeshRenderer>();
  r.SetMesh(shape);
  r.material().SetColor(color);
  return r;
}

Bee MakeBee(World& w, float scale) {
  Bee bee;
  SceneObject& root = w.CreateObject("Bee");
  root.transform().SetLocalScale(glm::vec3(scale));
  bee.root = &root.transform();
  // The capsule stands along Y; lay it along the bee's forward.
  auto& body = Shape(w, bee.root, MeshShape::Capsule, {0, 0, 0}, {0.6f, 0.5f, 0.6f}, HexColor("#FFC928"));
  body.transform().SetLocalEulerAngles({90, 0, 0});
  for (float sx : {-1.0f, 1.0f}) Shape(w, bee.root, MeshShape::Sphere, {0.16f * sx, 0.12f, 0.52f}, glm::vec3(0.18f), {1, 1, 1, 1});
  // Each wing hangs from a pivot at the body, shifted outward by 0.35, half of its 0.7 scale.
  // Turning the pivot about Z therefore swings the wing around its root instead of its middle.
  for (float sx : {-1.0f, 1.0f}) {
    SceneObject& pivot = w.CreateObject("WingPivot", bee.root);
    pivot.transform().SetLocalPosition({0.12f * sx, 0.25f, 0.05f});
    auto& wing = Shape(w, &pivot.transform(), MeshShape::Quad, {0.35f * sx, 0, 0}, {0.7f, 0.4f, 1}, {1, 1, 1, 0.45f});
    wing.material().SetDoubleSided(true);
    // A quarter turn about X lays the quad's 0.4 side along the bee's length.
    wing.transform().SetLocalEulerAngles({90, 0, 0});
    bee.wings.push_back(&pivot.transform());
  }
  return bee;
}

// The order of the Rand calls is part of the scene: 60 draws for the objects, then three per
// follower, and Step continues the same sequence for steering. Adding, removing or moving a draw
// changes everything after it, and with it the frames being compared.
RunnerScene BuildRunnerScene(World& w) {
  RunnerScene scene;
  SceneObject& sun = w.CreateObject("Sun");
  sun.transform().SetEulerAngles({50, 30, 0});
  sun.AddComponent<DirectionalLight>();
  SceneObject& env = w.CreateObject("Environment");
  auto& sky = env.AddComponent<Sky>();
  sky.SetMaterial(std::make_shared<Material>(Material::SkyGradient(HexColor("#6EC6F5"), HexColor("#E9F7FF"))));
  auto& volume = env.AddComponent<PostProcessVolume>();
  volume.profile().AddSettings<Vignette>().SetIntensity(0.35f);

  RibbonStyle style;
  style.width = 8.0f;
  style.color = HexColor("#FFF1D0");
  style.edgeColor = HexColor("#F2C46B");
  style.edgeFraction = 0.08f;
  std::vector<RibbonPoint> points;
  // kTrackSegments + 1 points bound 400 segments. The last asks for s = 396 and gets the clamped
  // 395.5, so the final segment is about half as long as the others.
  for (int i = 0; i <= kTrackSegments; ++i) {
    Frame f = TrackFrame(kTrackLength * static_cast<float>(i) / kTrackSegments);
    points.push_back({f.position, f.up, f.forward, 1.0f});
  }
  SceneObject& track = w.CreateObject("TrackRibbon");
  auto& ribbon = track.AddComponent<MeshRenderer>();
  ribbon.SetOwnedMesh(Mesh::Ribbon(points, style));
  ribbon.material().SetDepthBias(1.0f);

  SceneObject& ground = w.CreateObject("Ground");
  // The track dips to y = -1.5 at its lowest, so a ground at -2.2 stays below it.
  ground.transform().SetPosition({0, -2.2f, 200});
  ground.transform().SetLocalScale({16, 1, 46});
  ground.AddComponent<MeshRenderer>().SetMesh(MeshShape::Plane);
  ground.GetComponent<MeshRenderer>()->material().SetColor(HexColor("#8ED16F"));

  const glm::vec4 colors[5] = {HexColor("#FF4D4D"), HexColor("#3DDC84"), HexColor("#8A6CFF"), HexColor("#FFB000"), HexColor("#4DA6FF")};
  const MeshShape shapes[3] = {MeshShape::Box, MeshShape::Sphere, MeshShape::Cylinder};
  const glm::vec3 sizes[3] = {glm::vec3(1.4f), glm::vec3(1.6f), {1.0f, 1.2f, 1.0f}};
  const float heights[3] = {0.7f, 0.8f, 1.2f};
  // Objects stand 6.4 units apart, from s = 14 to 14 + 59 * 6.4 = 391.6, each shifted sideways by
  // a value in [-3, 3). Shape and colour cycle with periods 3 and 5, so a combination repeats
  // after 15 objects. Size and height share the shape's index and must stay in step with it: the
  // box's lift of 0.7 is half its 1.4 size.
  for (int k = 0; k < kObjects; ++k) {
    Frame f = TrackFrame(14.0f + static_cast<float>(k) * (384.0f / kObjects));
    float lat = (scene.Rand() * 2.0f - 1.0f) * 3.0f;
    auto& r = Shape(w, nullptr, shapes[k % 3], f.position + f.right * lat + f.up * heights[k % 3], sizes[k % 3], colors[k % 5]);
    r.transform().SetRotation(Transform::LookRotation(f.forward, f.up));
  }

  scene.player = MakeBee(w, 1.0f);
  for (int i = 0; i < kFollowers; ++i) {
    scene.followers.push_back(MakeBee(w, 0.6f));
    // Sideways within 1.5, up or down within 0.6, and 1 to 3 units behind. Braced initializers are
    // evaluated left to right, which fixes the order of the three draws.
    scene.offsets.push_back({(scene.Rand() - 0.5f) * 3.0f, (scene.Rand() - 0.5f) * 1.2f, -1.0f - scene.Rand() * 2.0f});
  }
  SceneObject& cam = w.CreateObject("Main Camera");
  auto& camera = cam.AddComponent<Camera>();
  camera.fieldOfView = 60.0f;
  scene.camera = &cam.transform();
  return scene;
}

// The same motion as the peer: forward at 10 units/s, smooth pseudo-random steering with
// banking, followers chasing the player's recent positions, flapping wings.
void Step(RunnerScene& sc, float dt) {
  sc.time += dt;
  // The wrap comes at 376, short of the track's end. From s = 6 the 660 frames of a benchmark
  // cover 110 units, so they end near 116 without a jump.
  sc.s = std::fmod(sc.s + 10.0f * dt, kTrackLength - 20.0f);
  // Picks a new sideways target in [-3, 3) about every 45 steps, or 0.75 s at 60 steps a second.
  if (static_cast<int>(sc.time * 60.0f) % 45 == 0) sc.steer = (sc.Rand() * 2.0f - 1.0f) * 3.0f;
  const float before = sc.lateral;
  // Moves a fraction of the way to the target; the cap at 1 prevents overshooting when dt exceeds
  // 0.2 s. At 1/60 s the fraction is 1/12, so from 0 towards 3 the first step is 0.25.
  sc.lateral += (sc.steer - sc.lateral) * std::min(1.0f, 5.0f * dt);
  Frame f = TrackFrame(sc.s);
  glm::vec3 pos = f.position + f.right * sc.lateral + f.up * 0.9f;
  sc.player.root->SetPosition(pos);
  // Banking in degrees follows the sideways speed: a move of 0.25 in 1/60 s is 15 units a second,
  // giving a roll of -51. The lower bound on dt avoids a division by zero.
  const float roll = -(sc.lateral - before) / std::max(dt, 1e-4f) * 3.4f;
  sc.player.root->SetRotation(Transform::LookRotation(f.forward, f.up) * Transform::Euler({0, 0, roll}));
  sc.history[static_cast<std::size_t>(sc.head)] = pos;
  for (int i = 0; i < kFollowers; ++i) {
    // Follower i reads the position from i + 1 steps ago. Adding kHistory keeps the index from
    // going negative: with head = 0 and i = 29 it is 34. This needs kHistory to be larger than
    // kFollowers.
    const glm::vec3 past = sc.history[static_cast<std::size_t>((sc.head - i - 1 + kHistory) % kHistory)];
    const glm::vec3 target = past + f.right * sc.offsets[static_cast<std::size_t>(i)].x + f.up * sc.offsets[static_cast<std::size_t>(i)].y +
                             f.forward * sc.offsets[static_cast<std::size_t>(i)].z;
    Transform* t = sc.followers[static_cast<std::size_t>(i)].root;
    // Closes 15% of the gap per call, whatever dt is, so the swarm's motion depends on the number
    // of steps and not only on the time passed.
    t->SetPosition(glm::mix(t->position(), target, 0.15f));
    t->SetRotation(Transform::LookRotation(f.forward, f.up));
  }
  // Advances only after the followers have read, since their indices count back from the slot just
  // written.
  sc.head = (sc.head + 1) % kHistory;
  const float flap = std::sin(sc.time * glm::two_pi<float>() * 12.0f) * 35.0f;
  auto flapBee = [&](Bee& b) {
    // Opposite angles on opposite sides raise and lower both wing tips together.
    for (std::size_t k = 0; k < b.wings.size(); ++k) b.wings[k]->SetLocalEulerAngles({0, 0, k == 0 ? -flap : flap});
  };
  flapBee(sc.player);
  for (auto& b : sc.followers) flapBee(b);
  // Uses the track's forward and world up, not the player's rotation, so the view does not roll
  // with the banking. The position is set before LookAt, which aims from it.
  sc.camera->SetPosition(pos - f.forward * 11.0f + glm::vec3(0, 5, 0));
  sc.camera->LookAt(pos + f.forward * 6.0f);
}

bool g_onDisplay = false;  // --display: a real window on $DISPLAY instead of offscreen

// Returns null after printing the reason, so callers must check before using the window. Pacing
// and vsync are off so that frame times show the work done and not a wait for the display.
std::unique_ptr<AppWindow> OpenWindow() {
  WindowOptions o;
  o.width = kWidth;
  o.height = kHeight;
  o.headless = !g_onDisplay;
  o.msaa = 0;
  o.paceFrames = 0;
  o.vsync = false;
  auto w = AppWindow::Create(o);
  if (!w) {
    std::fprintf(stderr, "bench_render: %s\n", w.error().c_str());
    return nullptr;
  }
  return std::move(*w);
}

void BM_RunnerSceneFrame(benchmark::State& state) {
  auto window = OpenWindow();
  if (!window) {
    state.SkipWithError("no GL context");
    return;
  }
  // Declared after the window and so destroyed before it: whatever the world releases still has
  // the window's context.
  World world;
  window->Attach(world);
  RunnerScene scene = BuildRunnerScene(world);
  const float dt = 1.0f / 60.0f;
  double submit = 0, finish = 0, present = 0;
  // Splits a frame into stepping and ticking, waiting for GL to complete, and presenting. The
  // three sums also take in the 60 warm-up frames, hence the division by 660 below, while ms holds
  // only the 600 measured ones.
  auto frame = [&] {
    auto a = std::chrono::steady_clock::now();
    Step(scene, dt);
    world.Tick(dt);
    auto b = std::chrono::steady_clock::now();
    glFinish();
    auto c = std::chrono::steady_clock::now();
    window->Present();
    auto d = std::chrono::steady_clock::now();
    submit += std::chrono::duration<double, std::milli>(b - a).count();
    finish += std::chrono::duration<double, std::milli>(c - b).count();
    present += std::chrono::duration<double, std::milli>(d - c).count();
  };
  for (int i = 0; i < 60; ++i) frame();
  std::vector<double> ms;
  // Reserved up front so that push_back does not add to the allocations counted around the loop.
  ms.reserve(600);
  long long allocations = 0;
  for (auto _ : state) {
    ms.clear();
    const long long before = g_allocations.load(std::memory_order_relaxed);
    for (int i = 0; i < 600; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      frame();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    allocations = g_allocations.load(std::memory_order_relaxed) - before;
  }
  std::sort(ms.begin(), ms.end());
  state.counters["submit_ms"] = submit / 660;
  state.counters["finish_ms"] = finish / 660;
  state.counters["present_ms"] = present / 660;
  const auto stats = world.System<RenderSystem>().lastStats();
  state.counters["median_ms"] = ms[ms.size() / 2];
  // Nearest-rank percentile: with 600 samples, ceil(594) - 1 = 593, which leaves six slower frames
  // above it.
  state.counters["p99_ms"] = ms[static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(ms.size()))) - 1];
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / 600.0;
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["triangles"] = stats.triangles;
  state.SetLabel(window->rendererName());
}
// One iteration is the whole 600-frame run; the divisors 660 and 600 above hold only for that
// count.
BENCHMARK(BM_RunnerSceneFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// The planning of the same frames alone, without a context: what a frame spends on the CPU
// before its first GL call.
void BM_RunnerScenePlan(benchmark::State& state) {
  World world;
  RunnerScene scene = BuildRunnerScene(world);
  FramePlanner planner;
  const float dt = 1.0f / 60.0f;
  std::vector<double> ms;
  ms.reserve(600);
  for (auto _ : state) {
    ms.clear();
    for (int i = 0; i < 660; ++i) {
      Step(scene, dt);
      world.Tick(dt);
      const auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(planner.Plan(world, {kWidth, kHeight}).instances.data());
      // The clock starts after Step and Tick, so only Plan is timed, and the first 60 plans are
      // left out as warm-up.
      if (i >= 60) ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
  }
  std::sort(ms.begin(), ms.end());
  state.counters["plan_median_ms"] = ms[ms.size() / 2];
  state.counters["plan_max_ms"] = ms.back();
}
BENCHMARK(BM_RunnerScenePlan)->Iterations(1)->Unit(benchmark::kMillisecond);

// The planning of a menu's frame: two canvases, a main menu of panels, buttons and labels
// and a game-over menu parked to the side, as the UI's draw items become screen draws.
// Counts the heap allocations of a plan once warm.
void BM_MenuPlan_Allocations(benchmark::State& state) {
  World world;
  auto& ui = world.System<ui::UISystem>();
  ui.SetScreenSize(kWidth, kHeight);
  world.CreateObject("Main Camera").AddComponent<Camera>();
  for (float park : {0.0f, 1500.0f}) {
    SceneObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<ui::RectTransform>();
    canvas.AddComponent<ui::Canvas>();
    for (int i = 0; i < 6; ++i) {
      SceneObject& panel = world.CreateObject("Panel", &canvas.transform());
      panel.AddComponent<ui::RectTransform>().SizeDelta = {800, 200};
      panel.transform().SetLocalPosition({park, 700.0f - 260.0f * static_cast<float>(i), 0});
      panel.AddComponent<ui::Image>().CornerRadius = 24;
      panel.AddComponent<ui::Button>();
      SceneObject& label = world.CreateObject("Label", &panel.transform());
      label.AddComponent<ui::RectTransform>();
      auto& text = label.AddComponent<ui::Text>();
      text.Content = "Level " + std::to_string(i + 1);
      text.Color = {1, 1, 1, 1};
    }
  }
  FramePlanner planner;
  // Lets the planner's reused storage grow before counting starts. The world is not ticked here,
  // so each plan sees the same menu.
  for (int i = 0; i < 60; ++i) planner.Plan(world, {kWidth, kHeight});
  long long allocations = 0, plans = 0;
  for (auto _ : state) {
    const long long before = g_allocations.load(std::memory_order_relaxed);
    benchmark::DoNotOptimize(planner.Plan(world, {kWidth, kHeight}).screenDraws.data());
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    ++plans;
  }
  state.counters["allocs_per_plan"] = static_cast<double>(allocations) / static_cast<double>(plans);
  state.counters["screen_draws"] = static_cast<double>(planner.plan().screenDraws.size());
}
BENCHMARK(BM_MenuPlan_Allocations)->Unit(benchmark::kMicrosecond);

// Path of this program, set from argv[0] in main before the benchmarks run. posix_spawn does not
// search PATH, so it must lead to the executable from the working directory.
std::string g_self;

// Each iteration starts a child whose stdout is a pipe and stops the clock at the first bytes from
// it. The counters come from these samples, because the library's own timing also covers the pipe
// setup and the child's exit.
void BM_LaunchToFirstFrame(benchmark::State& state) {
  std::vector<double> ms;
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("pipe");
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string arg = "--first-frame", display = "--display";
    // Without --display the third entry is null and ends the list early. The strings are named
    // variables because argv needs writable storage that lasts through the spawn.
    char* argv[] = {g_self.data(), arg.data(), g_onDisplay ? display.data() : nullptr, nullptr};
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, g_self.c_str(), &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("spawn");
      return;
    }
    // The parent must drop its write end before reading: otherwise a child that dies without
    // output would leave read waiting for an end of file that cannot come.
    close(fds[1]);
    char buf[64];
    const auto n = read(fds[0], buf, sizeof(buf));  // the child writes once its first frame is finished
    auto t1 = std::chrono::steady_clock::now();
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    // Output alone is not enough: the child exits with 0 only if exactly one frame was drawn.
    if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the child drew no frame");
      return;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_LaunchToFirstFrame)->Iterations(7)->Unit(benchmark::kMillisecond);

// The child's side of BM_LaunchToFirstFrame. Any output to stdout stops the parent's clock, so
// nothing may be printed there before the frame is finished.
int FirstFrame() {
  auto window = OpenWindow();
  if (!window) return 1;
  World world;
  window->Attach(world);
  RunnerScene scene = BuildRunnerScene(world);
  Step(scene, 1.0f / 60.0f);
  world.Tick(1.0f / 60.0f);
  glFinish();
  window->Present();
  std::fputs("drawn\n", stdout);
  // Stdout is fully buffered on a pipe; without the flush the text would leave only at exit and
  // the teardown would be timed too.
  std::fflush(stdout);
  return world.System<RenderSystem>().framesDrawn() == 1 ? 0 : 1;
}

int Shot(const std::string& path) {
  auto window = OpenWindow();
  if (!window) return 1;
  World world;
  window->Attach(world);
  RunnerScene scene = BuildRunnerScene(world);
  for (int i = 0; i < 661; ++i) {
    Step(scene, 1.0f / 60.0f);
    world.Tick(1.0f / 60.0f);
    // The last frame is not presented, so its image is still there for SaveScreenshot to read; a
    // buffer's content is not guaranteed after a swap.
    if (i < 660) window->Present();
  }
  return window->SaveScreenshot(path) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  g_self = argv[0];
  // A separate first pass, because the modes below open their window at once: the child is started
  // with --first-frame ahead of --display.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--display") == 0) g_onDisplay = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--first-frame") == 0) return FirstFrame();
    if (std::strncmp(argv[i], "--shot=", 7) == 0) return Shot(argv[i] + 7);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
