/*
 * Keeps a simulated clock, moved forward by AdvanceSimulated, beside the steady system clock;
 * g_real decides which one RealtimeSinceStartup reads.
 */
#include "engine/core/time.h"

#include <chrono>

namespace engine {
namespace {
bool g_real = false;
double g_simulated = 0.0;
std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();
}  // namespace

double Time::RealtimeSinceStartup() {
  if (!g_real) return g_simulated;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
}
// Restarts the system clock's count even when the mode stays the same, but leaves the simulated
// time where it was.
void Time::UseRealClock(bool real) {
  g_real = real;
  g_start = std::chrono::steady_clock::now();
}
bool Time::UsesRealClock() { return g_real; }
void Time::Reset() {
  deltaTime = 0.0f;
  time = 0.0f;
  timeAsDouble = 0.0;
  frameCount = 0;
  inFixedTimeStep = false;
  g_simulated = 0.0;
  g_start = std::chrono::steady_clock::now();
}
void Time::AdvanceSimulated(double dt) { g_simulated += dt; }

}  // namespace engine
