// level_validator [--assets DIR] [--difficulty] [LEVEL...]
// Checks the game's sound data and every shipped level (or only the named levels, as resource paths such as
// "Levels/MainLevels/Level01") and prints one line per problem, or one "ok" line per
// level. With --difficulty it also flies each main level with the autopilot at a
// middling skill and warns when one plays much harder than the one before it; a main
// level that some flight does not finish (reach the dance) is a problem.
// Exits with 1 when the sound data or any level has a problem, 2 on a usage error; warnings do not fail.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "game/audio/sound_bank.h"
#include "tools/level_validator/level_difficulty.h"
#include "tools/level_validator/level_validator.h"

namespace {
// A step up of more than this from one main level to the next is a wall, not a curve.
constexpr double kMuchHarder = 0.2;

// Returns the warnings; counts the main levels not finished into `unfinished`.
int WarnOnSteps(const std::vector<std::string>& levels, int& unfinished) {
  int warnings = 0;
  double before = -1.0;
  std::string previous;
  for (const std::string& level : levels) {
    if (level.find("/MainLevels/") == std::string::npos) continue;
    DifficultyMeasure m;
    try {
      m = MeasureDifficulty(level);
    } catch (const std::exception&) {
      continue;  // the check above has said why it does not load
    }
    std::printf("%s: difficulty %.3f\n", level.c_str(), m.difficulty);
    if (!m.finished) std::printf("%s: not finished: a flight of the autopilot did not reach the dance\n", level.c_str()), ++unfinished;
    if (before >= 0.0 && m.difficulty > before + kMuchHarder) {
      std::printf("warning: %s plays much harder (%.3f) than %s before it (%.3f)\n", level.c_str(), m.difficulty,
                  previous.c_str(), before);
      ++warnings;
    }
    before = m.difficulty;
    previous = level;
  }
  return warnings;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> levels;
  bool difficulty = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--assets" && i + 1 < argc) {
      engine::Resources::SetRoot(argv[++i]);
    } else if (a == "--difficulty") {
      difficulty = true;
    } else if (a == "--help" || a == "-h") {
      std::cout << "usage: level_validator [--assets DIR] [--difficulty] [LEVEL...]\n";
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::cerr << "level_validator: unknown option " << a << "\n";
      return 2;
    } else {
      levels.push_back(a);
    }
  }
  // The loader's own messages would drown the report; the report says what matters.
  engine::Log::SetEnabled(false);
  engine::UnhandledErrors::SetHandler([](std::string_view what) { std::cerr << "error: " << what << "\n"; });

  LevelValidator validator;
  // The whole game's data: the sounds too, which the game refuses at boot as it does a level.
  bool soundsBroken = false;
  const std::vector<std::string> named = levels;
  if (levels.empty()) {
    const std::string sounds = CheckSoundData();
    soundsBroken = !sounds.empty();
    std::cout << std::string(SoundBank::kPath) << (soundsBroken ? ": " + sounds : std::string(": ok")) << "\n";
    levels = LevelValidator::ShippedLevels();
  }
  if (levels.empty()) {
    std::cerr << "level_validator: no levels under " << engine::Resources::Root() << "\n";
    return 1;
  }
  int bad = 0;
  for (const std::string& level : levels) {
    LevelReport report = validator.CheckResource(level);
    std::cout << FormatReport(report);
    if (!report.ok()) ++bad;
  }
  std::cout << "levels: " << (levels.size() - bad) << " ok, " << bad << " with problems\n";
  // The worlds are checked when the shipped levels are, not for a few named ones.
  if (named.empty()) {
    const std::string worlds = CheckWorlds(levels);
    std::cout << (worlds.empty() ? std::string("worlds: ok\n") : worlds);
    if (!worlds.empty()) ++bad;
  }
  int unfinished = 0;
  if (difficulty) {
    const int warnings = WarnOnSteps(levels, unfinished);
    std::cout << "difficulty: " << warnings << " warnings, " << unfinished << " levels not finished\n";
  }
  return bad == 0 && unfinished == 0 && !soundsBroken ? 0 : 1;
}
