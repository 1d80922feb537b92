#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/template.h"

#include "game/levels/world_data.h"

// Lays out a main level from a seed and a difficulty (0 easy, 1 hard): a track that
// never crosses itself (it always heads forward, within 50 degrees of its start), with
// curvature, speed, length and density rising with the difficulty; track objects in
// patterns a player reads at a glance (rows, zig-zags, slaloms, gates, honey walls across
// the track, coin lines, a star now and then), none in the empty first stretch, all
// within the steering range, no knock-back that cannot be avoided; and the bonus spline
// at the end. The result is the JSON a designer writes, and the same seed and difficulty
// always give the same text.
struct LevelGenParams {
  std::uint32_t seed = 1;
  double difficulty = 0.5;
  std::string name = "Level";
  int levelCount = 0;  // the level's index in its list, kept by its preparator
  // The world it is laid out for: the ground, its patches, the flowers and the ribbon take
  // its colours, and its name is kept in the level's LevelOrigin. Null: the meadow's look,
  // and no world named.
  const Base::WorldData* world = nullptr;
};

// One layout for these parameters. It is not checked: GenerateLevel is what a tool wants.
nlohmann::ordered_json LayOutLevel(const LevelGenParams& params, std::uint32_t attempt);

struct GeneratedLevel {
  nlohmann::ordered_json level;
  int attempts = 0;          // layouts tried before one passed the validator
  std::string problems;      // the validator's report of the last layout, when none passed
  bool ok() const { return problems.empty(); }
};

// Lays out levels for the parameters (the first, then further layouts drawn from the same
// seed) until one passes the level validator and is flown clean (FlownClean).
GeneratedLevel GenerateLevel(const LevelGenParams& params);

// Empty when the autopilot at full skill flies the level to the dance without a knock-back;
// else the line that says why not. The validator sees that each knock-back leaves a gap;
// this sees that the bee gets to it in time, whatever came before.
std::string FlownClean(const engine::Template& level, const std::string& name);

// The level as file text, laid out as the shipped levels are: one object a line.
std::string LevelFileText(const nlohmann::ordered_json& level);
