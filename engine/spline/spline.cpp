/*
 * Builds a smooth curve through control points and answers questions about it by arc length.
 * Rebuild derives cubic segments, a table from distance to curve parameter u, and coarse points
 * for projection; the constructor and the setters run it after changing their inputs. A query
 * turns percent into distance, looks up u in the table, then evaluates the segment polynomial
 * there. Sampling and ribbons are built on Evaluate, and Project on EvaluatePosition. Lookups
 * remember their last table entry even though they are const, so calls on one spline must not
 * overlap across threads.
 */
#include "engine/spline/spline.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {
namespace {
constexpr float kAlpha = 0.5f;         // centripetal
constexpr float kMinKnot = 1e-4f;      // coincident points would divide by zero
constexpr double kSamplesPerUnit = 8.0;
constexpr int kMinSamples = 16, kMaxSamples = 2048;

// Below the threshold a direction would be noise or a division by zero, so the caller's fallback
// is used.
glm::vec3 SafeNormalize(const glm::vec3& v, const glm::vec3& fallback) {
  float len = glm::length(v);
  return len > 1e-6f ? v / len : fallback;
}
}  // namespace

Spline::Spline(std::vector<glm::vec3> points, bool closed) : points_(std::move(points)), closed_(closed) { Rebuild(); }

void Spline::SetPoints(std::vector<glm::vec3> points, std::vector<glm::vec3> ups) {
  points_ = std::move(points);
  ups_ = std::move(ups);
  Rebuild();
}

void Spline::SetClosed(bool closed) {
  closed_ = closed;
  Rebuild();
}

// Needs at least one point. The second addition and remainder handle negative indices, as % keeps
// the sign: with 4 points, -1 becomes 3 on a closed curve and 0 on an open one.
std::size_t Spline::PointIndex(std::ptrdiff_t i) const {
  auto n = static_cast<std::ptrdiff_t>(points_.size());
  if (closed_) return static_cast<std::size_t>(((i % n) + n) % n);
  return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, n - 1));
}

void Spline::Rebuild() {
  // One counter serves all splines, so two rebuilds never share a number. It starts at 1, leaving
  // 0 for a spline never built.
  static std::atomic<std::uint64_t> revisions{0};
  revision_ = ++revisions;
  segments_.clear();
  table_.clear();
  coarse_.clear();
  length_ = 0.0;
  const std::size_t n = points_.size();
  // A lone table entry makes the lookups return 0 and leaves the length at 0.
  if (n < 2) {
    table_.push_back({0.0, 0.0});
    return;
  }
  // Two points cannot enclose anything, so they stay open even when closed is set. A loop has one
  // more segment, from the last point back to the first.
  const bool loop = closed_ && n > 2;
  const std::size_t count = loop ? n : n - 1;
  auto at = [&](std::ptrdiff_t i) -> glm::vec3 {
    if (loop) return points_[PointIndex(i)];
    // Past the ends, mirror the neighbour so the curve leaves its end points straight.
    if (i < 0) return 2.0f * points_[0] - points_[1];
    if (i >= static_cast<std::ptrdiff_t>(n)) return 2.0f * points_[n - 1] - points_[n - 2];
    return points_[static_cast<std::size_t>(i)];
  };
  // The knot step is the square root of the distance: points 4 apart give 2.
  auto knot = [](const glm::vec3& a, const glm::vec3& b) {
    return std::max(std::pow(glm::length(b - a), kAlpha), kMinKnot);
  };
  segments_.reserve(count);
  for (std::size_t s = 0; s < count; ++s) {
    auto i = static_cast<std::ptrdiff_t>(s);
    // The segment runs from p1 to p2; p0 and p3 only shape its tangents.
    glm::vec3 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    float t01 = knot(p0, p1), t12 = knot(p1, p2), t23 = knot(p2, p3);
    // Tangents at p1 and p2, scaled by t12 so that they fit a local t from 0 to 1. With equal knot
    // steps m1 reduces to (p2 - p0) / 2.
    glm::vec3 m1 = p2 - p1 + t12 * ((p1 - p0) / t01 - (p2 - p0) / (t01 + t12));
    glm::vec3 m2 = p2 - p1 + t12 * ((p3 - p2) / t23 - (p3 - p1) / (t12 + t23));
    Segment seg;
    // Hermite form turned into powers of t: t = 0 gives p1 with slope m1, and t = 1 gives p2 with
    // slope m2.
    seg.a = 2.0f * (p1 - p2) + m1 + m2;
    seg.b = -3.0f * (p1 - p2) - m1 - m1 - m2;
    seg.c = m1;
    seg.d = p1;
    segments_.push_back(seg);
  }
  // Arc-length table: chord sums over fine steps, denser on long segments.
  table_.push_back({0.0, 0.0});
  double distance = 0.0;
  for (std::size_t s = 0; s < count; ++s) {
    glm::vec3 a = segments_[s].d;
    // The sum of the coefficients is the position at t = 1.
    glm::vec3 b = segments_[s].a + segments_[s].b + segments_[s].c + segments_[s].d;
    // Half the start tangent is added to the chord, so a segment that bends away and comes back
    // near its start still gets enough steps. A rough length of 10 gives 80 steps.
    double rough = glm::length(b - a) + glm::length(segments_[s].c) * 0.5;
    int steps = std::clamp(static_cast<int>(std::ceil(rough * kSamplesPerUnit)), kMinSamples, kMaxSamples);
    glm::vec3 prev = a;
    for (int k = 1; k <= steps; ++k) {
      double u = static_cast<double>(s) + static_cast<double>(k) / steps;
      glm::vec3 p = PositionAtU(u);
      distance += glm::length(p - prev);
      prev = p;
      table_.push_back({distance, u});
    }
  }
  length_ = distance;
  // The coarse pass of Project reads the same entries every call: their places are kept.
  const std::size_t stride = CoarseStride();
  coarse_.reserve(table_.size() / stride + 1);
  for (std::size_t i = 0; i < table_.size(); i += stride) coarse_.push_back(PositionAtU(table_[i].u));
}

glm::vec3 Spline::PositionAtU(double u) const {
  if (segments_.empty()) return points_.empty() ? glm::vec3(0.0f) : points_.front();
  // The whole part of u picks the segment and the rest is t: 1.25 is segment 1 at 0.25. With 3
  // segments, u = 3 becomes segment 2 at t = 1. Negative values are raised to 0 before the cast,
  // which is undefined for them.
  auto i = std::min(static_cast<std::size_t>(std::max(u, 0.0)), segments_.size() - 1);
  auto t = static_cast<float>(std::clamp(u - static_cast<double>(i), 0.0, 1.0));
  const Segment& s = segments_[i];
  return ((s.a * t + s.b) * t + s.c) * t + s.d;
}

// The slope is per unit of t, not of distance, so its length varies and callers must normalise it.
glm::vec3 Spline::DerivativeAtU(double u) const {
  if (segments_.empty()) return glm::vec3(0.0f, 0.0f, 1.0f);
  auto i = std::min(static_cast<std::size_t>(std::max(u, 0.0)), segments_.size() - 1);
  auto t = static_cast<float>(std::clamp(u - static_cast<double>(i), 0.0, 1.0));
  const Segment& s = segments_[i];
  return (3.0f * s.a * t + 2.0f * s.b) * t + s.c;
}

glm::vec3 Spline::UpAtU(double u) const {
  if (ups_.empty() || points_.empty()) return glm::vec3(0.0f, 1.0f, 0.0f);
  auto i = static_cast<std::size_t>(std::max(u, 0.0));
  auto t = static_cast<float>(u - static_cast<double>(i));
  // PointIndex wraps or clamps the neighbour: on a closed curve of 4 points, u = 3.5 mixes the ups
  // of points 3 and 0. Opposite ups can cancel out, and world up then steps in.
  auto upOf = [&](std::size_t k) {
    k = PointIndex(static_cast<std::ptrdiff_t>(k));
    return k < ups_.size() ? ups_[k] : glm::vec3(0.0f, 1.0f, 0.0f);
  };
  return SafeNormalize(glm::mix(upOf(i), upOf(i + 1), t), glm::vec3(0.0f, 1.0f, 0.0f));
}

double Spline::UAtPercent(double percent) const {
  if (table_.size() < 2 || length_ <= 0.0) return 0.0;
  double d = std::clamp(percent, 0.0, 1.0) * length_;
  // The first entry past d, as a search finds it: an entry past d after one that is not.
  auto firstPast = [&](std::size_t i) { return i > 0 && i < table_.size() && !(d < table_[i - 1].distance) && d < table_[i].distance; };
  // The remembered entry may come from an earlier, longer table. The bounds test turns that into a
  // miss, and the binary search takes over.
  std::size_t at = lastEntry_;
  while (at < lastEntry_ + kNearEntries && !firstPast(at)) ++at;
  if (at == lastEntry_ + kNearEntries)
    at = static_cast<std::size_t>(std::upper_bound(table_.begin(), table_.end(), d, [](double value, const TableEntry& e) { return value < e.distance; }) -
                                  table_.begin());
  lastEntry_ = at;
  const auto it = table_.begin() + static_cast<std::ptrdiff_t>(at);
  // At the full length no entry lies past d, so the search ends beyond the table and the curve's
  // end is returned.
  if (it == table_.end()) return table_.back().u;
  if (it == table_.begin()) return 0.0;
  const TableEntry& hi = *it;
  const TableEntry& lo = *(it - 1);
  // Linear between the two entries: d = 2.25 between distances 2.0 and 2.5 gives k = 0.5, halfway
  // between their u values.
  double span = hi.distance - lo.distance;
  double k = span > 0.0 ? (d - lo.distance) / span : 0.0;
  return lo.u + (hi.u - lo.u) * k;
}

SplineSample Spline::Evaluate(double percent) const {
  SplineSample out;
  out.percent = std::clamp(percent, 0.0, 1.0);
  if (points_.empty()) return out;
  double u = UAtPercent(out.percent);
  out.position = PositionAtU(u);
  glm::vec3 fallback(0.0f, 0.0f, 1.0f);
  if (segments_.size() > 0) {
    // A degenerate derivative (coincident points) takes the direction of its segment.
    auto i = std::min(static_cast<std::size_t>(std::max(u, 0.0)), segments_.size() - 1);
    const Segment& s = segments_[i];
    // a + b + c is the segment's end minus its start, which is its chord.
    fallback = SafeNormalize(s.a + s.b + s.c, fallback);
  }
  out.forward = SafeNormalize(DerivativeAtU(u), fallback);
  glm::vec3 up = UpAtU(u);
  // Up cross forward gives right: +Y and +Z give +X. The result shrinks to nothing when the two
  // are parallel.
  glm::vec3 right = glm::cross(up, out.forward);
  if (glm::length(right) < 1e-4f) {
    // Straight up or down the authored up: any right-angled frame is as good; take one
    // that stays steady for nearly vertical stretches.
    glm::vec3 alt = std::abs(out.forward.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
    right = glm::cross(alt, out.forward);
  }
  out.right = glm::normalize(right);
  // Recomputed so that the frame is square; the authored up sets only the roll around the tangent.
  out.up = glm::cross(out.forward, out.right);
  return out;
}

glm::vec3 Spline::EvaluatePosition(double percent) const {
  if (points_.empty()) return glm::vec3(0.0f);
  return PositionAtU(UAtPercent(percent));
}

double Spline::DistanceAt(double percent) const { return std::clamp(percent, 0.0, 1.0) * length_; }

double Spline::PercentAt(double distance) const {
  if (length_ <= 0.0) return 0.0;
  return std::clamp(distance / length_, 0.0, 1.0);
}

double Spline::Travel(double percent, double distance) const {
  // With no length to divide by, any forward move ends at 1 and any backward move at 0.
  if (length_ <= 0.0) return distance > 0.0 ? 1.0 : (distance < 0.0 ? 0.0 : std::clamp(percent, 0.0, 1.0));
  // Stops at the ends, on a closed curve too. With length 20, moving 5 from 0.5 gives 0.75.
  return std::clamp(percent + distance / length_, 0.0, 1.0);
}

double Spline::Project(const glm::vec3& point) const {
  if (table_.size() < 2 || length_ <= 0.0) return 0.0;
  // Coarse: the nearest table entry; fine: a ternary search between its neighbours.
  std::size_t best = 0;
  float bestDist = INFINITY;
  const std::size_t stride = CoarseStride();
  for (std::size_t j = 0; j < coarse_.size(); ++j) {
    float d = glm::length(coarse_[j] - point);
    // The strict comparison keeps the earliest of equally near places.
    if (d < bestDist) bestDist = d, best = j * stride;
  }
  // The bracket reaches one stride to either side, cut off at the table's ends, and is turned into
  // percent for EvaluatePosition.
  double lo = table_[best >= stride ? best - stride : 0].distance / length_;
  double hi = table_[std::min(best + stride, table_.size() - 1)].distance / length_;
  // Each round keeps two thirds of the bracket, so 60 rounds shrink it to about 3e-11 of its
  // width. The search expects the distance to have a single low point inside it.
  for (int k = 0; k < 60; ++k) {
    double a = lo + (hi - lo) / 3.0, b = hi - (hi - lo) / 3.0;
    if (glm::length(EvaluatePosition(a) - point) < glm::length(EvaluatePosition(b) - point))
      hi = b;
    else
      lo = a;
  }
  return (lo + hi) * 0.5;
}

std::vector<SplineSample> Spline::SampleUniform(std::size_t count) const {
  // At least 2, or the division by count - 1 would fail. A count of 5 gives 0, 0.25, 0.5, 0.75 and
  // 1.
  count = std::max<std::size_t>(count, 2);
  std::vector<SplineSample> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(Evaluate(static_cast<double>(i) / static_cast<double>(count - 1)));
  return out;
}

RibbonMesh Spline::BuildRibbon(float width, float spacing) const {
  RibbonMesh mesh;
  if (points_.size() < 2 || length_ <= 0.0) return mesh;
  spacing = spacing > 0.0f ? spacing : 1.0f;
  // Rounding up keeps steps no longer than the spacing: length 10 with spacing 3 gives 4 steps of
  // 2.5, hence 5 samples and 10 vertices.
  auto steps = static_cast<std::size_t>(std::max(1.0, std::ceil(length_ / spacing)));
  auto samples = SampleUniform(steps + 1);
  float half = width * 0.5f;
  for (const SplineSample& s : samples) {
    auto v = static_cast<float>(s.percent * length_);
    mesh.positions.push_back(s.position - s.right * half);
    mesh.positions.push_back(s.position + s.right * half);
    mesh.normals.push_back(s.up);
    mesh.normals.push_back(s.up);
    mesh.uvs.emplace_back(0.0f, v);
    mesh.uvs.emplace_back(1.0f, v);
  }
  // Samples own vertex pairs, so step 1 joins vertices 2 and 3 to 4 and 5. In the first triangle
  // the edges run forward and then right, whose cross product is up. A closed ribbon ends on its
  // own pair, so v does not run backwards at the seam.
  for (unsigned i = 0; i + 1 < samples.size(); ++i) {
    unsigned l0 = 2 * i, r0 = l0 + 1, l1 = l0 + 2, r1 = l0 + 3;
    mesh.indices.insert(mesh.indices.end(), {l0, l1, r0, r0, l1, r1});
  }
  return mesh;
}

}  // namespace engine
