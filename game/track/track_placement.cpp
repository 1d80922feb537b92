/*
 * Turns a percent of the track and a sideways and upward offset into a world pose, once on Awake
 * and again whenever Place is called.
 */
#include "game/track/track_placement.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/platform/log.h"

void TrackPlacement::Awake() { Place(); }

void TrackPlacement::Place() {
  // Captured only once: a second Place would otherwise read the rotation it wrote itself and turn
  // the object by the track's frame twice.
  if (!captured_) {
    authoredRotation_ = transform().localRotation();
    captured_ = true;
  }
  engine::SplineComputer* spline = track.get();
  if (!spline) {
    engine::Log::Warning(gameObject().Path() + ": TrackPlacement has no track; the object stays where it was authored");
    return;
  }
  // A broken number must not throw the object to infinity; the ends are the safe default.
  if (!(percent >= 0.0f && percent <= 1.0f))
    engine::Log::Warning(gameObject().Path() + ": TrackPlacement percent " + std::to_string(percent) +
                         " lies beyond the track; the object goes to the nearest end");
  // Clamping lets NaN through, hence the finite test: 1.3 becomes 1, NaN becomes 0.
  float p = std::isfinite(percent) ? std::clamp(percent, 0.0f, 1.0f) : 0.0f;
  engine::SplineSample s = spline->Evaluate(p);
  transform().SetPosition(s.position + s.right * offset.x + s.up * offset.y);
  if (alignToTrack) transform().SetRotation(engine::Transform::LookRotation(s.forward, s.up) * authoredRotation_);
}

BEELINE_COMPONENT(TrackPlacement, "TrackPlacement");
