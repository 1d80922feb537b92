/*
 * Moves a follower onto the connected spline and restarts it there, or logs an error and leaves it
 * unchanged.
 */
#include "game/player/spline_tier.h"

#include "engine/platform/log.h"

bool SplineTier::TieIn(engine::SplineFollower& follower) {
  if (!SplineToConnect) {
    engine::Log::Error("SplineTier on " + gameObject().Path() + ": no SplineToConnect");
    return false;
  }
  follower.spline = SplineToConnect;
  follower.Restart(0.0);
  return true;
}

BEELINE_COMPONENT(SplineTier, "SplineTier");
