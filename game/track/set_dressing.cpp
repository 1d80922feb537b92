#include "game/track/set_dressing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/track/prop_meshes.h"

namespace {
// A small generator of its own, so placing props never moves the game's random sequence.
class DressingRng {
 public:
  explicit DressingRng(std::uint32_t seed) : state_(0x9E3779B97F4A7C15ull ^ (static_cast<std::uint64_t>(seed) * 0xBF58476D1CE4E5B9ull)) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
  int Int(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

glm::vec2 Flat(const glm::vec3& v) { return {v.x, v.z}; }
}  // namespace

std::vector<engine::SplineSample> SampleCentreLine(const engine::Spline& track, double step) {
  std::vector<engine::SplineSample> out;
  const double length = track.length();
  if (length <= 0.0) return out;
  for (double at = 0.0; at < length; at += step) out.push_back(track.Evaluate(track.PercentAt(at)));
  out.push_back(track.Evaluate(1.0));
  return out;
}

float DistanceToCentre(const std::vector<engine::SplineSample>& centre, const glm::vec3& p) {
  float best = std::numeric_limits<float>::max();
  const glm::vec2 q = Flat(p);
  for (std::size_t i = 0; i + 1 < centre.size(); ++i) {
    const glm::vec2 a = Flat(centre[i].position), b = Flat(centre[i + 1].position);
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0.0f ? std::clamp(glm::dot(q - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    best = std::min(best, glm::distance(q, a + ab * t));
  }
  if (centre.size() == 1) best = glm::distance(q, Flat(centre[0].position));
  return best;
}

std::vector<PropPlacement> PlaceDressing(const std::vector<engine::SplineSample>& centre, double trackLength,
                                         const Base::WorldData& world, std::uint32_t seed, const DressingRules& rules) {
  std::vector<PropPlacement> out;
  if (world.dressing.empty() || world.dressingDensity <= 0.0f || centre.size() < 2 || trackLength <= 0.0) return out;
  DressingRng rng(seed);
  const int perSide = static_cast<int>(std::lround(world.dressingDensity * trackLength / 10.0));
  const float edge = rules.ribbonHalfWidth + rules.clearance;
  out.reserve(static_cast<std::size_t>(perSide) * 2);
  for (int side : {-1, 1}) {
    for (int i = 0; i < perSide; ++i) {
      PropPlacement p;
      p.kind = world.dressing[static_cast<std::size_t>(rng.Int(static_cast<int>(world.dressing.size())))];
      p.accent = rng.Int(static_cast<int>(world.dressingColors.size()));
      p.scale = rng.Range(0.8f, 1.25f);
      // Spread evenly along the track, each in its own stretch.
      const float along = (static_cast<float>(i) + rng.Unit()) / static_cast<float>(perSide);
      const std::size_t at = std::min(centre.size() - 1, static_cast<std::size_t>(along * static_cast<float>(centre.size() - 1)));
      const engine::SplineSample& s = centre[at];
      // A prop stands only where it is low enough for its distance from the ribbon.
      const float height = PropMeshes::Height(p.kind) * p.scale;
      const float radius = PropMeshes::Radius(p.kind) * p.scale;
      const float nearest = std::max(radius, (height - rules.heightBase) / rules.heightSlope + radius);
      if (nearest >= rules.reach) continue;
      // More of them further out: the square root of an even draw leans outward.
      const float out01 = std::sqrt(rng.Unit());
      const float beyond = nearest + (rules.reach - nearest) * out01;
      glm::vec3 right = s.right;
      right.y = 0.0f;
      if (glm::length(right) < 1e-4f) continue;
      right = glm::normalize(right);
      p.position = s.position + right * (static_cast<float>(side) * (edge + beyond));
      p.position.y = 0.0f;
      // Another stretch of the track may pass near where it bends: the nearest of all
      // counts, for the ribbon and for the height.
      const float clear = DistanceToCentre(centre, p.position) - edge;
      if (clear < nearest) continue;
      const glm::vec3 f = s.forward;
      p.yaw = glm::degrees(std::atan2(f.x, f.z)) + (p.kind == Base::PropKind::Fence ? 90.0f : rng.Range(-180.0f, 180.0f));
      // Sunflowers turn their faces back along the track, toward the coming bee.
      if (p.kind == Base::PropKind::Sunflower) p.yaw = glm::degrees(std::atan2(f.x, f.z)) + 180.0f + rng.Range(-25.0f, 25.0f);
      out.push_back(p);
    }
  }
  return out;
}
