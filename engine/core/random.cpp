/*
 * Uniform random numbers from one global four-word state. InitState expands a seed into that
 * state, NextUInt advances it, and value() and both Range overloads map a single draw. An empty
 * integer range draws nothing, so it leaves the stream where it was.
 */
#include "engine/core/random.h"

namespace engine {
namespace {
std::uint32_t g_s[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x7F4A7C15u};

std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

std::uint32_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::uint32_t>(z ^ (z >> 31));
}
}  // namespace

void Random::InitState(std::uint32_t seed) {
  std::uint64_t x = seed;
  for (auto& s : g_s) s = SplitMix(x);
}

std::uint32_t Random::NextUInt() {
  const std::uint32_t result = Rotl(g_s[1] * 5, 7) * 9;
  const std::uint32_t t = g_s[1] << 9;
  g_s[2] ^= g_s[0];
  g_s[3] ^= g_s[1];
  g_s[1] ^= g_s[2];
  g_s[0] ^= g_s[3];
  g_s[2] ^= t;
  g_s[3] = Rotl(g_s[3], 11);
  return result;
}

// The top 24 bits fit a float exactly, and dividing by 2^24 - 1 lets the result reach 1.
float Random::value() { return static_cast<float>(NextUInt() >> 8) / static_cast<float>((1u << 24) - 1); }

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * value();
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // The high half of the 64-bit product scales the draw: 0x80000000 with span 6 gives 3, so
  // Range(1, 7) returns 4.
  return static_cast<int>(minInclusive + static_cast<std::int64_t>((static_cast<std::uint64_t>(NextUInt()) * span) >> 32));
}

}  // namespace engine
