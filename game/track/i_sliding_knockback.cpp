#include "game/track/i_sliding_knockback.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/spline/spline_computer.h"
#include "game/track/track_placement.h"

namespace {
constexpr float kTwoPi = 6.28318530718f;
}

float ISlidingKnockback::Reach() const { return std::isfinite(Sweep) ? std::fabs(Sweep) : 0.0f; }

float ISlidingKnockback::SlideAt(float seconds) const {
  // A period too short to see (or a broken one) holds the slider still at its place,
  // rather than flickering it across the track from frame to frame.
  if (!(Period >= 0.1f) || !std::isfinite(Period) || !std::isfinite(Phase)) return 0.0f;
  return Reach() * std::sin(kTwoPi * (seconds / Period + Phase));
}

void ISlidingKnockback::Start() {
  IKnocback::Start();
  centre_ = transform().position();
  right_ = transform().right();
  // On the track the slide follows the track's own right, whatever way the model faces.
  if (auto* placement = GetComponent<TrackPlacement>())
    if (engine::SplineComputer* track = placement->track.get()) {
      const float p = std::isfinite(placement->percent) ? std::clamp(placement->percent, 0.0f, 1.0f) : 0.0f;
      right_ = track->Evaluate(p).right;
    }
  seconds_ = 0.0f;
  started_ = true;
  transform().SetPosition(centre_ + right_ * SlideAt(0.0f));
}

void ISlidingKnockback::Update() {
  seconds_ += engine::Time::deltaTime;
  transform().SetPosition(centre_ + right_ * SlideAt(seconds_));
}

BEELINE_COMPONENT(ISlidingKnockback, "ISlidingKnockback");
