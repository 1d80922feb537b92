#pragma once
#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/spline/spline_computer.h"

// Puts a track object on the track spline by percent of its length and an offset in the
// track's frame (x to the right, y up), so levels are authored the way players read
// them: "a follower at 40 %, two units to the left". Placement happens on creation, so
// every other component of the object sees its final pose before its first frame.
// The object's authored rotation is kept, turned into the track's frame.
//
// Authored: {"type": "TrackPlacement", "track": "#track", "percent": 0.4,
//            "offset": [-2, 0], "alignToTrack": true}
class TrackPlacement : public engine::Component {
 public:
  engine::Ref<engine::SplineComputer> track;
  float percent = 0.0f;
  glm::vec2 offset{0.0f};
  bool alignToTrack = true;

  void Awake() override;
  // Places the object again (after a change of the fields or of the track).
  void Place();

  static void Fields(engine::FieldList<TrackPlacement>& f) {
    f.Add("track", &TrackPlacement::track);
    f.Add("percent", &TrackPlacement::percent);
    f.Add("offset", &TrackPlacement::offset);
    f.Add("alignToTrack", &TrackPlacement::alignToTrack);
  }

 private:
  glm::quat authoredRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  bool captured_ = false;
};
