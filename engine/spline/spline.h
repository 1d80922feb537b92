#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

// One evaluated place on a spline: where it is and which way it faces. `forward` is the
// unit tangent in the direction of increasing percent; `up` and `right` complete a
// right-angled frame (+X right, +Y up, +Z forward, as the Transform's axes).
struct SplineSample {
  glm::vec3 position{0.0f};
  glm::vec3 forward{0.0f, 0.0f, 1.0f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
  glm::vec3 right{1.0f, 0.0f, 0.0f};
  double percent = 0.0;
};

// The two edges of a ribbon laid along a spline, for the renderer to draw as a strip.
struct RibbonMesh {
  std::vector<glm::vec3> positions;  // left, right, left, right, ...
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;        // u across (0 left, 1 right), v along in world units
  std::vector<unsigned> indices;     // two triangles per step; cross(b - a, c - a) points along the normal
};

// A centripetal Catmull-Rom curve through authored control points. Centripetal
// parameterisation keeps the curve free of cusps and loops where points are unevenly
// spaced, which a level's sharp turns need. Positions along the curve are addressed by
// percent of its arc length (0 = first point, 1 = last point), so equal steps of percent
// are equal distances wherever the curve bends.
//
// Invariant: the arc-length table is rebuilt by every change of the points, so Evaluate
// never sees a stale table.
class Spline {
 public:
  Spline() = default;
  explicit Spline(std::vector<glm::vec3> points, bool closed = false);

  // `ups` (optional, one per point) tilts the frame; missing entries are world up.
  void SetPoints(std::vector<glm::vec3> points, std::vector<glm::vec3> ups = {});
  void SetClosed(bool closed);
  const std::vector<glm::vec3>& points() const { return points_; }
  bool closed() const { return closed_; }

  // Changes with every change of the curve, and differs between curves built apart, so a
  // result worked out from one curve can be told still good.
  std::uint64_t revision() const { return revision_; }

  // Total arc length; 0 for fewer than two distinct points.
  double length() const { return length_; }

  // The curve at `percent` of its length, clamped to [0, 1]. With no points the sample
  // is the origin facing +Z; with one point it is that point.
  SplineSample Evaluate(double percent) const;
  glm::vec3 EvaluatePosition(double percent) const;

  // Percent <-> distance from the start, both clamped.
  double DistanceAt(double percent) const;
  double PercentAt(double distance) const;
  // Moves from `percent` by `distance` (negative goes back); clamped to [0, 1].
  double Travel(double percent, double distance) const;

  // The percent of the place on the curve nearest to `point`.
  double Project(const glm::vec3& point) const;

  // Frames at `count` (at least 2) evenly spaced distances from start to end.
  std::vector<SplineSample> SampleUniform(std::size_t count) const;
  // A flat strip `width` wide, centred on the curve, with a step about `spacing` long.
  RibbonMesh BuildRibbon(float width, float spacing) const;

 private:
  struct Segment {
    glm::vec3 a, b, c, d;  // p(t) = a t^3 + b t^2 + c t + d, t in [0, 1]
  };
  struct TableEntry {
    double distance;
    double u;  // segment index + local t
  };

  void Rebuild();
  glm::vec3 PositionAtU(double u) const;
  glm::vec3 DerivativeAtU(double u) const;
  glm::vec3 UpAtU(double u) const;
  double UAtPercent(double percent) const;
  std::size_t PointIndex(std::ptrdiff_t i) const;
  std::size_t CoarseStride() const { return std::max<std::size_t>(1, table_.size() / 512); }

  std::vector<glm::vec3> points_;
  std::vector<glm::vec3> ups_;
  bool closed_ = false;
  std::vector<Segment> segments_;
  std::vector<TableEntry> table_;
  std::vector<glm::vec3> coarse_;
  std::uint64_t revision_ = 0;  // the place of every CoarseStride()-th table entry
  double length_ = 0.0;
  // The entry the last lookup of a distance ended at: a follower asks at or a few entries
  // past it the next frame, so those are tried before a search of the table.
  static constexpr std::size_t kNearEntries = 4;
  mutable std::size_t lastEntry_ = 0;
};

}  // namespace engine
