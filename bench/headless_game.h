#pragma once
// The game as the boot loader brings it up, minus the menus and the renderer, shared by the
// benchmarks that play a level: the event hub, the game manager with its saves, the camera
// rig and effects, and the level manager with the chosen main level in place, dressed in
// its world (its props are planned and drawn like the game's).
#include <filesystem>
#include <memory>

#include <glm/vec2.hpp>

#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/core/world.h"

namespace Base {
class B_GM_GameManager;
}
class PlayerMain;

namespace bench {

constexpr float kDt = 1.0f / 60.0f;
// The level of the figures: the layout of seed 7 (the generated levels' Level06 until the
// main levels were ordered again by a new measure, Level01 since; before the generated
// levels Level06 was the densest and most curved). The figures keep that layout so that
// they compare across commits.
constexpr int kMainLevel = 0;

struct HeadlessGame {
  std::filesystem::path data;
  std::unique_ptr<engine::World> world;
  Base::B_GM_GameManager* game = nullptr;
  // Heap allocations of building the level and its first two frames (the menu's), apart
  // from bringing up the game around it.
  long long levelSetupAllocations = 0;

  // `level`, when given, stands in for the shipped main level `mainLevel`; with `autopilot`
  // the autopilot flies the bee once the game starts.
  explicit HeadlessGame(int mainLevel, bool autopilot = true, std::shared_ptr<engine::Template> level = nullptr);
  ~HeadlessGame();
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  PlayerMain* player() const;
  // The player's model gives way to its dancer at the end of the level.
  bool Dancing();

 private:
  engine::Ref<engine::Transform> model_;
};

// A finger sweeping from side to side, as a player steers.
struct Finger {
  glm::vec2 at{270, 700};
  int frame = 0;
  void Down(engine::World& w);
  void Move(engine::World& w);
};

}  // namespace bench
