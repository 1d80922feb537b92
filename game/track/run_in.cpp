#include "game/track/run_in.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/spline/spline_computer.h"
#include "game/track/interactable_base.h"
#include "game/track/track_ribbon.h"

namespace {
constexpr const char* kCoin = "Prefabs/Track/ExtraPoint";
// Bounds that keep a broken number in a level from asking for thousands of coins.
constexpr int kMostCoins = 64;
constexpr float kEndMargin = 1.0f;  // the last coin on the road, short of its end
// The slab reaches back over the road's end by this much: it stands a little above the
// road, and a slab that only met it would show a line of ground under its near edge.
constexpr float kOverlap = 1.0f;

bool Usable(float v, float least) { return std::isfinite(v) && v >= least; }

engine::SceneObject& LevelOf(engine::SceneObject& self) {
  engine::Transform* up = self.transform().parent();
  return up ? up->gameObject() : self;
}
}  // namespace

void RunIn::Fields(engine::FieldList<RunIn>& f) {
  f.Add("coinSpacing", &RunIn::coinSpacing)
      .Add("clearance", &RunIn::clearance)
      .Add("weave", &RunIn::weave)
      .Add("weaveLength", &RunIn::weaveLength)
      .Add("widenLength", &RunIn::widenLength)
      .Add("slabCoins", &RunIn::slabCoins);
}

engine::SplineComputer* RunIn::Track() const {
  const auto* slab = GetComponent<engine::SplineComputer>();
  if (!slab) return nullptr;
  const glm::vec3 start = slab->EvaluatePosition(0.0);
  engine::SplineComputer* best = nullptr;
  float nearest = kJoin;
  for (engine::SplineComputer* s : LevelOf(const_cast<RunIn*>(this)->gameObject())
                                       .GetComponentsInChildren<engine::SplineComputer>()) {
    if (s == slab || s->gameObject().isDestroyRequested() || !s->GetComponent<TrackRibbon>()) continue;
    const float d = glm::distance(s->EvaluatePosition(1.0), start);
    if (d <= nearest) nearest = d, best = s;
  }
  return best;
}

void RunIn::PlaceCoin(engine::SplineComputer& on, double percent, float across) {
  const engine::SplineSample s = on.Evaluate(std::clamp(percent, 0.0, 1.0));
  try {
    engine::SceneObject& coin = world().Instantiate(kCoin, &transform());
    coin.transform().SetPosition(s.position + s.right * across);
    coin.transform().SetRotation(engine::Transform::LookRotation(s.forward, s.up));
    ++coins_;
  } catch (const std::exception& e) {
    engine::Log::Warning(gameObject().Path() + ": RunIn could not place a coin: " + e.what());
  }
}

void RunIn::Start() {
  auto* slab = GetComponent<engine::SplineComputer>();
  engine::SplineComputer* road = Track();
  if (!slab || !road) {
    engine::Log::Warning(gameObject().Path() + ": RunIn finds no track ending where its spline starts; no run-in");
    return;
  }
  const double roadLength = road->CalculateLength(), slabLength = slab->CalculateLength();
  if (!(roadLength > 0.0) || !(slabLength > 0.0)) return;
  const TrackRibbon* roadRibbon = road->GetComponent<TrackRibbon>();

  // The slab takes the road's width where the road ends and widens from there.
  if (auto* ribbon = GetComponent<TrackRibbon>(); ribbon && roadRibbon) {
    ribbon->startWidth = roadRibbon->width;
    ribbon->widenLength = Usable(widenLength, 0.0f) ? widenLength : 0.0f;
    ribbon->lead = kOverlap;
    ribbon->Rebuild();
  }

  // Where the track's own objects end, along the road.
  double last = 0.0;
  for (InteractableBase* object : LevelOf(gameObject()).GetComponentsInChildren<InteractableBase>())
    if (!object->gameObject().isDestroyRequested())
      last = std::max(last, road->Project(object->transform().position()));

  const float spacing = Usable(coinSpacing, 1.0f) ? coinSpacing : 9.0f;
  const float swing = std::isfinite(weave) ? std::fabs(weave) : 0.0f;
  const float reach = roadRibbon ? std::max(0.0f, roadRibbon->width * 0.5f - 1.5f) : 0.0f;
  const float amplitude = std::min(swing, reach);
  const float period = Usable(weaveLength, 1.0f) ? weaveLength : 36.0f;
  const double from = last * roadLength + (std::isfinite(clearance) ? std::max(0.0f, clearance) : 0.0f);
  const double to = roadLength - kEndMargin;
  // On the road: a line that swings gently from side to side and comes back to the middle
  // over its last half swing, where the slab's line takes it on.
  for (double d = from; d <= to && coins_ < kMostCoins; d += spacing) {
    const double settle = std::clamp((to - d) / (period * 0.5), 0.0, 1.0);
    const double across = amplitude * settle * std::sin(2.0 * glm::pi<double>() * (d - from) / period);
    PlaceCoin(*road, d / roadLength, static_cast<float>(across));
  }
  // On over the slab's first metres, down its middle.
  const float onSlab = std::isfinite(slabCoins) ? std::clamp(slabCoins, 0.0f, static_cast<float>(slabLength)) : 0.0f;
  for (double d = spacing * 0.5; d <= onSlab && coins_ < kMostCoins; d += spacing) PlaceCoin(*slab, d / slabLength, 0.0f);
}

BEELINE_COMPONENT(RunIn, "RunIn");
