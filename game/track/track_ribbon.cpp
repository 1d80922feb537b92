/*
 * Samples the spline at even steps, turns the samples into ribbon points and hands the finished
 * mesh to the MeshRenderer beside it. Awake does this once; later changes to the fields show only
 * after another Rebuild.
 */
#include "game/track/track_ribbon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/platform/log.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/spline/spline_computer.h"

void TrackRibbon::Awake() { Rebuild(); }

void TrackRibbon::Rebuild() {
  auto* spline = GetComponent<engine::SplineComputer>();
  auto* renderer = GetComponent<engine::MeshRenderer>();
  if (!spline || !renderer) {
    engine::Log::Warning(gameObject().Path() + ": TrackRibbon needs a SplineComputer and a MeshRenderer on its object");
    return;
  }
  const engine::Spline& curve = spline->spline();
  // NaN fails the comparison, so it falls back to 1 like a spacing of 0.05 or less. A curve 100
  // long at spacing 2 gives 50 segments and 51 points; the shortest curve still gets two.
  double step = spacing > 0.05f && std::isfinite(spacing) ? spacing : 1.0;
  // Bounded so that a typo in a level cannot ask for millions of vertices.
  auto count = static_cast<std::size_t>(std::clamp(curve.length() / step, 1.0, 20000.0)) + 1;
  std::vector<engine::RibbonPoint> points;
  points.reserve(count);
  for (const engine::SplineSample& s : curve.SampleUniform(count))
    points.push_back({s.position, s.up, s.forward, 1.0f});
  engine::RibbonStyle style;
  style.width = width;
  style.color = color;
  style.edgeColor = edgeColor;
  style.edgeFraction = std::clamp(edgeFraction, 0.0f, 0.5f);
  renderer->SetOwnedMesh(engine::Mesh::Ribbon(points, style));
}

BEELINE_COMPONENT(TrackRibbon, "TrackRibbon");
