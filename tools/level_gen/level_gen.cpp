#include "tools/level_gen/level_gen.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/template.h"
#include "engine/spline/spline.h"
#include "tools/level_gen/layout_rng.h"
#include "tools/level_gen/track_patterns.h"
#include "tools/level_validator/level_difficulty.h"
#include "tools/level_validator/level_validator.h"

namespace {
using json = nlohmann::ordered_json;
constexpr double kPi = 3.14159265358979323846;
constexpr double kSegment = 20.0;       // authored track points are this far apart
constexpr double kMaxHeading = 50.0;    // degrees from the start's heading: never turns back
constexpr double kRibbonWidth = 10.5;
constexpr double kEmptyStartSeconds = 3.2;
constexpr double kBonusLength = 200.0;   // Prefabs/BonusSpline runs this far ahead

// To a whole number of steps, as the nearest double to the decimal (so the file reads 4.77).
double Round(double v, double step) {
  // per is the number of steps in one unit, so the result is one whole number divided by another:
  // 4.7712 with step 0.01 gives 477 / 100. Multiplying 477 by 0.01 instead could land on a
  // neighbouring double and print a long tail of digits. The step has to divide 1 evenly; 0.3
  // would round to thirds.
  const double per = std::round(1.0 / step);
  return std::round(v * per) / per;
}
json Vec(double x, double y, double z) { return json::array({Round(x, 0.01), Round(y, 0.01), Round(z, 0.01)}); }

// The track's authored points: a straight start, then a heading that wanders within
// +-50 degrees (so the track always moves forward and cannot cross itself), turning
// harder with the difficulty, and a straight last stretch into the bonus spline.
std::vector<glm::dvec2> LayTrack(LayoutRng& rng, double difficulty, double length, double& endHeadingDeg) {
  // At difficulty 0.5 a segment turns by at most 12 degrees, and the random step changes that turn
  // by at most 6.5.
  const double maxTurn = 4.0 + 16.0 * difficulty;   // degrees a segment
  const double wander = 2.0 + 9.0 * difficulty;
  const int segments = std::max(3, static_cast<int>(std::ceil(length / kSegment)));
  std::vector<glm::dvec2> points{{0.0, 0.0}};
  double heading = 0.0, turn = 0.0;
  for (int i = 0; i < segments; ++i) {
    // These segments keep the heading they find and draw nothing. The last bend is therefore over
    // before the final two segments, and endHeadingDeg is the direction of both.
    const bool straight = i < 2 || i >= segments - 2;
    if (!straight) {
      // The random step goes into the turn, which carries over to the next segment, so bends build
      // up and ease off gradually.
      turn = std::clamp(turn + rng.Range(-wander, wander), -maxTurn, maxTurn);
      // Beyond 35 degrees a turn leading further out is reversed and halved: at heading 40 a turn
      // of 8 becomes -4 and the heading 36. With the clamp alone, the track could run along the 50
      // degree limit for long stretches.
      if (std::fabs(heading) > kMaxHeading * 0.7 && turn * heading > 0) turn = -turn * 0.5;
      heading = std::clamp(heading + turn, -kMaxHeading, kMaxHeading);
    }
    // The last segment takes the remainder: 610 units make 31 segments, thirty of 20 and one of
    // 10. A remainder below 4 is stretched to 4 so the last two points don't nearly coincide,
    // which makes the track slightly longer than asked.
    const double step = i == segments - 1 ? length - kSegment * (segments - 1) : kSegment;
    const double h = heading * kPi / 180.0;
    // Heading 0 points along z and a positive heading leans towards x; the y of these flat points
    // is the world's z.
    points.push_back(points.back() + glm::dvec2(std::sin(h), std::cos(h)) * std::max(step, 4.0));
  }
  endHeadingDeg = heading;
  return points;
}

json Renderer(const char* mesh, const std::string& color) {
  return json::array({{{"type", "MeshRenderer"}, {"mesh", mesh}, {"color", color}}});
}

// "#RRGGBB" as the level files write colours.
std::string Hex(const glm::vec4& c) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string out = "#";
  for (float v : {c.r, c.g, c.b}) {
    const int byte = std::clamp(static_cast<int>(std::lround(v * 255.0f)), 0, 255);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

// The colours a level is laid out in: its world's, or the meadow's.
struct LevelColours {
  std::string ground = "#8ED16F", patch = "#79BE5C", ribbon = "#FFF1D0", ribbonEdge = "#F2C46B";
  std::vector<std::string> petals = {"#FFFFFF", "#FFD1DC", "#FFE066", "#C9B6FF"};
  explicit LevelColours(const Base::WorldData* world) {
    if (!world) return;
    ground = Hex(world->ground);
    patch = Hex(world->groundPatch);
    ribbon = Hex(world->ribbon);
    ribbonEdge = Hex(world->ribbonEdge);
    petals.clear();
    for (const glm::vec4& c : world->dressingColors) petals.push_back(Hex(c));
  }
};

// The meadow beside the track: darker patches and a few flowers, never on the ribbon.
json LayMeadow(LayoutRng& rng, const engine::Spline& track, const LevelColours& colours) {
  json meadow = {{"name", "Meadow"}, {"children", json::array()}};
  const double length = track.length();
  std::vector<glm::dvec3> along;  // the centre line every two units, to keep the meadow off it
  for (double at = 0.0; at <= length; at += 2.0) along.emplace_back(track.EvaluatePosition(track.PercentAt(at)));
  auto clear = [&](const glm::dvec3& p, double radius) {
    for (const glm::dvec3& q : along)
      if (glm::distance(glm::dvec2(p.x, p.z), glm::dvec2(q.x, q.z)) < kRibbonWidth * 0.5 + radius) return false;
    return true;
  };
  auto beside = [&](double near, double far) {
    const engine::SplineSample s = track.Evaluate(rng.Range(0.0, 1.0));
    const double side = rng.Chance(0.5) ? 1.0 : -1.0;
    const double out = kRibbonWidth * 0.5 + rng.Range(near, far);
    return glm::dvec3(s.position) + glm::dvec3(s.right) * (side * out);
  };
  const int patches = std::max(6, static_cast<int>(length / 40.0));
  for (int i = 0; i < patches; ++i) {
    const glm::dvec3 p = beside(9.0, 34.0);
    const double sx = rng.Range(8.0, 19.0), sz = rng.Range(6.0, 17.0);
    if (!clear(p, std::max(sx, sz) * 0.5)) continue;
    meadow["children"].push_back({{"name", "Patch"},
                                  {"position", Vec(p.x, -0.04, p.z)},
                                  {"scale", Vec(sx, 0.01, sz)},
                                  {"components", Renderer("Cylinder", colours.patch)}});
  }
  const int flowers = std::max(8, static_cast<int>(length / 23.0));
  for (int i = 0; i < flowers; ++i) {
    const glm::dvec3 p = beside(2.5, 22.0);
    const std::string& petals = colours.petals[static_cast<std::size_t>(rng.Int(0, static_cast<int>(colours.petals.size())))];
    if (!clear(p, 1.0)) continue;
    json stem = {{"name", "Stem"}, {"position", Vec(0, 0.5, 0)}, {"scale", Vec(0.12, 0.5, 0.12)}, {"components", Renderer("Cylinder", "#4E9A3A")}};
    json head = {{"name", "Head"}, {"position", Vec(0, 1.05, 0)}, {"scale", Vec(0.6, 0.35, 0.6)},
                 {"components", Renderer("Sphere", petals)}};
    meadow["children"].push_back({{"name", "Flower"}, {"position", Vec(p.x, 0, p.z)}, {"children", json::array({stem, head})}});
  }
  return meadow;
}

// A wind lane's own numbers, over the prefab's.
json WindOverrides(const TrackObject& o) {
  return {{"", {{"WindLane", {{"Strength", Round(o.wind, 0.01)}, {"Length", Round(o.length, 0.01)}}}}}};
}

json LayObjects(const std::vector<TrackObject>& objects, double trackLength) {
  json list = json::array();
  for (const TrackObject& o : objects) {
    const double percent = std::clamp(Round(o.along / trackLength, 0.0001), 0.0, 1.0);
    json item = {{"prefab", std::string("Prefabs/Track/") + o.prefab},
                 {"name", o.prefab},
                 {"components", json::array({{{"type", "TrackPlacement"},
                                              {"track", "#track"},
                                              {"percent", percent},
                                              {"offset", json::array({Round(o.lateral, 0.01), 0.0})}}})}};
    // Sliders side by side along a track would move in step; each starts its own way.
    if (o.phase >= 0.0) item["overrides"] = {{"", {{"ISlidingKnockback", {{"Phase", Round(o.phase, 0.01)}}}}}};
    if (o.length > 0.0) item["overrides"] = WindOverrides(o);
    list.push_back(std::move(item));
  }
  return {{"name", "TrackObjects"}, {"children", list}};
}
}  // namespace

json LayOutLevel(const LevelGenParams& params, std::uint32_t attempt) {
  // To the thousandth the level records, so the recorded value makes the same level again.
  const double d = Round(std::isfinite(params.difficulty) ? std::clamp(params.difficulty, 0.0, 1.0) : 0.5, 0.001);
  LayoutRng rng(params.seed, attempt);
  const double speed = Round(10.0 + 4.5 * d, 0.5);
  const double seconds = std::clamp(27.0 + 13.0 * d + rng.Range(-2.0, 2.0), 26.0, 42.0);
  double endHeading = 0.0;
  const std::vector<glm::dvec2> flat = LayTrack(rng, d, speed * seconds, endHeading);

  std::vector<glm::vec3> points;
  json pointList = json::array();
  glm::dvec2 lo = flat.front(), hi = flat.front();
  for (const glm::dvec2& p : flat) {
    pointList.push_back(json::array({Round(p.x, 0.01), 0, Round(p.y, 0.01)}));
    points.emplace_back(static_cast<float>(Round(p.x, 0.01)), 0.0f, static_cast<float>(Round(p.y, 0.01)));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const engine::Spline track(points);
  const double trackLength = track.length();

  PatternContext context{rng, d, kEmptyStartSeconds * speed, trackLength - 14.0};
  context.sliders = params.world && params.world->Brings("SlidingKnockBack");
  context.winds = params.world && params.world->Brings("WindLane");
  context.gates = params.world && params.world->Brings("Gate");
  context.rings = params.world && params.world->Brings("BoostRing");
  const std::vector<TrackObject> objects = LayPatterns(context);

  // The ground reaches past the bonus stretch as well, so the meadow melts into the fog
  // wherever the camera looks, the dance included.
  const double endRad = endHeading * kPi / 180.0;
  const glm::dvec2 bonusEnd = flat.back() + glm::dvec2(std::sin(endRad), std::cos(endRad)) * kBonusLength;
  lo = glm::min(lo, bonusEnd);
  hi = glm::max(hi, bonusEnd);
  const glm::dvec2 centre = (lo + hi) * 0.5;
  const double extent = std::max(hi.x - lo.x, hi.y - lo.y);
  const LevelColours colours(params.world);
  json origin = {{"type", "LevelOrigin"}, {"generator", "level_gen"}, {"seed", params.seed}, {"difficulty", Round(d, 0.001)}};
  if (params.world) origin["world"] = params.world->name;
  json level = {{"name", params.name},
                {"components", json::array({{{"type", "B_LC_LevelPreparator"}, {"levelCount", params.levelCount}}, origin})},
                {"children", json::array()}};
  json& children = level["children"];
  children.push_back({{"name", "Ground"},
                      {"position", Vec(centre.x, -0.05, centre.y)},
                      {"scale", Vec(30.0 + extent / 10.0, 1, 30.0 + extent / 10.0)},
                      {"components", Renderer("Plane", colours.ground)}});
  children.push_back(LayMeadow(rng, track, colours));
  children.push_back({{"name", "Track"},
                      {"id", "track"},
                      {"components",
                       json::array({{{"type", "SplineComputer"}, {"points", pointList}},
                                    {{"type", "MeshRenderer"}, {"material", {{"shader", "Lit"}, {"color", "#FFFFFF"}, {"depthBias", 4}}}},
                                    {{"type", "TrackRibbon"},
                                     {"width", kRibbonWidth},
                                     {"spacing", 1},
                                     {"color", colours.ribbon},
                                     {"edgeColor", colours.ribbonEdge},
                                     {"edgeFraction", 0.06}}})}});
  const glm::dvec2 end = flat.back();
  children.push_back({{"prefab", "Prefabs/BonusSpline"},
                      {"name", "BonusSpline"},
                      {"id", "bonus"},
                      {"position", Vec(end.x, 0.1, end.y)},
                      {"rotation", json::array({0, Round(endHeading, 0.01), 0})}});
  children.push_back({{"prefab", "Prefabs/Player"},
                      {"name", "Player"},
                      {"overrides",
                       {{"",
                         {{"SplineFollower", {{"spline", "#track"}}},
                          {"PlayerMovementControl", {{"Tier", "#bonus"}, {"CurrentForwardSpeed", speed}}}}}}}});
  children.push_back(LayObjects(objects, trackLength));
  return level;
}

GeneratedLevel GenerateLevel(const LevelGenParams& params) {
  GeneratedLevel out;
  const LevelValidator validator;
  for (std::uint32_t attempt = 0; attempt < 32; ++attempt) {
    out.level = LayOutLevel(params, attempt);
    out.attempts = static_cast<int>(attempt) + 1;
    if (!HasEveryObjectType(out.level)) {
      out.problems = params.name + ": the layout lacks an object type";
      continue;
    }
    if (params.world && !HasEach(out.level, params.world->trackObjects)) {
      out.problems = params.name + ": the layout lacks a track object its world brings";
      continue;
    }
    const auto parsed = engine::Template::Parse(nlohmann::json::parse(out.level.dump()), params.name + ".json");
    const LevelReport report = validator.Check(*parsed, params.name);
    if (!report.ok()) {
      out.problems = FormatReport(report);
      continue;
    }
    // Every gap is there, but each must also be reached in time: patterns laid one after
    // another can ask the bee to cross the road faster than it steers at the level's speed
    // (a row leading along an outer lane into a gate whose gap is in the middle). A player
    // without slips flies the layout; one it cannot fly clean is laid out again.
    if (const std::string clean = FlownClean(*parsed, params.name); !clean.empty()) {
      out.problems = clean;
      continue;
    }
    out.problems.clear();
    return out;
  }
  return out;
}

std::string FlownClean(const engine::Template& level, const std::string& name) {
  DifficultyRules perfect;
  perfect.skill = 1.0f;
  perfect.seeds = 1;  // a hand without slips flies the same way with every seed
  const DifficultyMeasure flown = MeasureDifficulty(level, perfect);
  if (!flown.finished) return name + ": the autopilot at full skill does not reach the dance\n";
  if (flown.knockBacksPerRun > 0.0)
    return name + ": the autopilot at full skill is knocked back " + std::to_string(static_cast<int>(flown.knockBacksPerRun)) +
           " time(s): a knock-back that cannot be steered round in time at the level's speed\n";
  return {};
}
