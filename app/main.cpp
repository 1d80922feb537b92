// The beeline program: parses the command line, loads the main scene and runs it.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/session.h"
#include "engine/core/field_codec.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/log.h"
#include "engine/platform/quit_signals.h"
#include "engine/platform/resources.h"
#include "engine/services/event_store.h"

int main(int argc, char** argv) {
  // First of all, so that a quit asked for while the program starts up is a quit like
  // any other (the run ends at its first frame, saving whole files), not a kill.
  engine::QuitSignals::Install();
  auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::fprintf(stderr, "beeline: %s\n", options.error().c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("beeline %s\n", engine::Application::Version().c_str());
    return 0;
  }
  if (!options->dataDir.empty()) engine::Application::SetPersistentDataPath(options->dataDir);
  engine::Random::InitState(options->seed);
  if (options->analyticsDump) {
    if (auto problem = engine::EventStore::Dump(engine::Application::PersistentDataPath() / "analytics.db", std::cout)) {
      std::fprintf(stderr, "beeline: %s\n", problem->c_str());
      return 1;
    }
    return 0;
  }
  if (std::string problem = engine::DataFolder::Claim(); !problem.empty())
    std::fprintf(stderr, "beeline: %s\n", problem.c_str());
  try {
    return RunGame(*options);
  } catch (const engine::DataError& e) {
    std::fprintf(stderr, "beeline: broken game data: %s\n", e.what());
    return 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "beeline: %s\n", e.what());
    return 1;
  }
}
