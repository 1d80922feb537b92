/*
 * Looks through a world for values that are not finite or lie beyond fixed limits, and returns one
 * entry for each finding. FindAbsurdNumbers first tests the scale and position of the scene
 * objects, then gathers ribbons, placements, player movement and splines by type and tests the
 * fields that later measures depend on. An object may be listed more than once. The entries point
 * into the world, so they must be used while it is alive.
 */
#include "tools/level_validator/absurd_numbers.h"

#include <cmath>
#include <sstream>

#include <glm/glm.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/spline/spline_computer.h"
#include "game/player/player_movement_control.h"
#include "game/track/track_placement.h"
#include "game/track/track_ribbon.h"

namespace {
// Far beyond anything a phone screen shows of a level, still well inside a float.
constexpr double kMaxWidth = 200.0;
constexpr double kMaxScale = 1000.0;
constexpr double kMaxDistance = 100000.0;

// Stream formatting keeps six significant digits and switches to an exponent when needed, so 1e30
// reads "1e+30" and not a row of thirty digits.
std::string Number(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

// Inactive objects too: a level may switch them on later.
template <class T>
std::vector<T*> All(engine::World& world) {
  std::vector<T*> out;
  for (auto& o : world.objects())
    for (auto* c : o->template GetComponents<T>()) out.push_back(c);
  return out;
}

// Both ends are allowed. NaN and infinity fail whatever the limits are, so !Within catches them
// along with values out of range.
bool Within(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }
// The limit holds for each axis, not for the length: (1000, 1000, 1000) passes a limit of 1000.
bool Within(glm::vec3 v, double limit) {
  return Within(v.x, -limit, limit) && Within(v.y, -limit, limit) && Within(v.z, -limit, limit);
}
}  // namespace

std::vector<AbsurdNumber> FindAbsurdNumbers(engine::World& world) {
  std::vector<AbsurdNumber> out;
  for (auto& o : world.objects()) {
    const glm::vec3 s = o->transform().localScale();
    // The limit is symmetrical, so a negative, mirroring scale passes.
    if (!Within(s, kMaxScale))
      out.push_back({o.get(), "scale (" + Number(s.x) + ", " + Number(s.y) + ", " + Number(s.z) + ") is beyond " +
                                  Number(kMaxScale)});
    if (!Within(o->transform().localPosition(), kMaxDistance))
      out.push_back({o.get(), "position is beyond " + Number(kMaxDistance) + " units"});
  }
  for (auto* r : All<TrackRibbon>(world))
    if (!Within(r->width, 0.0, kMaxWidth) || !(r->width > 0.0f))
      out.push_back({&r->gameObject(), "TrackRibbon width " + Number(r->width) + " is not between 0 and " + Number(kMaxWidth)});
  for (auto* p : All<TrackPlacement>(world)) {
    // Only finiteness matters here. A finite percent outside 0 to 1 is left to
    // LevelValidator::Check, which can name the place on the track.
    if (!std::isfinite(p->percent))
      out.push_back({&p->gameObject(), "TrackPlacement percent " + Number(p->percent) + " is not a number of percent"});
    if (!Within(p->offset.x, -kMaxWidth, kMaxWidth) || !Within(p->offset.y, -kMaxWidth, kMaxWidth))
      out.push_back({&p->gameObject(), "TrackPlacement offset is beyond " + Number(kMaxWidth) + " units"});
  }
  for (auto* m : All<PlayerMovementControl>(world))
    if (!Within(m->MovementClamp.x, -kMaxWidth, kMaxWidth) || !Within(m->MovementClamp.y, -kMaxWidth, kMaxWidth) ||
        !Within(m->CurrentForwardSpeed, -kMaxDistance, kMaxDistance))
      out.push_back({&m->gameObject(), "PlayerMovementControl MovementClamp or CurrentForwardSpeed is beyond reason"});
  for (auto* c : All<engine::SplineComputer>(world)) {
    const auto& points = c->spline().points();
    // Points are compared with the first one only, which is enough: if none differs from it by
    // more than 1e-4, the spline has no usable length.
    bool finite = true, distinct = false;
    for (const glm::vec3& p : points) {
      finite = finite && Within(p, kMaxDistance);
      distinct = distinct || glm::distance(p, points.front()) > 1e-4f;
    }
    // A spline gets one message at most. An empty one skips the loop, stays finite and not
    // distinct, and is reported with 0 points.
    if (!finite)
      out.push_back({&c->gameObject(), "a spline point is beyond " + Number(kMaxDistance) + " units"});
    else if (!distinct)
      out.push_back({&c->gameObject(), "the spline has fewer than two distinct points (" + std::to_string(points.size()) +
                                           " point" + (points.size() == 1 ? "" : "s") + ")"});
  }
  return out;
}
