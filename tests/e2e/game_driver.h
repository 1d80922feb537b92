#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/world.h"

namespace e2e {

// Boots the real main scene headless in a data folder of its own and plays it the way a
// person would: through the screen.
class GameDriver {
 public:
  explicit GameDriver(std::filesystem::path dataFolder);
  ~GameDriver();

  engine::World& world() { return *world_; }
  void Boot();
  void Tick(int frames = 1, float dt = 1.0f / 60.0f);
  void RunSeconds(float seconds) { Tick(static_cast<int>(seconds * 60.0f + 0.5f)); }
  // Presses and releases the pointer at the centre of an object's rectangle on screen.
  // False when the object is not on screen.
  bool ClickAt(const engine::SceneObject& widget);
  // The same press and release, only queued: several taps can reach one frame.
  bool QueueTapAt(const engine::SceneObject& widget);
  // Quits the app as the platform would, then tears the World down.
  void Quit();

 private:
  std::filesystem::path data_;
  std::unique_ptr<engine::World> world_;
};

}  // namespace e2e
