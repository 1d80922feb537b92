#include "tools/level_gen/track_patterns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

namespace {
using Out = std::vector<TrackObject>;
constexpr std::array<double, 5> kLanes = {-3.0, -1.5, 0.0, 1.5, 3.0};

enum class Kind { Row, ZigZag, Slalom, Gate, Dodge, Weave, Wall, Coins, Star, Boost, Puddle, Slide, Wind, Threaded, Ring };

double Lane(LayoutRng& rng) { return kLanes[rng.Int(0, static_cast<int>(kLanes.size()))]; }
double OuterLane(LayoutRng& rng) { return rng.Chance(0.5) ? -3.0 : 3.0; }

// A line of followers in one lane.
double Row(double s, Out& out, double lane, int count) {
  for (int i = 0; i < count; ++i) out.push_back({"Follower", s + i * 4.5, lane});
  return (count - 1) * 4.5;
}

double ZigZag(PatternContext& c, double s, Out& out) {
  const double a = 1.5 + 1.5 * c.difficulty;
  const int count = 4 + c.rng.Int(0, 3);
  const double first = c.rng.Chance(0.5) ? a : -a;
  for (int i = 0; i < count; ++i) out.push_back({"Follower", s + i * 5.5, i % 2 ? -first : first});
  return (count - 1) * 5.5;
}

double Slalom(PatternContext& c, double s, Out& out) {
  const int count = 6 + c.rng.Int(0, 3);
  const double phase = c.rng.Range(0.0, 6.28);
  for (int i = 0; i < count; ++i) out.push_back({"Follower", s + i * 4.0, 2.8 * std::sin(phase + i * 0.8)});
  return (count - 1) * 4.0;
}

// Two knock-backs with a lane between them, a follower in the gap and two behind it.
double Gate(PatternContext& c, double s, Out& out) {
  const double gap = kLanes[1 + c.rng.Int(0, 3)];
  for (double side : {-2.9, 2.9})
    if (std::fabs(gap + side) <= 3.6) out.push_back({"KnockBack", s, gap + side});
  out.push_back({"Follower", s, gap});
  Row(s + 5.0, out, gap, 2);
  return 9.5;
}

// One knock-back in the way, followers on both sides of it.
double Dodge(PatternContext& c, double s, Out& out) {
  const double at = kLanes[1 + c.rng.Int(0, 3)];
  out.push_back({"KnockBack", s, at});
  for (double side : {-3.2, 3.2})
    if (std::fabs(at + side) <= 3.6) out.push_back({"Follower", s, at + side});
  return 0.0;
}

// Knock-backs left and right in turn, a follower each time on the other side.
double Weave(PatternContext& c, double s, Out& out) {
  const int count = 2 + c.rng.Int(0, c.difficulty > 0.6 ? 3 : 2);
  const double first = c.rng.Chance(0.5) ? 2.0 : -2.0;
  const double spacing = 12.5 - 2.5 * c.difficulty;
  for (int i = 0; i < count; ++i) {
    const double side = i % 2 ? -first : first;
    out.push_back({"KnockBack", s + i * spacing, side});
    out.push_back({"Follower", s + i * spacing, -side * 1.25});
  }
  return (count - 1) * spacing;
}

// A honey wall across the track and a row of followers behind it.
double Wall(PatternContext& c, double s, Out& out) {
  out.push_back({"HoneyWall", s, 0.0});
  return 5.0 + Row(s + 5.0, out, Lane(c.rng), 3);
}

double Coins(PatternContext& c, double s, Out& out) {
  const double lane = Lane(c.rng);
  const int count = 3 + c.rng.Int(0, 3);
  const double drift = c.rng.Chance(0.5) ? 0.0 : (lane > 0 ? -0.6 : 0.6);
  for (int i = 0; i < count; ++i) out.push_back({"ExtraPoint", s + i * 3.5, lane + drift * i});
  return (count - 1) * 3.5;
}

double Star(PatternContext& c, double s, Out& out) {
  const double lane = Lane(c.rng);
  out.push_back({"GodMode", s, lane});
  return 5.0 + Row(s + 5.0, out, lane, 2);
}

// A boost, with followers in its lane after it.
double Boost(PatternContext& c, double s, Out& out) {
  const double lane = Lane(c.rng);
  out.push_back({"SpeedBoost", s, lane});
  return 6.0 + Row(s + 6.0, out, lane, 3);
}

// A puddle in one outer lane, followers in the other.
double Puddle(PatternContext& c, double s, Out& out) {
  const double lane = OuterLane(c.rng);
  out.push_back({"SlowDown", s, lane});
  Row(s - 2.0, out, -lane * 0.8, 2);
  return 2.5;
}

// A knock-back sliding across the middle of the track, a follower waiting in each outer
// lane beside it and two more behind it on one side: the outer lanes stay open whenever
// it comes, and reading its timing cuts the corner.
double Slide(PatternContext& c, double s, Out& out) {
  out.push_back({"SlidingKnockBack", s, 0.0, c.rng.Range(0.0, 1.0)});
  for (double side : {-3.3, 3.3}) out.push_back({"Follower", s, side});
  Row(s + 5.0, out, OuterLane(c.rng) * 1.1, 2);
  return 9.5;
}

// A wind lane across the road, blowing to one side, and a line of followers down the
// middle of it: a player who holds against the wind gathers every one, one who lets it
// carry the bee off misses the later ones. Stronger and longer as the difficulty rises.
double Wind(PatternContext& c, double s, Out& out) {
  const double side = c.rng.Chance(0.5) ? 1.0 : -1.0;
  TrackObject lane{"WindLane", s, 0.0};
  lane.wind = side * (1.2 + 1.6 * c.difficulty);
  lane.length = 14.0 + 12.0 * c.difficulty;
  out.push_back(lane);
  const double line = c.rng.Chance(0.5) ? 0.0 : -side * 1.5;
  const int count = 1 + static_cast<int>((lane.length - 4.0) / 4.5);
  Row(s + 2.5, out, line, count);
  return lane.length;
}

// A gate to thread (its coin line reaches 3.5 units either side of it), near the middle
// of the track, and two followers behind it in the gap's lane.
double Threaded(PatternContext& c, double s, Out& out) {
  const double at = s + 3.5;
  const double lane = 0.75 * (c.rng.Int(0, 3) - 1);
  out.push_back({"Gate", at, lane});
  Row(at + 7.0, out, lane, 2);
  return 15.0;
}

// A ring in a lane, followers in its lane after it: aimed at, it boosts the bee into them.
double Ring(PatternContext& c, double s, Out& out) {
  const double lane = Lane(c.rng);
  out.push_back({"BoostRing", s, lane});
  return 6.0 + Row(s + 6.0, out, lane, 3);
}

double Lay(Kind kind, PatternContext& c, double s, Out& out) {
  switch (kind) {
    case Kind::Row: return Row(s, out, Lane(c.rng), 3 + c.rng.Int(0, 3));
    case Kind::ZigZag: return ZigZag(c, s, out);
    case Kind::Slalom: return Slalom(c, s, out);
    case Kind::Gate: return Gate(c, s, out);
    case Kind::Dodge: return Dodge(c, s, out);
    case Kind::Weave: return Weave(c, s, out);
    case Kind::Wall: return Wall(c, s, out);
    case Kind::Coins: return Coins(c, s, out);
    case Kind::Star: return Star(c, s, out);
    case Kind::Boost: return Boost(c, s, out);
    case Kind::Puddle: return Puddle(c, s, out);
    case Kind::Slide: return Slide(c, s, out);
    case Kind::Wind: return Wind(c, s, out);
    case Kind::Threaded: return Threaded(c, s, out);
    case Kind::Ring: return Ring(c, s, out);
  }
  return 0.0;
}

// How often each pattern comes, from easy to hard: pickups first, hazards later.
Kind Draw(PatternContext& c) {
  const double d = c.difficulty;
  const std::array<std::pair<Kind, double>, 13> weights = {{{Kind::Row, 3.0 - 1.5 * d},
                                                           {Kind::ZigZag, 1.5 + 0.5 * d},
                                                           {Kind::Slalom, 0.3 + 1.5 * d},
                                                           {Kind::Gate, 0.4 + 1.8 * d},
                                                           {Kind::Dodge, 0.6 + 1.0 * d},
                                                           {Kind::Weave, 2.2 * d},
                                                           {Kind::Coins, 1.0},
                                                           {Kind::Boost, 0.6},
                                                           {Kind::Puddle, 0.2 + 0.8 * d},
                                                           {Kind::Slide, c.sliders ? 0.5 + 1.2 * d : 0.0},
                                                           {Kind::Wind, c.winds ? 0.3 + 1.0 * d : 0.0},
                                                           {Kind::Threaded, c.gates ? 0.4 + 1.2 * d : 0.0},
                                                           {Kind::Ring, c.rings ? 0.4 + 1.0 * d : 0.0}}};
  double total = 0.0;
  for (auto& w : weights) total += w.second;
  double pick = c.rng.Range(0.0, total);
  for (auto& w : weights)
    if ((pick -= w.second) < 0.0) return w.first;
  return Kind::Row;
}
}  // namespace

std::vector<TrackObject> LayPatterns(PatternContext& c) {
  // Every kind of object must come up in each level; these go into the first three
  // quarters of the patterns, at places drawn from the seed, the rest are drawn by weight.
  std::vector<Kind> must = {Kind::Dodge, Kind::Wall, Kind::Coins, Kind::Star, Kind::Boost, Kind::Puddle, Kind::Wall};
  if (c.sliders) must.push_back(Kind::Slide);
  if (c.winds) must.push_back(Kind::Wind);
  // A gate or a ring is placed first, into the first half, so a level too short for all
  // its patterns still has it.
  if (c.rings) must.insert(must.begin(), Kind::Ring);
  if (c.gates) must.insert(must.begin(), Kind::Threaded);
  const double breather = 15.0 - 8.0 * c.difficulty;
  const int estimate = std::max(static_cast<int>(must.size()) + 2, static_cast<int>((c.end - c.start) / (breather + 12.0)));
  std::vector<Kind> plan(estimate, Kind::Row);
  std::vector<bool> fixed(estimate, false);
  fixed[0] = true;  // a row of followers to begin with: the first thing to learn is to gather
  const int room = std::max(static_cast<int>(must.size()) + 1, estimate * 3 / 4);
  for (Kind k : must) {
    int span = room;
    if (k == Kind::Threaded || k == Kind::Ring) {
      const int half = std::max(2, room / 2);
      for (int i = 1; i < half; ++i)
        if (!fixed[i]) span = half;
    }
    int slot = 1 + c.rng.Int(0, span - 1);
    while (fixed[slot]) slot = slot % (span - 1) + 1;
    plan[slot] = k;
    fixed[slot] = true;
  }
  for (int i = 0; i < estimate; ++i)
    if (!fixed[i]) plan[i] = Draw(c);

  std::vector<TrackObject> out;
  double s = c.start + 2.0;  // patterns that reach back (a puddle's row) stay past the start
  // A world's gates and rings make a level's patterns longer than the plan reckons: where
  // the track is short, drawn patterns give way so that every planned kind still comes.
  std::vector<int> fixedAfter(plan.size() + 1, 0);
  for (std::size_t i = plan.size(); i-- > 0;) fixedAfter[i] = fixedAfter[i + 1] + (fixed[i] ? 1 : 0);
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (s + 25.0 > c.end) break;
    if ((c.gates || c.rings) && !fixed[i] && s + 25.0 * (fixedAfter[i + 1] + 1) > c.end) continue;
    s += Lay(plan[i], c, s, out) + breather * c.rng.Range(0.8, 1.25);
  }
  return out;
}

bool HasEveryObjectType(const nlohmann::ordered_json& level) {
  std::set<std::string> kinds;
  for (const auto& child : level["children"])
    if (child.value("name", "") == "TrackObjects")
      for (const auto& o : child["children"]) kinds.insert(o.value("name", ""));
  for (const char* k : {"Follower", "KnockBack", "ExtraPoint", "GodMode", "SlowDown", "SpeedBoost", "HoneyWall"})
    if (!kinds.count(k)) return false;
  return true;
}

bool HasEach(const nlohmann::ordered_json& level, const std::vector<std::string>& names) {
  std::set<std::string> kinds;
  for (const auto& child : level["children"])
    if (child.value("name", "") == "TrackObjects")
      for (const auto& o : child["children"]) kinds.insert(o.value("name", ""));
  for (const std::string& n : names)
    if (!kinds.count(n)) return false;
  return true;
}
