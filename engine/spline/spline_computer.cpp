/*
 * Keeps a curve in its object's local space and answers queries about it in world space. Positions
 * and frames are sampled on the local curve and then carried out through the object's transform,
 * while world points and distances are brought into local space before the curve sees them. The
 * ups are also held beside the curve, so points and ups can be set separately.
 */
#include "engine/spline/spline_computer.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace engine {

void SplineComputer::Fields(FieldList<SplineComputer>& f) {
  f.AddSetter<std::vector<glm::vec3>>("points", [](SplineComputer& s, std::vector<glm::vec3> p) {
    s.spline_.SetPoints(std::move(p), s.ups_);
  });
  f.AddSetter<std::vector<glm::vec3>>("ups", [](SplineComputer& s, std::vector<glm::vec3> u) {
    s.ups_ = std::move(u);
    // Hands the curve its own points again with the new ups, so the two fields may be read in
    // either order.
    s.spline_.SetPoints(s.spline_.points(), s.ups_);
  });
  f.AddSetter<bool>("closed", [](SplineComputer& s, bool c) { s.spline_.SetClosed(c); });
}

void SplineComputer::SetPoints(std::vector<glm::vec3> localPoints, std::vector<glm::vec3> ups) {
  ups_ = std::move(ups);
  spline_.SetPoints(std::move(localPoints), ups_);
}

// Mean of the absolute axis scales: (2, 2, 2) gives 2, and a mirrored (-1, 1, 1) gives 1. A scale
// near zero counts as 1, which keeps the division in Travel finite.
float SplineComputer::Scale() const {
  glm::vec3 s = transform().lossyScale();
  float k = (std::abs(s.x) + std::abs(s.y) + std::abs(s.z)) / 3.0f;
  return k > 1e-6f ? k : 1.0f;
}

SplineSample SplineComputer::Evaluate(double percent) const {
  SplineSample s = spline_.Evaluate(percent);
  const Transform& t = transform();
  glm::quat r = t.rotation();
  // Only the position takes the full transform; the axes are just rotated, so scale does not
  // change their length.
  s.position = t.TransformPoint(s.position);
  s.forward = r * s.forward;
  s.up = r * s.up;
  s.right = r * s.right;
  return s;
}

glm::vec3 SplineComputer::EvaluatePosition(double percent) const {
  return transform().TransformPoint(spline_.EvaluatePosition(percent));
}

double SplineComputer::CalculateLength() const { return spline_.length() * Scale(); }

double SplineComputer::Travel(double percent, double worldDistance) const {
  return spline_.Travel(percent, worldDistance / Scale());
}

double SplineComputer::Project(const glm::vec3& worldPoint) const {
  return spline_.Project(transform().InverseTransformPoint(worldPoint));
}

std::vector<SplineSample> SplineComputer::SampleUniform(std::size_t count) const {
  auto out = spline_.SampleUniform(count);
  const Transform& t = transform();
  glm::quat r = t.rotation();
  for (auto& s : out) {
    s.position = t.TransformPoint(s.position);
    s.forward = r * s.forward;
    s.up = r * s.up;
    s.right = r * s.right;
  }
  return out;
}

}  // namespace engine

BEELINE_COMPONENT(engine::SplineComputer, "SplineComputer");
