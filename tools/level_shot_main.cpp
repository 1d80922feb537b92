// level_shot [--assets DIR] [--out DIR] [--at P[,P...]] [LEVEL...]
// Draws each level (every shipped level when none is named) offscreen from behind the
// player's place at the given track percents (default 0, 0.35 and 0.7) and writes one
// PNG per view into DIR (default "level_shots"): the quickest review of the content.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/template.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "engine/app/sdl/app_window.h"
#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/material.h"
#include "engine/render/sky.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "game/core/central_event_system.h"
#include "game/player/player_movement_control.h"
#include "tools/level_validator/level_validator.h"

int main(int argc, char** argv) {
  std::filesystem::path out = "level_shots";
  std::vector<double> at = {0.0, 0.35, 0.7};
  std::vector<std::string> levels;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--assets" && i + 1 < argc) {
      engine::Resources::SetRoot(argv[++i]);
    } else if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (a == "--at" && i + 1 < argc) {
      at.clear();
      std::stringstream list(argv[++i]);
      for (std::string p; std::getline(list, p, ',');) at.push_back(std::stod(p));
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "usage: level_shot [--assets DIR] [--out DIR] [--at P,P] [LEVEL...]\n");
      return 2;
    } else {
      levels.push_back(a);
    }
  }
  if (levels.empty()) levels = LevelValidator::ShippedLevels();
  engine::Log::SetEnabled(false);
  (void)Base::B_CES_CentralEventSystem::CentralEventSystemStrapping();

  engine::WindowOptions options;
  options.headless = true;
  options.msaa = 4;
  std::string error;
  auto window = engine::AppWindow::Create(options, error);
  if (!window) {
    std::fprintf(stderr, "level_shot: no offscreen context: %s\n", error.c_str());
    return 1;
  }
  int written = 0;
  for (const std::string& path : levels) {
    engine::World world;
    window->Attach(world);
    engine::SceneObject& sun = world.CreateObject("Sun");
    sun.transform().SetEulerAngles(glm::vec3(50, -30, 0));
    sun.AddComponent<engine::DirectionalLight>();
    auto& sky = world.CreateObject("Sky").AddComponent<engine::Sky>();
    (void)sky;
    engine::SceneObject& cam = world.CreateObject("Camera");
    cam.AddComponent<engine::Camera>().fieldOfView = 60.0f;
    try {
      world.Instantiate(path);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
      continue;
    }
    auto* movement = world.FindObjectOfType<PlayerMovementControl>();
    auto* follower = movement ? movement->GetComponent<engine::SplineFollower>() : nullptr;
    engine::SplineComputer* track = follower ? follower->spline.get() : nullptr;
    if (!track) {
      std::fprintf(stderr, "%s: no track to look along\n", path.c_str());
      continue;
    }
    for (double p : at) {
      // Behind and above the bee, as the game's camera sits.
      engine::SplineSample s = track->Evaluate(p);
      follower->SetPercent(p);
      follower->ApplyPlacement();
      cam.transform().SetPosition(s.position - s.forward * 9.0f + s.up * 5.5f);
      cam.transform().LookAt(s.position + s.forward * 12.0f);
      world.Tick(1.0f / 60.0f);
      std::string name = path.substr(path.rfind('/') + 1) + "_" + std::to_string(static_cast<int>(p * 100 + 0.5)) + ".png";
      if (window->SaveScreenshot(out / name)) ++written;
      window->Present();
    }
  }
  std::printf("level_shot: %d pictures in %s\n", written, out.c_str());
  return written > 0 ? 0 : 1;
}
