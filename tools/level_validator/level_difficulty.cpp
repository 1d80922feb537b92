#include "tools/level_validator/level_difficulty.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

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
#include "game/player/player_movement_control.h"
#include "game/track/i_boost_ring.h"
#include "game/track/i_gate.h"
#include "game/track/i_sliding_knockback.h"
#include "game/track/interactable_base.h"
#include "game/track/track_placement.h"
#include "game/track/wind_lane.h"

namespace {
constexpr float kDt = 1.0f / 60.0f;
// The rungs of skill flown above the one measured.
constexpr float kSkillRung = 0.25f;
// How much of the measure the layout's own demand makes, and the demand that counts as full.
constexpr double kDemandShare = 0.2;
constexpr double kFullDemand = 40.0;

struct Run {
  Autopilot::LevelReport report;
  bool finished = false;
  double demand = 0.0;
  double seconds = 0.0;  // flown until the dance, or until the limit
};

// How far the wind lanes would carry a bee that did not steer against them: what holding
// against them asks, as that much more sideways steering (at most across the road).
double WindDemand(engine::World& world) {
  double speed = 10.0;
  if (const auto* movement = world.FindObjectOfType<PlayerMovementControl>())
    if (std::isfinite(movement->CurrentForwardSpeed) && movement->CurrentForwardSpeed > 1.0f) speed = movement->CurrentForwardSpeed;
  double drift = 0.0;
  for (const WindLane* lane : world.FindObjectsOfType<WindLane>())
    drift += std::min(std::fabs(lane->Push()) * lane->Span() / speed, 8.0);
  return drift;
}

// What the layout asks of any player, whoever flies it: how far sideways the pickups lead
// the bee from one to the next, and how many knock-backs stand in the way, for each 100
// units of track. It grows with the density and spread of the objects even where a player
// gathers them all.
double LayoutDemand(engine::World& world) {
  struct Placed {
    float percent, across;
    bool knockBack;
    float sweep;  // how far a sliding knock-back goes either side of its place
    // How far the bee must aim across beyond reaching the lane: a ring forgives about a
    // lane less than a pickup, which is gathered from beside it.
    float aim = 0.0f;
  };
  std::vector<Placed> placed;
  double length = 0.0;
  for (TrackPlacement* t : world.FindObjectsOfType<TrackPlacement>()) {
    // A gate: its coin line leads to its gap as a pickup there would, and its two posts
    // stand in the way; threading them asks more than a coin line alone.
    if (t->track && t->gameObject().GetComponent<IGate>()) {
      if (length <= 0.0) length = t->track->CalculateLength();
      placed.push_back({t->percent, t->offset.x, false, 0.0f});
      for (int post = 0; post < 2; ++post) placed.push_back({t->percent, t->offset.x, true, 0.0f});
      continue;
    }
    auto* object = t->gameObject().GetComponent<InteractableBase>();
    if (!object || !t->track) continue;
    if (length <= 0.0) length = t->track->CalculateLength();
    const InteractableType type = object->Itype;
    // A ring is a boost that must be aimed: a pickup in its lane, and a lane's aim more.
    const bool ring = dynamic_cast<const IBoostRing*>(object) != nullptr;
    if (type == InteractableType::Follower || type == InteractableType::ExtraPoint || type == InteractableType::KockBack || ring)
    {
      const auto* slider = t->gameObject().GetComponent<ISlidingKnockback>();
      placed.push_back(
          {t->percent, t->offset.x, type == InteractableType::KockBack, slider ? slider->Reach() : 0.0f, ring ? 1.5f : 0.0f});
    }
  }
  if (!(length > 1.0)) return 0.0;
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.percent < b.percent; });
  double sideways = 0.0, knockBacks = 0.0;
  float last = 0.0f;
  for (const Placed& p : placed) {
    if (p.knockBack) {
      // One that slides asks more: the bee must read its timing or keep clear of its
      // whole sweep, each 1.5 units of sweep as much again as a standing one.
      knockBacks += 1.0 + std::min(p.sweep, 4.0f) / 1.5;
      continue;
    }
    sideways += std::fabs(p.across - last) + p.aim;
    last = p.across;
  }
  sideways += WindDemand(world);
  const double demand = (sideways + 2.0 * knockBacks) * 100.0 / length;
  return std::isfinite(demand) ? demand : 0.0;
}

// One flight from the start to the dance, in a World of its own.
Run Fly(const engine::Template& level, float skill, std::uint32_t seed, double maxSeconds) {
  engine::Application::SetPlaying(true);
  engine::Random::InitState(seed);
  (void)Base::B_CES_CentralEventSystem::CentralEventSystemStrapping();
  Run run;
  {
    auto world = std::make_unique<engine::World>();
    world->CreateObject("Camera").AddComponent<engine::Camera>();
    world->System<engine::InputSystem>().SetScreenSize(540, 960);
    Autopilot& pilot = world->System<Autopilot>();
    pilot.SetSkill(skill, seed);
    engine::SceneObject& root = world->Instantiate(level);
    Base::B_LC_LevelManager::ObjectSpawnParent = &root.transform();
    run.demand = LayoutDemand(*world);
    world->Tick(kDt);
    world->Tick(kDt);
    Base::B_CES_CentralEventSystem::Raise(Base::B_CES_CentralEventSystem::BTN_OnStartPressed);
    double t = 0.0;
    for (; t < maxSeconds && pilot.reports().empty(); t += kDt) world->Tick(kDt);
    run.seconds = t;
    if (!pilot.reports().empty()) {
      run.report = pilot.reports().front();
      run.finished = true;
    }
  }
  Base::B_LC_LevelManager::ObjectSpawnParent = nullptr;
  return run;
}
}  // namespace

namespace {
struct Flown {
  int runs = 0, placed = 0, gathered = 0, knocks = 0;
  bool finished = true;
  double demand = 0.0;
  std::vector<double> seconds;
  double GatheredShare() const { return placed > 0 ? static_cast<double>(gathered) / placed : 1.0; }
  double KnockBacksPerRun() const { return runs > 0 ? static_cast<double>(knocks) / runs : 0.0; }
  // How hard the flights went: the followers missed and the knock-backs taken.
  double Hardness() const {
    const double missed = std::min(1.0, (1.0 - GatheredShare()) * 2.0);
    return 0.5 * missed + 0.5 * std::min(1.0, KnockBacksPerRun() / 4.0);
  }
};

Flown FlyAt(const engine::Template& level, float skill, const DifficultyRules& rules) {
  Flown f;
  for (int i = 0; i < std::max(1, rules.seeds); ++i) {
    const Run run = Fly(level, skill, 1000u + 7919u * static_cast<std::uint32_t>(i), rules.maxSeconds);
    ++f.runs;
    // Finished only when every run reached the dance.
    f.finished = f.finished && run.finished;
    f.placed += run.report.followersPlaced;
    f.gathered += std::min(run.report.followersGathered, run.report.followersPlaced);
    f.knocks += run.report.knockBacks;
    f.demand = run.demand;
    f.seconds.push_back(run.seconds);
  }
  return f;
}
}  // namespace

DifficultyMeasure MeasureDifficulty(const engine::Template& level, DifficultyRules rules) {
  const bool logging = engine::Log::IsEnabled();
  engine::Log::SetEnabled(false);
  const float skill = std::isfinite(rules.skill) ? std::clamp(rules.skill, 0.0f, 1.0f) : 0.5f;
  const Flown own = FlyAt(level, skill, rules);
  DifficultyMeasure m;
  m.runs = own.runs;
  m.finished = own.finished;
  m.gatheredShare = own.GatheredShare();
  m.knockBacksPerRun = own.KnockBacksPerRun();
  m.demand = own.demand;
  m.runSeconds = own.seconds;
  // What a more skilled player still misses or runs into, a less skilled one meets too: the
  // flights at each rung of skill above this one bound the measure from below.
  double hardness = own.Hardness();
  for (float rung = kSkillRung * std::floor(skill / kSkillRung + 1.0f); rung <= 1.0f + 1e-4f; rung += kSkillRung) {
    const Flown above = FlyAt(level, std::min(rung, 1.0f), rules);
    hardness = std::max(hardness, above.Hardness());
    m.runs += above.runs;
    m.finished = m.finished && above.finished;
  }
  engine::Log::SetEnabled(logging);
  m.difficulty = (1.0 - kDemandShare) * hardness + kDemandShare * std::min(1.0, m.demand / kFullDemand);
  return m;
}

DifficultyMeasure MeasureDifficulty(const std::string& resourcePath, DifficultyRules rules) {
  auto level = engine::Resources::Load<engine::Template>(resourcePath);
  if (!level) throw std::runtime_error(resourcePath + ": no such level");
  return MeasureDifficulty(*level, rules);
}
