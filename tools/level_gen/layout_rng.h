#pragma once
#include <cstdint>

// The generator's random numbers: splitmix64 with our own mapping to ranges, so a seed
// lays out the same level on every platform and standard library.
class LayoutRng {
 public:
  LayoutRng(std::uint32_t seed, std::uint32_t attempt)
      : state_((static_cast<std::uint64_t>(seed) << 32 | attempt) ^ 0xD1B54A32D192ED03ull) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  int Int(int lo, int hiExclusive) {
    return hiExclusive <= lo ? lo : lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hiExclusive - lo));
  }
  bool Chance(double p) { return Uniform() < p; }

 private:
  std::uint64_t state_;
};
