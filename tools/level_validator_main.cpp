// level_validator [--assets DIR] [LEVEL...]
// Checks every shipped level (or the named ones, as resource paths such as
// "Levels/MainLevels/Level01") and prints one line per problem, or one "ok" line per
// level. Exits with 1 when any level has a problem, 2 on a usage error.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "tools/level_validator/level_validator.h"

int main(int argc, char** argv) {
  std::vector<std::string> levels;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--assets" && i + 1 < argc) {
      engine::Resources::SetRoot(argv[++i]);
    } else if (a == "--help" || a == "-h") {
      std::cout << "usage: level_validator [--assets DIR] [LEVEL...]\n";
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
  if (levels.empty()) levels = LevelValidator::ShippedLevels();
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
  return bad == 0 ? 0 : 1;
}
