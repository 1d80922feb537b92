#pragma once
#include <cstdint>

namespace engine {

// The game's uniform random numbers. One seeded stream (xoshiro128**), so a headless run
// with --seed repeats exactly; the mapping to ranges is our own, not the standard
// library's, so it is the same on every platform.
class Random {
 public:
  static void InitState(std::uint32_t seed);
  static float value();                          // [0, 1]
  static float Range(float minInclusive, float maxInclusive);
  static int Range(int minInclusive, int maxExclusive);  // min when the range is empty
  static std::uint32_t NextUInt();
};

}  // namespace engine
