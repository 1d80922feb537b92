#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "game/core/central_event_system.h"
#include "game/levels/level_manager.h"

// A World on the simulated clock, stepped in 60 Hz frames, with the event hub the game's
// components subscribe to. Log output is kept so tests can look for a message.
struct TrackFixture : ::testing::Test {
  std::unique_ptr<engine::World> world;
  std::vector<std::string> log;
  float now = 0.0f;
  int errorsAtStart = 0;

  void SetUp() override {
    engine::Application::SetPlaying(true);
    engine::Random::InitState(1234);
    engine::Log::SetSink([this](engine::LogLevel, std::string_view m) { log.emplace_back(m); });
    (void)Base::B_CES_CentralEventSystem::CentralEventSystemStrapping();
    world = std::make_unique<engine::World>();
    errorsAtStart = engine::UnhandledErrors::Count();
  }
  void TearDown() override {
    world.reset();
    Base::B_LC_LevelManager::ObjectSpawnParent = nullptr;
    engine::Application::SetPlaying(true);
    engine::Log::SetSink(nullptr);
  }
  void Frame(float dt = 1.0f / 60.0f) {
    world->Tick(dt);
    now += dt;
  }
  // Runs frames until `seconds` have passed since the fixture began.
  void RunUntil(float seconds) {
    while (now + 1e-4f < seconds) Frame();
  }
  int NewErrors() const { return engine::UnhandledErrors::Count() - errorsAtStart; }
  bool Logged(std::string_view part) const {
    for (auto& m : log)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
};
