#pragma once
#include <cstdint>

// The steps marked along the bonus stretch. Step k (1 to kCount) stands where the stretch
// ends for a swarm of k × kFollowersPerStep, at that share of the bonus spline, and
// carries the multiplier k + 1; the level's score is multiplied by the last step the bee
// reaches before it stops (1 short of the first).
namespace bonus_steps {
inline constexpr int kCount = 5;
inline constexpr int kFollowersPerStep = 2;
// The bonus stretch's share of its spline: kBase, and kPerFollower more for each follower.
inline constexpr double kBase = 0.1;
inline constexpr double kPerFollower = 0.07;
// Slack for a stop computed in single precision.
inline constexpr double kSlack = 1e-4;

constexpr double At(int step) { return kBase + kPerFollower * kFollowersPerStep * step; }
constexpr int MultiplierOf(int step) { return step + 1; }

// The multiplier of a stop at `share` of the bonus spline.
constexpr int MultiplierAt(double share) {
  int reached = 0;
  for (int k = 1; k <= kCount; ++k)
    if (share + kSlack >= At(k)) reached = k;
  return MultiplierOf(reached);
}

// `score` times `multiplier`, held at the largest score there is instead of wrapping.
constexpr std::int32_t Multiplied(std::int32_t score, int multiplier) {
  const std::int64_t m = static_cast<std::int64_t>(score) * multiplier;
  if (m > INT32_MAX) return INT32_MAX;
  if (m < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(m);
}
}  // namespace bonus_steps
