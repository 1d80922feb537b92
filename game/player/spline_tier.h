#pragma once
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"

// Ties the player's spline follower to the bonus stretch at the end of the track.
class SplineTier : public engine::Component {
 public:
  engine::Ref<engine::SplineComputer> SplineToConnect;

  // The follower continues on SplineToConnect from its start. False (and nothing
  // changes) when there is no spline to connect.
  bool TieIn(engine::SplineFollower& follower);

  static void Fields(engine::FieldList<SplineTier>& f) { f.Add("SplineToConnect", &SplineTier::SplineToConnect); }
};
