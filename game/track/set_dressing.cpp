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

float Cross(const glm::vec2& o, const glm::vec2& a, const glm::vec2& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The ground the camera looks across from one stretch of track: the convex hull of the
// ribbon from a little behind the bee to as far ahead as objects matter. Anything tall
// standing on it could come between the camera and a track object.
struct ViewHull {
  std::vector<glm::vec2> corners;  // counter-clockwise
  glm::vec2 lo{0.0f}, hi{0.0f};

  // How far `p` lies outside the hull (negative inside), near enough for a convex hull.
  float Outside(const glm::vec2& p) const {
    float most = -std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const glm::vec2 a = corners[i], b = corners[(i + 1) % corners.size()];
      const glm::vec2 edge = b - a;
      const float len = glm::length(edge);
      if (len <= 1e-5f) continue;
      most = std::max(most, -Cross(a, b, p) / len);
    }
    return most;
  }
};

std::vector<ViewHull> ViewHulls(const std::vector<engine::SplineSample>& centre, float halfWidth, const DressingRules& rules) {
  std::vector<ViewHull> hulls;
  const int behind = static_cast<int>(std::ceil(rules.viewBehind / 2.0f)), ahead = static_cast<int>(std::ceil(rules.viewAhead / 2.0f));
  const int n = static_cast<int>(centre.size());
  for (int i = 0; i < n; i += 2) {
    std::vector<glm::vec2> points;
    for (int k = std::max(0, i - behind); k <= std::min(n - 1, i + ahead); ++k) {
      glm::vec2 right = Flat(centre[static_cast<std::size_t>(k)].right);
      right = glm::length(right) > 1e-5f ? glm::normalize(right) : glm::vec2(1, 0);
      const glm::vec2 c = Flat(centre[static_cast<std::size_t>(k)].position);
      points.push_back(c - right * halfWidth);
      points.push_back(c + right * halfWidth);
    }
    // Andrew's monotone chain.
    std::sort(points.begin(), points.end(), [](const glm::vec2& a, const glm::vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    ViewHull hull;
    std::vector<glm::vec2>& h = hull.corners;
    h.resize(points.size() * 2);
    std::size_t k = 0;
    for (std::size_t j = 0; j < points.size(); ++j) {
      while (k >= 2 && Cross(h[k - 2], h[k - 1], points[j]) <= 0.0f) --k;
      h[k++] = points[j];
    }
    for (std::size_t j = points.size() - 1, low = k + 1; j-- > 0;) {
      while (k >= low && Cross(h[k - 2], h[k - 1], points[j]) <= 0.0f) --k;
      h[k++] = points[j];
    }
    h.resize(k > 1 ? k - 1 : k);
    hull.lo = hull.hi = h.empty() ? glm::vec2(0.0f) : h[0];
    for (const glm::vec2& c : h) hull.lo = glm::min(hull.lo, c), hull.hi = glm::max(hull.hi, c);
    hulls.push_back(std::move(hull));
  }
  return hulls;
}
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
  const std::vector<ViewHull> hulls = ViewHulls(centre, rules.ribbonHalfWidth, rules);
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
      // More of them further out (the square root of an even draw leans outward), and
      // larger there, so they still read near the horizon.
      const float out01 = std::sqrt(rng.Unit());
      p.scale *= 1.0f + rules.farGrowth * out01;
      const float radius = PropMeshes::Radius(p.kind) * p.scale;
      const bool tall = PropMeshes::Height(p.kind) * p.scale > rules.lowHeight;
      const float beyond = radius + (rules.reach - radius) * out01;
      glm::vec3 right = s.right;
      right.y = 0.0f;
      const float yawJitter = rng.Range(-180.0f, 180.0f);
      if (glm::length(right) < 1e-4f) continue;
      right = glm::normalize(right);
      p.position = s.position + right * (static_cast<float>(side) * (edge + beyond));
      p.position.y = 0.0f;
      // Another stretch of the track may pass near where it bends: the nearest of all counts.
      if (DistanceToCentre(centre, p.position) - edge < radius) continue;
      // Something taller than a bee's flight stands nowhere the camera looks across.
      if (tall) {
        const glm::vec2 q = Flat(p.position);
        const float margin = radius + rules.clearance;
        bool seen = false;
        for (const ViewHull& h : hulls) {
          if (q.x < h.lo.x - margin || q.y < h.lo.y - margin || q.x > h.hi.x + margin || q.y > h.hi.y + margin) continue;
          if (h.Outside(q) < margin) {
            seen = true;
            break;
          }
        }
        if (seen) continue;
      }
      const float heading = glm::degrees(std::atan2(s.forward.x, s.forward.z));
      p.yaw = heading + yawJitter;
      if (p.kind == Base::PropKind::Fence) p.yaw = heading + 90.0f;
      // Sunflowers turn their faces back along the track, toward the coming bee.
      if (p.kind == Base::PropKind::Sunflower) p.yaw = heading + 180.0f + yawJitter / 7.0f;
      out.push_back(p);
    }
  }
  return out;
}
