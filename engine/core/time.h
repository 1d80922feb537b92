#pragma once
#include <cstdint>

namespace engine {

// Frame clocks, as the running World sets them at the start of each Tick.
// With the simulated clock (the default, for tests and headless runs) the real-time
// clock advances exactly by the dt given to Tick, so a run is deterministic.
struct Time {
  static inline float deltaTime = 0.0f;
  static inline float time = 0.0f;             // game time since the World started, seconds
  static inline double timeAsDouble = 0.0;     // the same, without float rounding
  static inline std::int64_t frameCount = 0;   // 1 during the first Tick
  static inline float fixedDeltaTime = 0.02f;
  static inline bool inFixedTimeStep = false;

  // Real time in seconds since the World started; drives task delays.
  static double RealtimeSinceStartup();

  // True: real time comes from the system clock. False: it is simulated.
  static void UseRealClock(bool real);
  static bool UsesRealClock();

  // Called by World: restart the clocks and advance them.
  static void Reset();
  static void AdvanceSimulated(double dt);
};

}  // namespace engine
