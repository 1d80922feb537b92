#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/level_gen/layout_rng.h"

// A track object to place: its prefab under Prefabs/Track/, how far along the track it
// stands (world units) and how far to the right of the centre line.
struct TrackObject {
  const char* prefab;
  double along;
  double lateral;
  double phase = -1.0;  // a sliding knock-back's start in its period, 0 to 1; below 0: the prefab's
  double wind = 0.0;     // a wind lane's push, units a second to the right (below 0: to the left)
  double length = 0.0;   // and how far it runs along the track
};

struct PatternContext {
  LayoutRng& rng;
  double difficulty;
  double start;  // the first object stands no nearer the start than this
  double end;    // and none beyond this
  bool sliders = false;  // the level's world brings knock-backs that slide from side to side
  bool winds = false;    // the level's world brings wind lanes
  bool gates = false;    // the level's world brings gates to thread
  bool rings = false;    // the level's world brings rings that boost through their middle
};

// Fills the track from start to end with patterns, one after another with a breather
// between them that shortens as the difficulty rises. Every object type appears at least
// once (a world's own object too); knock-backs always leave a lane open.
std::vector<TrackObject> LayPatterns(PatternContext& context);

// Whether a laid-out level holds every kind of track object.
bool HasEveryObjectType(const nlohmann::ordered_json& level);
// Whether a laid-out level holds each of these track objects (a world's own, by name).
bool HasEach(const nlohmann::ordered_json& level, const std::vector<std::string>& names);
