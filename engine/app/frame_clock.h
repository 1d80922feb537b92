#pragma once
#include <chrono>

namespace engine {

// The game time a frame covers: a fixed 1/60 s step on a simulated clock (headless runs
// and tests play the same at any speed), or the real time since the last frame, capped
// so that a stall (a debugger, a slow load) does not fling the game forward.
class FrameClock {
 public:
  static constexpr float kFixedStep = 1.0f / 60.0f;
  static constexpr float kLongestStep = 0.1f;

  explicit FrameClock(bool simulated) : simulated_(simulated), last_(std::chrono::steady_clock::now()) {}
  bool simulated() const { return simulated_; }
  float Next();

 private:
  bool simulated_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace engine
