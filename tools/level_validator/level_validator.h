#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/template.h"

// Checks a level the way a player would meet it: every track object must be within
// reach of the steering range (the player's MovementClamp widened by both colliders),
// no two track objects may overlap along the track, no knock-back may block the whole
// steering range, the player must have a bonus spline to fly on at the end, and the
// level should last as long as a level is meant to.
//
// A level is instantiated into a World of its own (no frame is run), so the same loader
// and the same placement code as in the game decide where everything is.
struct LevelProblem {
  std::string object;   // the object's path in the level, or "" for the level itself
  std::string message;
};

struct LevelReport {
  std::string level;    // resource path, e.g. "Levels/MainLevels/Level01"
  double playSeconds = 0.0;  // track length at the player's forward speed
  int trackObjects = 0;
  std::vector<LevelProblem> problems;
  bool ok() const { return problems.empty(); }
};

struct LevelRules {
  double minPlaySeconds = 25.0;
  double maxPlaySeconds = 45.0;
  // The stretch at the start kept free of objects, in seconds at the forward speed.
  double emptyStartSeconds = 2.5;
  // The bonus spline must begin this close to the track's end (world units).
  double bonusJoinTolerance = 1.5;
};

class LevelValidator {
 public:
  explicit LevelValidator(LevelRules rules = {}) : rules_(rules) {}

  LevelReport Check(const engine::Template& level, std::string name) const;
  // Loads a level by resource path; a level that does not load is a problem, not a throw.
  LevelReport CheckResource(const std::string& resourcePath) const;
  // Every level of the game: the tutorial levels, then the main levels, in name order.
  std::vector<LevelReport> CheckAll() const;

  static std::vector<std::string> ShippedLevels();

 private:
  LevelRules rules_;
};

// The game's sound data (Audio/Sounds.json under the assets), read as the boot reads it:
// empty when it is good, or the one line naming file and field that the game would give.
std::string CheckSoundData();

// One line per problem ("level: object: message"), or one "ok" line per level.
std::string FormatReport(const LevelReport& report);

// Reads the world files (Worlds/ in the resources) and checks them against the main levels
// among `levels` (resource paths): every main level in exactly one world, every level a
// world lists shipped, and, with `sixEach`, six levels a world in the main list's order.
// Returns one line per problem; empty when the worlds are sound.
std::string CheckWorlds(const std::vector<std::string>& levels, bool sixEach = true);
