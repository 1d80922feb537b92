/*
 * Measures each step; last_ moves on before the clamp, so time beyond 0.1 s is dropped rather than
 * carried over.
 */
#include "engine/app/frame_clock.h"

#include <algorithm>

namespace engine {

float FrameClock::Next() {
  if (simulated_) return kFixedStep;
  const auto now = std::chrono::steady_clock::now();
  const float dt = std::chrono::duration<float>(now - last_).count();
  last_ = now;
  return std::clamp(dt, 0.0f, kLongestStep);
}

}  // namespace engine
