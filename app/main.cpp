// The beeline program: parses the command line, loads the main scene and runs it.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/options.h"
#include "engine/core/field_codec.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "engine/services/event_store.h"

namespace {
constexpr const char* kMainScene = "Scenes/Main";

int RunHeadless(const AppOptions& options) {
  const int frames = options.frames < 0 ? 600 : options.frames;
  const float dt = 1.0f / 60.0f;
  engine::World world;
  engine::SceneObject& scene = world.LoadScene(kMainScene);
  std::printf("beeline: loaded %s (%zu objects) from %s\n", kMainScene, world.objectCount(),
              engine::Resources::Root().c_str());
  (void)scene;
  for (int i = 0; i < frames && engine::Application::IsPlaying(); ++i) world.Tick(dt);
  world.NotifyApplicationQuit();
  std::printf("beeline: ran %d frames headless (%.2f s of game time), %zu objects at the end\n", frames,
              engine::Time::timeAsDouble, world.objectCount());
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "beeline: %s\n", error.c_str());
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
    for (auto& e : engine::EventStore::ReadFile(engine::Application::PersistentDataPath() / "analytics.db"))
      std::printf("%s\n", engine::EventStore::ToJson(e).dump().c_str());
    return 0;
  }
  try {
    return RunHeadless(*options);
  } catch (const engine::DataError& e) {
    std::fprintf(stderr, "beeline: broken game data: %s\n", e.what());
    return 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "beeline: %s\n", e.what());
    return 1;
  }
}
