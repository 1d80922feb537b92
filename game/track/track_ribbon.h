#pragma once
#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/registry.h"

// The visible road of a level: a flat strip along the SplineComputer on the same object,
// drawn by the MeshRenderer there. Built on creation, in the spline's own space, so it
// moves with the track.
//
// Authored: {"type": "TrackRibbon", "width": 11, "spacing": 1, "color": "#FFF1D0",
//            "edgeColor": "#F2C46B", "edgeFraction": 0.06}
// With a startWidth (above 0) the strip starts that wide and eases to `width` over its
// first widenLength units, so it can continue a narrower road without a step; a lead
// (above 0) reaches that far back before the spline's start, straight along its first
// direction, so the strip overlaps the end of a road it continues instead of leaving a
// sliver of ground between them.
class TrackRibbon : public engine::Component {
 public:
  float width = 10.0f;
  float spacing = 1.0f;
  glm::vec4 color{1.0f, 0.945f, 0.816f, 1.0f};
  glm::vec4 edgeColor{0.949f, 0.769f, 0.42f, 1.0f};
  float edgeFraction = 0.06f;
  float startWidth = 0.0f;
  float widenLength = 0.0f;
  float lead = 0.0f;

  void Awake() override;
  void Rebuild();

  static void Fields(engine::FieldList<TrackRibbon>& f) {
    f.Add("width", &TrackRibbon::width);
    f.Add("spacing", &TrackRibbon::spacing);
    f.Add("color", &TrackRibbon::color);
    f.Add("edgeColor", &TrackRibbon::edgeColor);
    f.Add("edgeFraction", &TrackRibbon::edgeFraction);
    f.Add("startWidth", &TrackRibbon::startWidth);
    f.Add("widenLength", &TrackRibbon::widenLength);
    f.Add("lead", &TrackRibbon::lead);
  }
};
