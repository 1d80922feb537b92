#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/spline/spline.h"

namespace engine {

// A spline authored on a scene object: its control points are in the object's local
// space, so the track moves with the level that holds it. Every query answers in world
// space. Distances assume a uniform scale on the object and its parents.
//
// Authored: {"type": "SplineComputer", "points": [[0,0,0], [0,0,10], ...],
//            "ups": [[0,1,0], ...] (optional, one per point), "closed": false}
class SplineComputer : public Component {
 public:
  static void Fields(FieldList<SplineComputer>& f);

  void SetPoints(std::vector<glm::vec3> localPoints, std::vector<glm::vec3> ups = {});
  void SetClosed(bool closed) { spline_.SetClosed(closed); }
  // The curve in the object's local space.
  const Spline& spline() const { return spline_; }

  SplineSample Evaluate(double percent) const;
  glm::vec3 EvaluatePosition(double percent) const;
  // World-space length.
  double CalculateLength() const;
  // Moves from `percent` by a world distance; clamped to [0, 1].
  double Travel(double percent, double worldDistance) const;
  double Project(const glm::vec3& worldPoint) const;
  std::vector<SplineSample> SampleUniform(std::size_t count) const;
  // In the object's local space, for a mesh drawn with the object's transform.
  RibbonMesh BuildRibbon(float width, float spacing) const { return spline_.BuildRibbon(width, spacing); }

 private:
  float Scale() const;

  Spline spline_;
  std::vector<glm::vec3> ups_;
};

}  // namespace engine
