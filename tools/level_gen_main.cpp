// level_gen: lays out main levels and measures how hard levels play.
//   level_gen --seed S --difficulty D [--name Level07] [--index 6] [--out FILE]
//       one level (to stdout without --out); the same arguments always give the same file
//   level_gen --measure [--skill K] [--seeds N] [LEVEL...]
//       how hard each level plays (every main level when none is named)
//   level_gen --batch N --out DIR [--first-seed S] [--worlds]
//       N main levels of rising difficulty, ordered by their measure, as DIR/Level01.json ...;
//       with --worlds each is laid out for the world that lists its name (assets/Worlds),
//       measured again so (a world's own track objects change the layout) and each world's
//       levels ordered again among themselves
// --world NAME lays the one level out for that world (its colours, its name kept).
// --assets DIR reads the game's resources from another folder. Exit 1 when a level cannot
// be made or measured, 2 on a usage error.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/field_codec.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "tools/level_gen/level_gen.h"
#include "tools/level_validator/level_difficulty.h"
#include "tools/level_validator/level_validator.h"

namespace {
namespace fs = std::filesystem;

struct Options {
  LevelGenParams params;
  bool measure = false;
  int batch = 0;
  std::uint32_t firstSeed = 1;
  std::string out;
  DifficultyRules rules;
  std::vector<std::string> levels;
  std::string world;     // --world NAME
  bool worlds = false;   // --worlds, for --batch
};

// The whole text must be a number: "12x" stops at the x, and an empty text leaves end where it
// began. strtod also accepts "inf" and "nan", which isfinite turns away. out is overwritten even
// when the result is false.
bool Number(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(out);
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool value = i + 1 < argc;
    double n = 0.0;
    if (a == "--assets" && value) engine::Resources::SetRoot(argv[++i]);
    else if (a == "--seed" && value && Number(argv[++i], n) && n >= 0) o.params.seed = static_cast<std::uint32_t>(n);
    else if (a == "--difficulty" && value && Number(argv[++i], n) && n >= 0 && n <= 1) o.params.difficulty = n;
    else if (a == "--name" && value) o.params.name = argv[++i];
    else if (a == "--index" && value && Number(argv[++i], n) && n >= 0) o.params.levelCount = static_cast<int>(n);
    else if (a == "--out" && value) o.out = argv[++i];
    else if (a == "--measure") o.measure = true;
    else if (a == "--skill" && value && Number(argv[++i], n) && n >= 0 && n <= 1) o.rules.skill = static_cast<float>(n);
    else if (a == "--seeds" && value && Number(argv[++i], n) && n >= 1) o.rules.seeds = static_cast<int>(n);
    else if (a == "--batch" && value && Number(argv[++i], n) && n >= 1 && n <= 99) o.batch = static_cast<int>(n);
    else if (a == "--first-seed" && value && Number(argv[++i], n) && n >= 0) o.firstSeed = static_cast<std::uint32_t>(n);
    else if (a == "--world" && value) o.world = argv[++i];
    else if (a == "--worlds") o.worlds = true;
    else if (!a.empty() && a[0] != '-') o.levels.push_back(a);
    else {
      std::cerr << "level_gen: bad option " << a << " (see the comment at the top of tools/level_gen_main.cpp)\n";
      return false;
    }
  }
  return true;
}

// The flush comes before the result is taken, since a write error may show only when the buffer
// goes out. A file that failed to open also gives false. Binary mode keeps line ends the same on
// every platform.
bool Write(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  return static_cast<bool>(f.flush());
}

void PrintMeasure(const std::string& level, const DifficultyMeasure& m) {
  std::printf("%s: difficulty %.3f (gathered %.0f %%, knock-backs %.2f a run, %d runs, demand %.1f%s)\n", level.c_str(), m.difficulty,
              m.gatheredShare * 100.0, m.knockBacksPerRun, m.runs, m.demand, m.finished ? "" : ", NOT FINISHED");
  std::fflush(stdout);
}

// A level that throws or isn't finished counts as bad, but the remaining levels are still
// measured; one bad level is enough for exit code 1.
int Measure(const Options& o) {
  std::vector<std::string> levels = o.levels;
  if (levels.empty())
    for (const std::string& l : LevelValidator::ShippedLevels())
      if (l.find("/MainLevels/") != std::string::npos) levels.push_back(l);
  int bad = 0;
  for (const std::string& level : levels) {
    try {
      const DifficultyMeasure m = MeasureDifficulty(level, o.rules);
      PrintMeasure(level, m);
      if (!m.finished) ++bad;
    } catch (const std::exception& e) {
      std::printf("%s: cannot be measured: %s\n", level.c_str(), e.what());
      ++bad;
    }
  }
  return bad ? 1 : 0;
}

// The level's JSON isn't kept, because Batch lays it out again under its final name.
struct Made {
  LevelGenParams params;
  DifficultyMeasure measure;
};

// Takes an index from zero: 0 gives Level01. Two digits keep the names in order up to 99, the
// largest batch Parse accepts.
std::string LevelName(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "Level%02d", index + 1);
  return name;
}

int Batch(const Options& o) {
  if (o.out.empty()) {
    std::cerr << "level_gen: --batch needs --out DIR\n";
    return 2;
  }
  fs::create_directories(o.out);
  std::vector<Made> made;
  for (int i = 0; i < o.batch; ++i) {
    Made m;
    m.params.seed = o.firstSeed + static_cast<std::uint32_t>(i);
    m.params.difficulty = o.batch == 1 ? 0.5 : 0.04 + 0.92 * i / (o.batch - 1);
    m.params.name = LevelName(i);
    GeneratedLevel g = GenerateLevel(m.params);
    if (!g.ok()) {
      std::cerr << g.problems;
      return 1;
    }
    m.measure = MeasureDifficulty(*engine::Template::Parse(nlohmann::json::parse(g.level.dump()), m.params.name), o.rules);
    std::printf("[%d/%d] seed %u difficulty %.3f: measured %.3f\n", i + 1, o.batch, m.params.seed, m.params.difficulty,
                m.measure.difficulty);
    std::fflush(stdout);
    made.push_back(m);
  }
  // Rising by measure, with a breather after every fourth level: the easier of a pair
  // comes second.
  std::stable_sort(made.begin(), made.end(), [](const Made& a, const Made& b) { return a.measure.difficulty < b.measure.difficulty; });
  for (std::size_t k = 4; k + 1 < made.size(); k += 5) std::swap(made[k], made[k + 1]);
  std::optional<Base::WorldList> worlds;
  if (o.worlds) worlds = Base::WorldList::Load();
  for (std::size_t i = 0; i < made.size(); ++i) {
    Made& m = made[i];
    m.params.name = LevelName(static_cast<int>(i));
    m.params.levelCount = static_cast<int>(i);
    if (worlds) {
      m.params.world = worlds->ForLevel(m.params.name);
      if (!m.params.world) {
        std::cerr << "level_gen: no world lists " << m.params.name << "\n";
        return 1;
      }
    }
  }
  if (worlds) {
    // A world's own track objects change its levels' layouts, and so how hard they play:
    // each is measured again as laid out for its world, and each world's levels are put
    // in order again among themselves (the world a place belongs to stays, so the layouts
    // do too), the breathers where they were.
    for (std::size_t i = 0; i < made.size(); ++i) {
      Made& m = made[i];
      if (m.params.world->trackObjects.empty()) continue;
      GeneratedLevel g = GenerateLevel(m.params);
      if (!g.ok()) {
        std::cerr << g.problems;
        return 1;
      }
      m.measure = MeasureDifficulty(*engine::Template::Parse(nlohmann::json::parse(g.level.dump()), m.params.name), o.rules);
      std::printf("[%zu/%zu] seed %u in %s: measured %.3f\n", i + 1, made.size(), m.params.seed, m.params.world->name.c_str(),
                  m.measure.difficulty);
      std::fflush(stdout);
    }
    for (std::size_t first = 0; first < made.size();) {
      std::size_t end = first;
      while (end < made.size() && made[end].params.world == made[first].params.world) ++end;
      std::stable_sort(made.begin() + static_cast<std::ptrdiff_t>(first), made.begin() + static_cast<std::ptrdiff_t>(end),
                       [](const Made& a, const Made& b) { return a.measure.difficulty < b.measure.difficulty; });
      for (std::size_t k = 4; k + 1 < made.size(); k += 5)
        if (k >= first && k + 1 < end) std::swap(made[k], made[k + 1]);
      first = end;
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
      made[i].params.name = LevelName(static_cast<int>(i));
      made[i].params.levelCount = static_cast<int>(i);
    }
  }
  for (std::size_t i = 0; i < made.size(); ++i) {
    Made& m = made[i];
    GeneratedLevel g = GenerateLevel(m.params);
    if (!g.ok() || !Write((fs::path(o.out) / (m.params.name + ".json")).string(), LevelFileText(g.level))) {
      std::cerr << "level_gen: cannot write " << m.params.name << "\n" << g.problems;
      return 1;
    }
    std::printf("| %s | %u | %.2f | %.3f | %.0f %% | %.2f |\n", m.params.name.c_str(), m.params.seed, m.params.difficulty,
                m.measure.difficulty, m.measure.gatheredShare * 100.0, m.measure.knockBacksPerRun);
  }
  return 0;
}
}  // namespace

int One(const Options& o);

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) return 2;
  engine::Log::SetEnabled(false);
  engine::UnhandledErrors::SetHandler([](std::string_view what) { std::cerr << "error: " << what << "\n"; });
  if (o.measure) return Measure(o);
  try {
    if (o.batch > 0) return Batch(o);
    std::optional<Base::WorldList> worlds;
    if (!o.world.empty()) {
      worlds = Base::WorldList::Load();
      o.params.world = worlds->Named(o.world);
      if (!o.params.world) {
        std::cerr << "level_gen: no world is named " << o.world << "\n";
        return 2;
      }
    }
    return One(o);
  } catch (const engine::DataError& e) {
    std::cerr << "level_gen: " << e.what() << "\n";
    return 1;
  }
}

int One(const Options& o) {
  GeneratedLevel g = GenerateLevel(o.params);
  if (!g.ok()) {
    std::cerr << "level_gen: no layout passed the validator in " << g.attempts << " tries\n" << g.problems;
    return 1;
  }
  const std::string text = LevelFileText(g.level);
  if (o.out.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
  } else if (!Write(o.out, text)) {
    std::cerr << "level_gen: cannot write " << o.out << "\n";
    return 1;
  }
  return 0;
}
