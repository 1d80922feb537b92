#include "tools/level_validator/level_validator.h"

#include "tools/level_validator/absurd_numbers.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <set>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include <glm/glm.hpp>

#include "engine/core/field_codec.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "game/audio/sound_bank.h"
#include "game/core/central_event_system.h"
#include "game/levels/level_manager.h"
#include "game/levels/world_data.h"
#include "game/player/player_movement_control.h"
#include "game/player/spline_tier.h"
#include "game/track/honey_walls.h"
#include "game/track/i_knocback.h"
#include "game/track/i_boost_ring.h"
#include "game/track/i_gate.h"
#include "game/track/i_sliding_knockback.h"
#include "game/track/wind_lane.h"
#include "game/track/interactable_base.h"
#include "game/track/track_placement.h"
#include "game/track/track_ribbon.h"

namespace {

// A stretch on one axis, with lo not above hi when it comes from measured colliders.
struct Interval {
  double lo = 0.0, hi = 0.0;
  // The intervals must share more than eps, so neighbours that merely touch do not overlap: [0, 1]
  // and [0.9995, 2] count as apart with the default. With eps 0 exact contact still does not
  // count.
  bool Overlaps(const Interval& o, double eps = 1e-3) const { return lo < o.hi - eps && o.lo < hi - eps; }
};

// Half extents of the colliders of one object along three unit axes, and their centre.
struct Extents {
  // Measured from the origin given to Measure and expressed along its axes, so this is not a world
  // position.
  glm::vec3 centre{0.0f};
  glm::vec3 half{0.0f};  // along the axes given
  // False when there was no enabled collider; centre and half are then zero and mean nothing.
  bool any = false;
};

// The extent of one collider along `u` (unit, world space).
double ExtentAlong(const engine::Collider& c, const glm::vec3& u) {
  const engine::Transform& t = c.transform();
  // The result is a half extent, the reach from the centre to one side. Absolute scales keep a
  // mirrored object from giving a negative one.
  glm::vec3 s = glm::abs(t.lossyScale());
  glm::quat r = t.rotation();
  engine::ColliderShape shape = c.Shape();
  switch (shape.kind) {
    case engine::ColliderShape::Kind::Box: {
      glm::vec3 h = glm::abs(shape.size) * 0.5f * s;
      // Each half side adds its share along u. A box with sides of 2 turned by 45 degrees reaches
      // 0.707 + 0.707, about 1.41, along an axis that it would cover by 1 when straight.
      return std::abs(glm::dot(r * glm::vec3(1, 0, 0), u)) * h.x + std::abs(glm::dot(r * glm::vec3(0, 1, 0), u)) * h.y +
             std::abs(glm::dot(r * glm::vec3(0, 0, 1), u)) * h.z;
    }
    case engine::ColliderShape::Kind::Sphere:
      // A sphere stays a sphere under uneven scale and takes the largest factor.
      return std::abs(shape.radius) * std::max({s.x, s.y, s.z});
    case engine::ColliderShape::Kind::Capsule: {
      int k = std::clamp(shape.axis, 0, 2);
      glm::vec3 axis(0.0f);
      axis[k] = 1.0f;
      // The radius follows the larger scale of the two axes across the capsule; the modulo picks
      // them, axes 2 and 0 when k is 1.
      float radiusScale = std::max(s[(k + 1) % 3], s[(k + 2) % 3]);
      double radius = std::abs(shape.radius) * radiusScale;
      // The height includes the round caps. Height 2 and radius 0.5 at scale 1 leave a half
      // segment of 0.5, so the capsule reaches 1.0 along its axis and 0.5 across it. A height
      // below the diameter leaves a plain sphere.
      double segment = std::max(0.0, std::abs(shape.height) * 0.5 * s[k] - radius);
      return std::abs(glm::dot(r * axis, u)) * segment + radius;
    }
  }
  // A shape kind not handled above counts as a point.
  return 0.0;
}

// Every enabled collider of `colliders` folded into one box along the axes.
Extents Measure(const std::vector<engine::Collider*>& colliders, const glm::vec3& x, const glm::vec3& y,
                const glm::vec3& z, const glm::vec3& origin) {
  Extents e;
  // Starts inside out, so the first enabled collider sets both ends.
  glm::dvec3 lo(1e30), hi(-1e30);
  for (engine::Collider* c : colliders) {
    if (!c->enabled()) continue;
    glm::vec3 centre = c->transform().TransformPoint(c->center()) - origin;
    glm::vec3 axes[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
      // The order of the axes gives the components their meaning. Callers pass right, up and
      // forward, so x is sideways, y is height and z is along the track or the player's heading.
      double mid = glm::dot(centre, axes[i]);
      double half = ExtentAlong(*c, axes[i]);
      lo[i] = std::min(lo[i], mid - half);
      hi[i] = std::max(hi[i], mid + half);
    }
    e.any = true;
  }
  if (e.any) {
    // The middle of the combined box, which need not be the centre of any one collider.
    e.centre = glm::vec3((lo + hi) * 0.5);
    e.half = glm::vec3((hi - lo) * 0.5);
  }
  return e;
}

std::string Fixed(double v, int digits = 1) {
  std::ostringstream o;
  o.setf(std::ios::fixed);
  o.precision(digits);
  o << v;
  return o.str();
}

// A track object in the track's frame: along (distance from the start), lateral (to the
// right) and vertical, each an interval covered by its colliders.
struct Placed {
  engine::SceneObject* object = nullptr;
  bool knockBack = false;
  bool wall = false;
  Interval along, lateral, vertical;
  // Position on the track as a fraction of its length, 0 at the start and 1 at the end.
  double percent = 0.0;
  // True only when the whole object lies before the start or after the end; one that sticks out
  // over an end is still on the track.
  bool offTrack = false;
};

// What the steps of a check share: the level's world, what was found in it so far, and the
// report the problems go to. Each step adds its problems in turn; a step that returns false
// leaves nothing for the steps after it to judge.
struct LevelScan {
  LevelScan(const LevelRules& r, LevelReport& out) : rules(r), report(out) {}

  const LevelRules& rules;
  LevelReport& report;
  engine::World world;
  PlayerMovementControl* movement = nullptr;
  engine::SceneObject* player = nullptr;
  engine::SplineComputer* track = nullptr;
  double length = 0.0;
  double speed = 0.0;
  Extents body;
  glm::vec2 clamp{0.0f};
  std::vector<Placed> placed;

  void Problem(const engine::SceneObject* o, std::string message) {
    report.problems.push_back({o ? o->Path() : std::string(), std::move(message)});
  }
  // Names repeat along a track ("Follower"), so each object is named with where it is.
  static std::string Where(const Placed& p) {
    return p.object->Path() + " at " + Fixed((p.along.lo + p.along.hi) / 2) + " units";
  }
  void ObjectProblem(const Placed& p, std::string message) { report.problems.push_back({Where(p), std::move(message)}); }
};

bool Instantiate(LevelScan& s, const engine::Template& level) {
  int errorsBefore = engine::UnhandledErrors::Count();
  try {
    engine::SceneObject& root = s.world.Instantiate(level);
    Base::B_LC_LevelManager::ObjectSpawnParent = &root.transform();
  } catch (const std::exception& e) {
    s.Problem(nullptr, std::string("does not load: ") + e.what());
    return false;
  }
  if (int errors = engine::UnhandledErrors::Count() - errorsBefore; errors > 0)
    s.Problem(nullptr, std::to_string(errors) + " error(s) while the level was created");
  // The measures below would run away on such numbers; nothing else is judged then.
  if (auto absurd = FindAbsurdNumbers(s.world); !absurd.empty()) {
    for (auto& a : absurd) s.Problem(a.object, a.message);
    return false;
  }
  return true;
}

bool FindPlayerAndTrack(LevelScan& s) {
  s.movement = s.world.FindObjectOfType<PlayerMovementControl>();
  if (!s.movement) {
    s.Problem(nullptr, "has no player (no PlayerMovementControl)");
    return false;
  }
  s.player = &s.movement->gameObject();
  auto* follower = s.player->GetComponent<engine::SplineFollower>();
  s.track = follower ? follower->spline.get() : nullptr;
  if (!s.track || s.track->CalculateLength() <= 0.0) {
    s.Problem(s.player, "the player's SplineFollower has no track to follow");
    return false;
  }
  s.length = s.track->CalculateLength();
  s.speed = s.movement->CurrentForwardSpeed;
  return true;
}

bool CheckPlayTime(LevelScan& s) {
  if (!(s.speed > 0.0)) {
    s.Problem(s.player, "the player has no forward speed");
    return true;
  }
  s.report.playSeconds = s.length / s.speed;
  if (s.report.playSeconds < s.rules.minPlaySeconds || s.report.playSeconds > s.rules.maxPlaySeconds)
    s.Problem(nullptr, "lasts " + Fixed(s.report.playSeconds) + " s at its forward speed of " + Fixed(s.speed) +
                           "; a level lasts " + Fixed(s.rules.minPlaySeconds, 0) + " to " +
                           Fixed(s.rules.maxPlaySeconds, 0) + " s");
  return true;
}

// The bonus stretch: without it the end of the track leaves the player standing.
bool CheckBonusSpline(LevelScan& s) {
  SplineTier* tier = s.movement->Tier.get();
  engine::SplineComputer* bonus = tier ? tier->SplineToConnect.get() : nullptr;
  if (!tier) {
    s.Problem(s.player, "missing bonus spline: PlayerMovementControl has no Tier");
  } else if (!bonus || bonus->CalculateLength() <= 0.0) {
    s.Problem(&tier->gameObject(), "missing bonus spline: the SplineTier has no SplineToConnect");
  } else {
    engine::SplineSample end = s.track->Evaluate(1.0), start = bonus->Evaluate(0.0);
    double gap = glm::length(start.position - end.position);
    if (gap > s.rules.bonusJoinTolerance)
      s.Problem(&bonus->gameObject(), "the bonus spline starts " + Fixed(gap) + " units away from the end of the track");
    else if (glm::dot(start.forward, end.forward) < 0.7f)
      s.Problem(&bonus->gameObject(), "the bonus spline turns away sharply from the end of the track");
  }
  return true;
}

// A track that comes back across itself puts two stretches of play in one place.
bool CheckSelfCrossing(LevelScan& s) {
  float half = 0.0f;
  if (auto* ribbon = s.track->GetComponent<TrackRibbon>()) half = ribbon->width * 0.5f;
  half = std::max(half, std::abs(s.movement->MovementClamp.x) + 1.0f);
  const double step = 2.0;
  auto samples = s.track->SampleUniform(static_cast<std::size_t>(std::clamp(s.length / step, 2.0, 4000.0)) + 1);
  const double spacing = s.length / static_cast<double>(samples.size() - 1);
  const auto apart = static_cast<std::size_t>(std::ceil(4.0 * half / spacing)) + 1;
  for (std::size_t i = 0; i < samples.size(); ++i)
    for (std::size_t j = i + apart; j < samples.size(); ++j)
      if (glm::distance(samples[i].position, samples[j].position) < 2.0f * half) {
        s.Problem(&s.track->gameObject(),
                  "the track runs over itself near " + Fixed(i * spacing) + " and " + Fixed(j * spacing) + " units");
        return true;
      }
  return true;
}

// The player's own volume, in its frame (x right, y up, z forward).
bool MeasurePlayer(LevelScan& s) {
  engine::Transform& pt = s.player->transform();
  s.body = Measure(s.player->GetComponentsInChildren<engine::Collider>(true), pt.right(), pt.up(), pt.forward(),
                   pt.position());
  if (!s.body.any) {
    s.Problem(s.player, "the player has no collider, so it can touch nothing");
    return false;
  }
  s.clamp = glm::abs(s.movement->MovementClamp);
  return true;
}

void Place(LevelScan& s, engine::SceneObject& o, bool knockBack, bool wall) {
  Placed p;
  p.object = &o;
  p.knockBack = knockBack;
  p.wall = wall;
  auto colliders = o.GetComponents<engine::Collider>();
  if (colliders.empty()) {
    s.Problem(&o, "has no collider, so the player can never touch it");
    return;
  }
  glm::vec3 centre = colliders.front()->transform().TransformPoint(colliders.front()->center());
  p.percent = s.track->Project(centre);
  engine::SplineSample sample = s.track->Evaluate(p.percent);
  Extents e = Measure(colliders, sample.right, sample.up, sample.forward, sample.position);
  double along = p.percent * s.length;
  p.along = {along + e.centre.z - e.half.z, along + e.centre.z + e.half.z};
  p.lateral = {e.centre.x - e.half.x, e.centre.x + e.half.x};
  // A slider is checked over the whole width it sweeps: it must fit the steering range,
  // leave a gap the bee can hold whenever it comes, and sweep through nothing else.
  if (auto* slider = o.GetComponent<ISlidingKnockback>()) {
    // Measured about where it was placed, wherever in its slide it stands now.
    const double back = glm::dot(slider->Centre() - slider->transform().position(), sample.right);
    const double reach = slider->Reach();
    p.lateral = {p.lateral.lo + back - reach, p.lateral.hi + back + reach};
  }
  p.vertical = {e.centre.y - e.half.y, e.centre.y + e.half.y};
  p.offTrack = p.along.hi < 0.0 || p.along.lo > s.length;
  s.placed.push_back(p);
}

bool PlaceTrackObjects(LevelScan& s) {
  // A subclass sets its type before its first frame, which has not come yet; its class
  // already says what it is.
  for (auto* i : s.world.FindObjectsOfType<InteractableBase>())
    Place(s, i->gameObject(), i->Itype == InteractableType::KockBack || dynamic_cast<IKnocback*>(i) != nullptr, false);
  for (auto* w : s.world.FindObjectsOfType<HoneyWalls>()) Place(s, w->gameObject(), false, true);
  s.report.trackObjects = static_cast<int>(s.placed.size());
  return true;
}

// Every track object where the player can get at it, and not in the empty start.
bool CheckPlacement(LevelScan& s) {
  const Extents& body = s.body;
  const Interval reachLateral{-s.clamp.x + body.centre.x - body.half.x, s.clamp.x + body.centre.x + body.half.x};
  const Interval reachVertical{-s.clamp.y + body.centre.y - body.half.y, s.clamp.y + body.centre.y + body.half.y};
  for (auto* slider : s.world.FindObjectsOfType<ISlidingKnockback>())
    if (!std::isfinite(slider->Sweep) || !std::isfinite(slider->Phase) ||
        (slider->Reach() > 0.0f && !(std::isfinite(slider->Period) && slider->Period >= 0.1f)))
      s.report.problems.push_back({slider->gameObject().Path(), "slides with a broken sweep, period or phase (Sweep " +
                                                                     Fixed(slider->Sweep) + ", Period " + Fixed(slider->Period) +
                                                                     "), so it stands still"});
  for (const Placed& p : s.placed) {
    // Placement clamps a percent beyond the ends, which would hide the slip.
    if (auto* tp = p.object->GetComponent<TrackPlacement>(); tp && !(tp->percent >= 0.0f && tp->percent <= 1.0f))
      s.ObjectProblem(p, "is placed at " + Fixed(tp->percent * 100.0) + " % of the track, beyond its ends");
    else if (p.offTrack)
      s.ObjectProblem(p, "lies beyond the ends of the track (" + Fixed(p.along.lo) + " to " + Fixed(p.along.hi) +
                             " of " + Fixed(s.length) + " units)");
    else if (!p.lateral.Overlaps(reachLateral, 0.0) || !p.vertical.Overlaps(reachVertical, 0.0))
      s.ObjectProblem(p, "unreachable: " + Fixed((p.lateral.lo + p.lateral.hi) / 2) + " units sideways and " +
                             Fixed((p.vertical.lo + p.vertical.hi) / 2) + " up, outside the steering range (MovementClamp " +
                             Fixed(s.clamp.x) + ", " + Fixed(s.clamp.y) + ")");
    if (s.speed > 0.0 && p.along.lo < s.rules.emptyStartSeconds * s.speed && !p.offTrack)
      s.ObjectProblem(p, "sits in the first " + Fixed(s.rules.emptyStartSeconds) +
                             " s of the track, which is kept empty for the newcomer");
  }
  return true;
}

bool CheckOverlaps(LevelScan& s) {
  for (std::size_t i = 0; i < s.placed.size(); ++i)
    for (std::size_t j = i + 1; j < s.placed.size(); ++j) {
      const Placed &a = s.placed[i], &b = s.placed[j];
      if (a.along.Overlaps(b.along) && a.lateral.Overlaps(b.lateral) && a.vertical.Overlaps(b.vertical))
        s.ObjectProblem(a, "overlaps " + LevelScan::Where(b));
    }
  return true;
}

// A knock-back must leave a gap the player fits through: the player's centre may go
// anywhere in [-clamp.x, clamp.x]; every knock-back the player would touch at the same
// time as this one closes a part of that range.
bool CheckKnockBackGaps(LevelScan& s) {
  const Extents& body = s.body;
  std::set<const engine::SceneObject*> reported;
  constexpr double kSlack = 0.1;  // a gap narrower than this is no gap for a finger
  for (const Placed& k : s.placed) {
    if (!k.knockBack || reported.count(k.object)) continue;
    Interval window{k.along.lo - 2.0 * body.half.z, k.along.hi + 2.0 * body.half.z};
    std::vector<Interval> blocked;
    std::vector<const Placed*> group;
    for (const Placed& o : s.placed)
      if (o.knockBack && o.along.Overlaps(window, 0.0)) {
        blocked.push_back({o.lateral.lo - body.centre.x - body.half.x - kSlack, o.lateral.hi - body.centre.x + body.half.x + kSlack});
        group.push_back(&o);
      }
    std::sort(blocked.begin(), blocked.end(), [](const Interval& a, const Interval& b) { return a.lo < b.lo; });
    double free = -s.clamp.x;
    for (const Interval& b : blocked)
      if (b.lo <= free) free = std::max(free, b.hi);
    if (free >= s.clamp.x) {
      s.ObjectProblem(k, "cannot be avoided: with the knock-backs beside it, it blocks the whole steering range");
      for (const Placed* g : group) reported.insert(g->object);
    }
  }
  return true;
}

// A wind lane: numbers a lane means, its whole stretch on the track and past the empty
// start, no other lane blowing over it, and no knock-back inside it for the wind to carry
// the bee into.
bool CheckWindLanes(LevelScan& s) {
  const std::vector<WindLane*> lanes = s.world.FindObjectsOfType<WindLane>();
  struct Stretch {
    const WindLane* lane;
    double from, to;
  };
  std::vector<Stretch> stretches;
  for (const WindLane* lane : lanes) {
    const engine::SceneObject& o = lane->gameObject();
    if (!lane->Sane()) {
      s.Problem(&o, "blows with broken numbers (Strength " + Fixed(lane->Strength) + ", Length " + Fixed(lane->Length) +
                        "; at most " + Fixed(WindLane::kMaxStrength) + " either way and " + Fixed(WindLane::kMaxLength) +
                        " long), so it blows no wind");
      continue;
    }
    const auto* tp = o.GetComponent<TrackPlacement>();
    if (!tp || tp->track.get() != s.track) {
      s.Problem(&o, "is not placed on the track, so it blows nowhere");
      continue;
    }
    if (!(tp->percent >= 0.0f && tp->percent <= 1.0f)) {
      s.Problem(&o, "is placed at " + Fixed(tp->percent * 100.0) + " % of the track, beyond its ends");
      continue;
    }
    const double from = tp->percent * s.length, to = from + lane->Length;
    if (to > s.length + 0.01)
      s.Problem(&o, "runs from " + Fixed(from) + " to " + Fixed(to) + " units, past the end of the track (" + Fixed(s.length) + ")");
    if (s.speed > 0.0 && from < s.rules.emptyStartSeconds * s.speed)
      s.Problem(&o, "blows in the first " + Fixed(s.rules.emptyStartSeconds) + " s of the track, which is kept empty for the newcomer");
    for (const Stretch& other : stretches)
      if (from < other.to && other.from < to)
        s.Problem(&o, "blows over " + other.lane->gameObject().Path() + " (" + Fixed(other.from) + " to " + Fixed(other.to) + " units)");
    for (const Placed& p : s.placed)
      if (p.knockBack && p.along.hi > from && p.along.lo < to)
        s.Problem(&o, "blows over " + LevelScan::Where(p) + ", a knock-back the wind may carry the bee into");
    stretches.push_back({lane, from, to});
  }
  return true;
}

// A gate: two knock-backs standing either side of a gap the bee fits through inside the
// steering range, a trigger across that gap, and a bonus of a sane size.
bool CheckGates(LevelScan& s) {
  constexpr double kSlack = 0.1;  // as for any gap: narrower than this is no gap for a finger
  for (IGate* gate : s.world.FindObjectsOfType<IGate>()) {
    engine::SceneObject& g = gate->gameObject();
    if (!(gate->Bonus > 0 && gate->Bonus <= 1000))
      s.Problem(&g, "a gate that scores a bonus of " + std::to_string(gate->Bonus) + " (1 to 1000 is sane)");
    if (g.GetComponents<engine::Collider>().empty()) s.Problem(&g, "a gate without a trigger across its gap can never be threaded");
    std::vector<const Placed*> posts;
    for (engine::Transform* child : g.transform().children())
      if (child->gameObject().GetComponent<IKnocback>())
        for (const Placed& p : s.placed)
          if (p.object == &child->gameObject()) posts.push_back(&p);
    if (posts.size() != 2) {
      s.Problem(&g, "a gate stands between two knock-backs, this one has " + std::to_string(posts.size()));
      continue;
    }
    if (posts[0]->lateral.lo > posts[1]->lateral.lo) std::swap(posts[0], posts[1]);
    // Where the bee's centre may go between the posts without touching either.
    const Interval through{posts[0]->lateral.hi - s.body.centre.x + s.body.half.x + kSlack,
                           posts[1]->lateral.lo - s.body.centre.x - s.body.half.x - kSlack};
    if (through.hi <= through.lo)
      s.ObjectProblem(*posts[0], "the gate's gap (" + Fixed(posts[1]->lateral.lo - posts[0]->lateral.hi) +
                                     " units) is too narrow for the bee to thread");
    else if (through.hi <= -s.clamp.x || through.lo >= s.clamp.x)
      s.ObjectProblem(*posts[0], "the gate's gap lies outside the steering range (MovementClamp " + Fixed(s.clamp.x) + ")");
  }
  return true;
}

// A ring: sane numbers, and a middle the bee can fly through from somewhere in the
// steering range (at its own height over the track, inside the inner radius).
bool CheckRings(LevelScan& s) {
  for (IBoostRing* ring : s.world.FindObjectsOfType<IBoostRing>()) {
    engine::SceneObject& r = ring->gameObject();
    if (!(std::isfinite(ring->InnerRadius) && ring->InnerRadius > 0.0f && ring->InnerRadius <= 20.0f) ||
        !(std::isfinite(ring->Height) && std::fabs(ring->Height) <= 50.0f)) {
      s.Problem(&r, "a ring with a broken inner radius or height (InnerRadius " + Fixed(ring->InnerRadius) + ", Height " +
                        Fixed(ring->Height) + "), so it boosts nothing");
      continue;
    }
    const glm::vec3 centre = ring->Centre();
    const engine::SplineSample sample = s.track->Evaluate(s.track->Project(centre));
    const double across = glm::dot(centre - sample.position, sample.right);
    const double up = glm::dot(centre - sample.position, sample.up);
    // The bee's centre nearest the ring's: anywhere across the steering range, at its height.
    const double clampX = s.clamp.x, clampY = s.clamp.y, bodyX = s.body.centre.x, bodyY = s.body.centre.y;
    const double beeAcross = std::clamp(across, bodyX - clampX, bodyX + clampX);
    const double beeUp = std::clamp(up, bodyY - clampY, bodyY + clampY);
    const double miss = std::hypot(across - beeAcross, up - beeUp);
    if (!(miss < ring->InnerRadius))
      s.Problem(&r, "the ring's middle is out of the bee's reach (" + Fixed(across) + " across and " + Fixed(up) +
                        " up, inner radius " + Fixed(ring->InnerRadius) + "), so it can never boost");
  }
  return true;
}

}  // namespace

LevelReport LevelValidator::Check(const engine::Template& level, std::string name) const {
  LevelReport report;
  report.level = std::move(name);
  // The level's own components subscribe to the game's events on creation.
  if (!Base::B_CES_CentralEventSystem::OnLevelDisable) (void)Base::B_CES_CentralEventSystem::CentralEventSystemStrapping();
  LevelScan scan(rules_, report);
  if (!Instantiate(scan, level)) return report;
  // The steps in the order their problems are reported; a new check is one more line.
  using Step = bool (*)(LevelScan&);
  static constexpr Step kSteps[] = {FindPlayerAndTrack, CheckPlayTime,     CheckBonusSpline, CheckSelfCrossing,
                                    MeasurePlayer,      PlaceTrackObjects, CheckPlacement,   CheckOverlaps,
                                    CheckKnockBackGaps, CheckWindLanes, CheckGates, CheckRings};
  for (Step step : kSteps)
    if (!step(scan)) break;
  return report;
}

LevelReport LevelValidator::CheckResource(const std::string& resourcePath) const {
  std::shared_ptr<const engine::Template> level;
  // Loading can fail by throwing or by returning null. Both become a report with one problem, so a
  // caller going through many levels is not interrupted. The pointer keeps the template alive
  // while Check uses it.
  try {
    level = engine::Resources::Load<engine::Template>(resourcePath);
  } catch (const std::exception& e) {
    LevelReport report;
    report.level = resourcePath;
    report.problems.push_back({"", std::string("does not load: ") + e.what()});
    return report;
  }
  if (!level) {
    LevelReport report;
    report.level = resourcePath;
    report.problems.push_back({"", "no such level"});
    return report;
  }
  return Check(*level, resourcePath);
}

std::vector<std::string> LevelValidator::ShippedLevels() {
  std::vector<std::string> out;
  for (const char* folder : {"Levels/TutorialLevels", "Levels/MainLevels"}) {
    std::vector<std::string> paths = engine::Resources::List(folder, ".json");
    // The file name after the last slash; a path without a slash is kept whole, since npos + 1 is
    // 0.
    auto stem = [](const std::string& p) { return p.substr(p.rfind('/') + 1); };
    // Sorted within one folder at a time, so the tutorial levels stay ahead of the main levels
    // whatever their names.
    std::sort(paths.begin(), paths.end(),
              [&](const std::string& a, const std::string& b) { return Base::B_LC_LevelManager::NameLess(stem(a), stem(b)); });
    out.insert(out.end(), paths.begin(), paths.end());
  }
  return out;
}

std::vector<LevelReport> LevelValidator::CheckAll() const {
  std::vector<LevelReport> out;
  for (const std::string& level : ShippedLevels()) out.push_back(CheckResource(level));
  return out;
}

std::string CheckSoundData() {
  try {
    (void)SoundBank::Load();
  } catch (const engine::DataError& e) {
    return e.what();
  }
  return {};
}

std::string FormatReport(const LevelReport& report) {
  std::string out;
  // Play time and object count are printed only here. A check that stopped early has at least one
  // problem, so its unfilled figures are never shown as a result.
  if (report.ok()) {
    out = report.level + ": ok (" + Fixed(report.playSeconds) + " s, " + std::to_string(report.trackObjects) +
          " track objects)\n";
    return out;
  }
  for (const LevelProblem& p : report.problems)
    out += report.level + ": " + (p.object.empty() ? "" : p.object + ": ") + p.message + "\n";
  return out;
}

std::string CheckWorlds(const std::vector<std::string>& levels, bool sixEach) {
  std::vector<std::string> main;
  for (const std::string& level : levels)
    if (level.find("/MainLevels/") != std::string::npos) main.push_back(level.substr(level.rfind('/') + 1));
  try {
    const Base::WorldList worlds = Base::WorldList::Load();
    if (worlds.empty()) return "worlds: no world files under " + std::string(Base::WorldList::kFolder) + "\n";
    worlds.CheckCovers(main);
    std::string out;
    // A level laid out for a world names it; the world files' lists are what dress it, so
    // the two must agree (a level moved to another world without being laid out again
    // would wear a world its objects were not chosen for).
    for (const std::string& level : levels) {
      if (level.find("/MainLevels/") == std::string::npos) continue;
      const auto file = engine::Resources::Find(level, ".json");
      if (!file) continue;
      std::ifstream in(*file, std::ios::binary);
      const nlohmann::json text = nlohmann::json::parse(in, nullptr, false);
      if (!text.is_object() || !text.contains("components") || !text["components"].is_array()) continue;
      const std::string stem = level.substr(level.rfind('/') + 1);
      const Base::WorldData* listing = worlds.ForLevel(stem);
      for (const auto& c : text["components"])
        if (c.is_object() && c.value("type", "") == "LevelOrigin" && c.contains("world") && c["world"].is_string()) {
          const std::string named = c["world"].get<std::string>();
          if (!named.empty() && listing && named != listing->name)
            out += level + ".json: LevelOrigin: field \"world\": " + named + ", but " + listing->file + " lists it\n";
        }
    }
    if (sixEach) {
      std::size_t at = 0;
      for (const Base::WorldData& w : worlds.worlds()) {
        for (std::size_t i = 0; i < w.levels.size(); ++i, ++at) {
          if (at < main.size() && w.levels[i] != main[at]) {
            out += w.file + ": field \"levels\": " + w.levels[i] + " is out of the main levels' order (expected " +
                   main[at] + ")\n";
            return out;
          }
        }
        if (w.levels.size() != 6)
          out += w.file + ": field \"levels\": " + std::to_string(w.levels.size()) + " levels, not six\n";
      }
    }
    return out;
  } catch (const engine::DataError& e) {
    return std::string(e.what()) + "\n";
  }
}
