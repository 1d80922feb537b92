/*
 * Plays the real game inside a test process. The constructor points the engine's process-wide
 * state at one data folder, Boot builds the World with the main scene, and ticks and taps then
 * drive it, so Boot must come before either. Destruction quits the game and clears the shared
 * state, which lets a second driver on the same folder act as a restart of the app.
 */
#include "game_driver.h"

#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/platform/preferences.h"
#include "engine/app/sdl/app_window.h"
#include "engine/services/event_store.h"
#include "engine/services/local_sdks.h"
#include "engine/ui/ui_system.h"

namespace e2e {

GameDriver::GameDriver(std::filesystem::path dataFolder, bool window, int width, int height)
    : data_(std::move(dataFolder)) {
  if (window) {
    engine::WindowOptions o;
    o.width = width;
    o.height = height;
    o.headless = true;
    o.highDpi = false;
    // No window leaves window() null; the tests that need one say so.
    if (auto opened = engine::AppWindow::Create(o)) window_ = std::move(*opened);
  }
  engine::Application::SetPersistentDataPath(data_);
  engine::Application::SetPlaying(true);
  engine::PlayerPrefs::Reload();
  engine::EventStore::CloseShared();
  engine::Services::Reset();
}

GameDriver::~GameDriver() {
  // Quit runs while the data path still names this driver's folder, so a save made on quitting
  // lands there.
  Quit();
  engine::EventStore::CloseShared();
  engine::Services::Reset();
  engine::Application::SetPersistentDataPath({});
  engine::Application::SetPlaying(true);
  engine::Log::SetEnabled(true);
}

void GameDriver::Boot() {
  world_ = std::make_unique<engine::World>();
  if (window_) window_->Attach(*world_);
  world_->LoadScene("Scenes/Main");
}

void GameDriver::Tick(int frames, float dt) {
  for (int i = 0; i < frames; ++i) world_->Tick(dt);
}

bool GameDriver::ClickAt(const engine::SceneObject& widget) {
  if (!QueueTapAt(widget)) return false;
  Tick();
  return true;
}

bool GameDriver::QueueTapAt(const engine::SceneObject& widget) {
  auto& ui = world_->System<engine::ui::UISystem>();
  auto rect = ui.ScreenRectOf(widget);
  if (!rect) return false;
  auto c = rect->center();
  // The far edges are excluded: on a screen 540 wide, a centre at x = 539.5 is tapped and one at
  // 540 is refused.
  if (c.x < 0 || c.y < 0 || c.x >= ui.screenSize().x || c.y >= ui.screenSize().y) return false;
  ui.PointerDown(c.x, c.y);
  ui.PointerUp(c.x, c.y);
  return true;
}

void GameDriver::Quit() {
  // After an explicit Quit the destructor's call ends here, so the World is not notified twice.
  if (!world_) return;
  world_->NotifyApplicationQuit();
  world_.reset();
  engine::Application::SetPlaying(true);
}

}  // namespace e2e
