/*
 * Builds a small world for each test in which the camera manager can run, and steps it in fixed
 * frames. SetUp creates the objects, fills the manager's three records, calls the BeforeStrapping
 * hook, straps the manager and then the runner, and ticks once. Tests then act through cf and read
 * the outcome from cams and brain, which point into the world and end with it.
 */
#pragma once
// A World with the pieces the camera and effects code stands on: the event hub, the
// routine runner with its queue, three virtual cameras, the camera functions and a real
// camera with its brain.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/camera/camera_brain.h"
#include "engine/camera/follow_offset.h"
#include "engine/camera/perlin_noise.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/render/camera.h"
#include "game/core/central_event_system.h"
#include "game/core/coroutine_runner.h"
#include "game/fx/camera_functions.h"

namespace fxtest {

struct FxFixture : ::testing::Test {
  std::unique_ptr<engine::World> world;
  Base::B_CF_Main_CameraFunctions* cf = nullptr;
  engine::VirtualCamera* cams[3] = {};
  engine::CameraBrain* brain = nullptr;

  void SetUp() override {
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    world = std::make_unique<engine::World>();
    (void)Base::B_CES_CentralEventSystem::CentralEventSystemStrapping();
    auto& runner = world->CreateObject("CoroutineRunner").AddComponent<Base::B_CR_CoroutineRunner>();
    for (int i = 0; i < 3; ++i) {
      engine::SceneObject& o = world->CreateObject("VirCam" + std::to_string(i + 1));
      // Heights of 5, 6 and 7 make the cameras' placements distinct, so a mix-up between them
      // would show.
      o.transform().SetPosition({0.0f, 5.0f + static_cast<float>(i), -10.0f});
      cams[i] = &o.AddComponent<engine::VirtualCamera>();
      // The first camera starts as the live one, with the same 15 and 9 that a switch assigns.
      cams[i]->priority = i == 0 ? 15 : 9;
      o.AddComponent<engine::FollowOffset>();
      auto& noise = o.AddComponent<engine::PerlinNoise>();
      noise.amplitudeGain = 0.5f;
      noise.frequencyGain = 0.8f;
    }
    engine::SceneObject& main = world->CreateObject("Main Camera");
    main.AddComponent<engine::Camera>();
    brain = &main.AddComponent<engine::CameraBrain>();
    cf = &world->CreateObject("CameraFunctions").AddComponent<Base::B_CF_Main_CameraFunctions>();
    Base::VirCam* records[] = {&cf->VirtualCamera1, &cf->VirtualCamera2, &cf->VirtualCamera3};
    for (int i = 0; i < 3; ++i) {
      // Must be done before strapping, which throws when a record has no camera.
      records[i]->VirtualCamera = cams[i];
      // The same pair as the noise gains above, so a camera at rest and one whose shake has ended
      // look alike.
      records[i]->DefaultAmp = {0.5f, 0.8f};
    }
    BeforeStrapping();
    (void)cf->ManagerStrapping();
    (void)runner.ManagerStrapping();
    world->Tick(kDt);  // every frame clock has a frame time from here on
  }
  // Lets a derived fixture change the wired but still unstrapped components.
  virtual void BeforeStrapping() {}
  void TearDown() override {
    // Destroyed while the log is still silenced, so messages from the teardown stay out of the
    // test output.
    world.reset();
    engine::Log::SetSink(nullptr);
  }

  static constexpr float kDt = 0.02f;
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world->Tick(kDt);
  }
  // Rounds because a float quotient such as 0.2 / 0.02 can land just under 10, and truncating
  // would lose a frame.
  void Run(float seconds) { Frames(static_cast<int>(std::lround(seconds / kDt))); }
  int Priority(int i) const { return cams[i]->priority; }
};

}  // namespace fxtest
