/*
 * Checks the phase counter of DC_DebugController and its single registered instance, using a
 * fixture that gathers the log lines in a vector. The controller registers itself when it is added
 * as a component, and a second one asks for its own destruction.
 */
#include "game/util/debug_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/platform/log.h"

using Tarrowby::Tools::General::Debugging::DC_DebugController;

namespace {
class DebugControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEnabled(true);
    // Lines of every level are kept, since the level argument is ignored.
    engine::Log::SetSink([this](engine::LogLevel, std::string_view m) { log.emplace_back(m); });
  }
  // The sink refers to this fixture, so it must be gone before the fixture is destroyed.
  void TearDown() override { engine::Log::SetSink(nullptr); }
  std::vector<std::string> log;
  engine::World world;
};
}  // namespace

TEST_F(DebugControllerTest, DebugTracker_LogsNumberedPhasesFromOne) {
  auto& controller = world.CreateObject("debug").AddComponent<DC_DebugController>();
  controller.DebugTracker();
  controller.DebugTracker(17);  // the count passed changes nothing
  controller.DebugTracker();
  EXPECT_EQ(log, (std::vector<std::string>{"Phase 1 Has Finished", "Phase 2 Has Finished", "Phase 3 Has Finished"}));
}

TEST_F(DebugControllerTest, OneControllerIsRegistered_ADuplicateRemovesItselfAndLeavesTheFirst) {
  auto& first = world.CreateObject("first").AddComponent<DC_DebugController>();
  EXPECT_EQ(DC_DebugController::instance, &first);
  auto& second = world.CreateObject("second").AddComponent<DC_DebugController>();
  // The request is made while the component is being added, but the object lives until the next
  // tick, which is why `second` may still be used below.
  EXPECT_TRUE(second.gameObject().isDestroyRequested());
  second.DebugTracker();  // counts from 0 like any controller until it goes
  EXPECT_EQ(log.back(), "Phase 1 Has Finished");
  world.Tick(0.02f);
  EXPECT_EQ(world.Find("second"), nullptr);
  EXPECT_EQ(DC_DebugController::instance, &first);

  world.Destroy(first.gameObject());
  world.Tick(0.02f);
  // The registration empties itself when its controller is destroyed, which lets a third one take
  // the place.
  EXPECT_FALSE(DC_DebugController::instance);
  auto& third = world.CreateObject("third").AddComponent<DC_DebugController>();
  EXPECT_EQ(DC_DebugController::instance, &third);
}
