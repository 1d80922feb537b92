#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/pointer_to_ui.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/platform/preferences.h"
#include "engine/services/event_store.h"
#include "engine/services/local_sdks.h"
#include "engine/ui/ui_system.h"
#include "game/player/autopilot.h"

// The real main scene booted headless in a scratch data folder, with the pointer reaching the
// menus as on a phone and the autopilot on hand: what the autopilot's end-to-end tests share.
struct MainSceneGame : ::testing::Test {
  static constexpr int kWidth = 540, kHeight = 960;
  std::filesystem::path data;
  std::unique_ptr<engine::World> world;

  // A fresh data folder under the temporary folder, and the services that outlive a World
  // started again from nothing.
  void UseScratchData(const std::string& name) {
    data = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(data);
    engine::Application::SetPersistentDataPath(data);
    engine::Application::SetPlaying(true);
    engine::PlayerPrefs::Reload();
    engine::EventStore::CloseShared();
    engine::Services::Reset();
  }
  void BootMainScene() {
    world = std::make_unique<engine::World>();
    world->System<engine::InputSystem>().SetScreenSize(kWidth, kHeight);
    world->System<engine::ui::UISystem>().SetScreenSize(kWidth, kHeight);
    engine::ConnectPointerToUi(*world);
    world->System<Autopilot>();
    world->LoadScene("Scenes/Main");
  }
  // Quits the World as the app does on close and lets it go.
  void QuitWorld() {
    if (world) world->NotifyApplicationQuit();
    world.reset();
  }
  // The services and the data folder, once the World is gone.
  void ReleaseData() {
    engine::EventStore::CloseShared();
    engine::Services::Reset();
    engine::Application::SetPersistentDataPath({});
    engine::Log::SetEnabled(true);
    std::filesystem::remove_all(data);
  }
};
