#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/platform/log.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "game/core/central_event_system.h"
#include "game/player/player_main.h"

// A real World with the event hub built, a straight track along +Z and helpers to build
// a player from modules, drive frames and drag the pointer.
struct PlayerWorld : ::testing::Test {
  static constexpr float kDt = 1.0f / 60.0f;
  std::unique_ptr<engine::World> world;
  engine::SplineComputer* track = nullptr;
  std::vector<std::string> errors;

  void SetUp() override {
    engine::Random::InitState(7);
    engine::Log::SetSink([this](engine::LogLevel level, std::string_view text) {
      if (level == engine::LogLevel::Error) errors.emplace_back(text);
    });
    (void)Base::B_CES_CentralEventSystem::CentralEventSystemStrapping();
    world = std::make_unique<engine::World>();
    world->System<engine::InputSystem>().SetScreenSize(540, 960);
    track = &world->CreateObject("Track").AddComponent<engine::SplineComputer>();
    track->SetPoints({{0, 0, 0}, {0, 0, 100}, {0, 0, 200}});
  }
  void TearDown() override {
    world.reset();
    engine::Log::SetSink(nullptr);
  }

  engine::SplineComputer& Spline(const std::string& name, std::vector<glm::vec3> points) {
    auto& s = world->CreateObject(name).AddComponent<engine::SplineComputer>();
    s.SetPoints(std::move(points));
    return s;
  }

  // A player object with a spline follower on the track, then the given modules in order,
  // then PlayerMain (modules are found by type, wherever the root sits).
  template <class... Modules>
  engine::SceneObject& Player() {
    engine::SceneObject& p = world->CreateObject("Player");
    world->CreateObject("Model", &p.transform());
    auto& follower = p.AddComponent<engine::SplineFollower>();
    follower.spline = track;
    (p.AddComponent<Modules>(), ...);
    p.AddComponent<PlayerMain>();
    return p;
  }

  void Frames(int n, float dt = kDt) {
    for (int i = 0; i < n; ++i) world->Tick(dt);
  }
  void Seconds(double s, float dt = kDt) { Frames(static_cast<int>(s / dt + 0.5), dt); }
  void PressStart() { Base::B_CES_CentralEventSystem::Raise(Base::B_CES_CentralEventSystem::BTN_OnStartPressed); }

  engine::InputSystem& input() { return world->System<engine::InputSystem>(); }
  // Holds the pointer down at the centre of the screen.
  void Press() {
    pointer_ = {270.0f, 480.0f};
    input().PointerDown(pointer_);
  }
  // Moves the held pointer by `axis` units of "Mouse X" (a full-width drag is 5).
  void Drag(float axisX, float axisY = 0.0f) {
    pointer_ += glm::vec2(axisX / 5.0f * 540.0f, -axisY / 5.0f * 540.0f);
    input().PointerMove(pointer_);
  }
  void Release() { input().PointerUp(pointer_); }

 private:
  glm::vec2 pointer_{270.0f, 480.0f};
};
