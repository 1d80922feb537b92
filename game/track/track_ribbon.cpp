/*
 * Turns the spline on its own object into the flat mesh that the object's renderer draws. Awake
 * runs Rebuild once; Rebuild reads the fields afresh, samples the spline into points that each
 * carry a width factor, and hands the finished mesh to the renderer. Changing a field later shows
 * only after another Rebuild.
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
  // A spacing of 0.05 or less, or one that is not finite, falls back to 1. A curve of 100.5 units
  // at spacing 2 gives 50 + 1 = 51 samples.
  double step = spacing > 0.05f && std::isfinite(spacing) ? spacing : 1.0;
  // Bounded so that a typo in a level cannot ask for millions of vertices.
  auto count = static_cast<std::size_t>(std::clamp(curve.length() / step, 1.0, 20000.0)) + 1;
  std::vector<engine::RibbonPoint> points;
  points.reserve(count);
  // The share of `width` the strip starts at, eased out to the full width (smoothstep).
  const bool widens = std::isfinite(startWidth) && startWidth > 0.0f && width > 0.0f && std::isfinite(widenLength) &&
                      widenLength > 0.0f;
  const float from = widens ? startWidth / width : 1.0f;
  const double length = curve.length();
  const std::vector<engine::SplineSample> samples = curve.SampleUniform(count);
  // Bounded as the spacing is: a lead is a short overlap, never a second road.
  if (std::isfinite(lead) && lead > 0.0f && !samples.empty()) {
    const engine::SplineSample& first = samples.front();
    // Goes in ahead of the samples so the strip begins here, with the same factor as the first
    // sample so the overlap matches its width.
    points.push_back({first.position - first.forward * std::min(lead, 10.0f), first.up, first.forward, widens ? startWidth / width : 1.0f});
  }
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const engine::SplineSample& s = samples[i];
    float factor = 1.0f;
    if (widens) {
      const double along = length * static_cast<double>(i) / static_cast<double>(std::max<std::size_t>(samples.size() - 1, 1));
      const float t = static_cast<float>(std::clamp(along / widenLength, 0.0, 1.0));
      // With width 10, startWidth 4 and widenLength 20, `from` is 0.4; 10 units along, t is 0.5,
      // the curve gives 0.5 and the factor is 0.7.
      factor = from + (1.0f - from) * t * t * (3.0f - 2.0f * t);
    }
    points.push_back({s.position, s.up, s.forward, factor});
  }
  engine::RibbonStyle style;
  style.width = width;
  style.color = color;
  style.edgeColor = edgeColor;
  style.edgeFraction = std::clamp(edgeFraction, 0.0f, 0.5f);
  renderer->SetOwnedMesh(engine::Mesh::Ribbon(points, style));
}

BEELINE_COMPONENT(TrackRibbon, "TrackRibbon");
