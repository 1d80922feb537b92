/*
 * Flies a level with the autopilot once per seed and folds the reports into one difficulty figure.
 * MeasureDifficulty drives the runs with logging off; Fly builds a new World, presses start and
 * ticks until the pilot has a report or time is up. The flights share static state (the random
 * seed, the central events, the spawn parent), so they must run one after another.
 */
#include "tools/level_validator/level_difficulty.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "engine/render/camera.h"
#include "game/core/central_event_system.h"
#include "game/levels/level_manager.h"
#include "game/player/autopilot.h"
#include "game/player/player_main.h"

namespace {
constexpr float kDt = 1.0f / 60.0f;

struct Run {
  Autopilot::LevelReport report;
  bool finished = false;
};

// One flight from the start to the dance, in a World of its own.
Run Fly(const engine::Template& level, float skill, std::uint32_t seed, double maxSeconds) {
  engine::Application::SetPlaying(true);
  engine::Random::InitState(seed);
  (void)Base::B_CES_CentralEventSystem::CentralEventSystemStrapping();
  // Lives outside the block below, so the report survives the World, which is destroyed at the
  // closing brace.
  Run run;
  {
    auto world = std::make_unique<engine::World>();
    world->CreateObject("Camera").AddComponent<engine::Camera>();
    world->System<engine::InputSystem>().SetScreenSize(540, 960);
    Autopilot& pilot = world->System<Autopilot>();
    pilot.SetSkill(skill, seed);
    engine::SceneObject& root = world->Instantiate(level);
    Base::B_LC_LevelManager::ObjectSpawnParent = &root.transform();
    world->Tick(kDt);
    world->Tick(kDt);
    // Raised only after two ticks, so that what the level sets up in its first frames is in place
    // when the event arrives.
    Base::B_CES_CentralEventSystem::Raise(Base::B_CES_CentralEventSystem::BTN_OnStartPressed);
    // Time here is simulated, not measured: 120 seconds are about 7200 ticks, however fast the
    // machine is.
    for (double t = 0.0; t < maxSeconds && pilot.reports().empty(); t += kDt) world->Tick(kDt);
    if (!pilot.reports().empty()) {
      run.report = pilot.reports().front();
      run.finished = true;
    }
  }
  // The spawn parent pointed into the World that has just been destroyed.
  Base::B_LC_LevelManager::ObjectSpawnParent = nullptr;
  return run;
}
}  // namespace

DifficultyMeasure MeasureDifficulty(const engine::Template& level, DifficultyRules rules) {
  const bool logging = engine::Log::IsEnabled();
  engine::Log::SetEnabled(false);
  DifficultyMeasure m;
  int placed = 0, gathered = 0, knocks = 0;
  // At least one run is made even when seeds is 0 or negative, so the division by m.runs below is
  // defined.
  for (int i = 0; i < std::max(1, rules.seeds); ++i) {
    // The seeds are fixed (1000, 8919, 16838, 24757 for four runs), so levels are compared under
    // the same seeds.
    const Run run = Fly(level, rules.skill, 1000u + 7919u * static_cast<std::uint32_t>(i), rules.maxSeconds);
    ++m.runs;
    m.finished = m.finished && run.finished;
    placed += run.report.followersPlaced;
    // Capped for each run, so a surplus in one run cannot hide misses in another and the share
    // stays at 1 or below.
    gathered += std::min(run.report.followersGathered, run.report.followersPlaced);
    knocks += run.report.knockBacks;
  }
  engine::Log::SetEnabled(logging);
  // A level without followers has nothing to miss and counts as fully gathered.
  m.gatheredShare = placed > 0 ? static_cast<double>(gathered) / placed : 1.0;
  m.knockBacksPerRun = static_cast<double>(knocks) / m.runs;
  // Half the weight is missed pickups, half is knock-backs, each capped at 1. With 30 of 40
  // followers gathered the share is 0.75 and missed is 0.5; 2 knock-backs per run also give 0.5,
  // so the difficulty is 0.5.
  const double missed = std::min(1.0, (1.0 - m.gatheredShare) * 2.0);
  m.difficulty = 0.5 * missed + 0.5 * std::min(1.0, m.knockBacksPerRun / 4.0);
  return m;
}

DifficultyMeasure MeasureDifficulty(const std::string& resourcePath, DifficultyRules rules) {
  auto level = engine::Resources::Load<engine::Template>(resourcePath);
  if (!level) throw std::runtime_error(resourcePath + ": no such level");
  return MeasureDifficulty(*level, rules);
}
