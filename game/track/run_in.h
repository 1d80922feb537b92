#pragma once
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
template <class T>
class FieldList;
class SplineComputer;
}  // namespace engine

// The way into the bonus stretch, built from the track's end and the bonus spline of its
// object, so every level gets it without authoring it: the bonus slab starts as wide as
// the road and widens smoothly to its own width (no cut where the road ends), and a line
// of coins runs from past the track's last object to the end of the road and on over the
// first metres of the slab, so the last seconds before the honey sky have something to
// fly through. Coins only: what the swarm and the difficulty of a level count stays as
// the level has it. Built at Start as children of this object.
//
// The track is the spline of the level whose end meets this object's spline start (within
// kJoin); without one nothing is built, and that is said.
//
// Authored: {"type": "RunIn", "coinSpacing": 9, "clearance": 6, "widenLength": 24}
class RunIn : public engine::Component {
 public:
  float coinSpacing = 9.0f;   // along the line of coins
  float clearance = 6.0f;     // kept free after the track's last object
  float weave = 2.5f;         // how far the line swings to each side on the road
  float weaveLength = 36.0f;  // one full swing, along the road
  float widenLength = 24.0f;  // of the slab, from the road's width to its own
  float slabCoins = 18.0f;    // the line runs on this far over the slab, down its middle

  // How far apart the road's end and the slab's start may lie and still be one way.
  static constexpr float kJoin = 2.0f;

  void Start() override;

  // The road this slab continues, or null (see above). Built or not.
  engine::SplineComputer* Track() const;
  // How many coins the run-in put in place (0 before Start).
  int coins() const { return coins_; }

  static void Fields(engine::FieldList<RunIn>& f);

 private:
  void PlaceCoin(engine::SplineComputer& on, double percent, float across);
  int coins_ = 0;
};
