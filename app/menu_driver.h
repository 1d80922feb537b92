#pragma once

namespace engine {
class World;
}

// Presses the menu buttons for the autopilot (and --press-start) through the screen, as a
// player would: the start button when the main menu stands, "next level" when the
// game-over menu stands.
class MenuDriver {
 public:
  MenuDriver(bool playLevels, int levels) : playLevels_(playLevels), levels_(levels) {}
  bool done() const { return done_; }
  int levelsFinished() const { return finished_; }
  // Called before each frame's tick.
  void Step(engine::World& world);

 private:
  bool playLevels_;
  int levels_;
  int finished_ = 0;
  int cooldown_ = 30;
  bool pressedStart_ = false;
  bool done_ = false;
};
