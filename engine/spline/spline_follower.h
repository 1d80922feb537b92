#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/spline/spline_computer.h"

namespace engine {

BEELINE_ENUM(SplineDirection, int, Forward, Backward)
// Default: stop at the end of the clip range. Loop: start over at its beginning.
BEELINE_ENUM(SplineWrapMode, int, Default, Loop)

// Callbacks with the percent at which the follower arrived. Handlers may change the
// follower (another spline, a restart, a new clip range): the follower does nothing
// more with its old state once they have run.
using SplineEvent = Event<double>;

// Where the follower sits relative to the curve: `offset` in the spline's frame
// (x right, y up) and `rotationOffset`, Euler degrees turned after the facing.
struct FollowerMotion {
  glm::vec2 offset{0.0f};
  glm::vec3 rotationOffset{0.0f};
  static void Fields(FieldList<FollowerMotion>& f) {
    f.Add("offset", &FollowerMotion::offset).Add("rotationOffset", &FollowerMotion::rotationOffset);
  }
};

// Carries its object along a SplineComputer at `followSpeed` world units per second, so
// the pace is the same on straight and curved stretches.
//
// Travel: the follower moves towards the end of the spline when `direction` is Forward
// and the speed positive; a Backward direction or a negative speed (not both) moves it
// towards the beginning. It stays inside the clip range [clipFrom, clipTo].
// Arrival: `onEndReached` fires once each time the follower arrives at clipTo;
// `onBeginningReached` once each time it arrives at clipFrom going back. Staying at an
// end does not fire again; leaving it (a restart, moving back, a wider clip range)
// arms it again.
// Facing: with `applyDirectionRotation` the object faces its direction of travel, else
// always the spline's forward.
//
// Authored: {"type": "SplineFollower", "spline": "#track", "followSpeed": 0,
//            "direction": "Forward", "applyDirectionRotation": true, "follow": true,
//            "motion": {"offset": [0, 0], "rotationOffset": [0, 0, 0]},
//            "clipFrom": 0, "clipTo": 1, "startPercent": 0, "wrapMode": "Default"}
class SplineFollower : public Component {
 public:
  static void Fields(FieldList<SplineFollower>& f);

  Ref<SplineComputer> spline;
  bool follow = true;
  float followSpeed = 0.0f;
  SplineDirection direction = SplineDirection::Forward;
  bool applyDirectionRotation = true;
  bool applyRotation = true;
  FollowerMotion motion;
  SplineWrapMode wrapMode = SplineWrapMode::Default;
  double startPercent = 0.0;

  SplineEvent onEndReached;
  SplineEvent onBeginningReached;

  // Puts the follower at `percent` (clamped into the clip range) and arms both arrivals.
  void Restart(double percent = 0.0);
  // Moves the follower without arming the arrivals anew.
  void SetPercent(double percent);
  double percent() const { return percent_; }

  double clipFrom() const { return clipFrom_; }
  double clipTo() const { return clipTo_; }
  // Both clamped to [0, 1]; a `to` below `from` is raised to it. The follower is kept
  // inside the new range, and an arrival it has left behind is armed again.
  void SetClipRange(double from, double to);
  void SetClipFrom(double from) { SetClipRange(from, clipTo_); }
  void SetClipTo(double to) { SetClipRange(clipFrom_, to); }

  // The spline at the follower's percent, before the offsets; valid once placed.
  const SplineSample& result() const { return result_; }
  // Places the object from the current percent and motion now.
  void ApplyPlacement();

  void Awake() override;
  void Update() override;
  void LateUpdate() override;

 private:
  // +1 towards the end, -1 towards the beginning, 0 standing.
  int TravelSign() const;
  void Arrive(bool atEnd);

  double percent_ = 0.0;
  double clipFrom_ = 0.0;
  double clipTo_ = 1.0;
  bool endArmed_ = true;
  bool beginningArmed_ = true;
  bool facingBack_ = false;
  // What the last placement used, so LateUpdate places again only after a change.
  FollowerMotion placedMotion_;
  double placedPercent_ = -1.0;
  const SplineComputer* placedSpline_ = nullptr;
  SplineSample result_;
  // What the placement is made of, each kept with what it came from: the follower is placed
  // again in LateUpdate at the same percent with new offsets, and turned by the same
  // offsets it was turned by last frame.
  bool SampleStillGood(const SplineComputer& s) const;
  std::uint64_t sampleRevision_ = 0, sampleStamp_ = 0;
  glm::quat look_{1.0f, 0.0f, 0.0f, 0.0f};
  bool lookKept_ = false, lookBack_ = false;
  glm::vec3 offsetTurnOf_{0.0f};
  glm::quat offsetTurn_{1.0f, 0.0f, 0.0f, 0.0f};
  bool offsetTurnKept_ = false;
  // The parent's world-to-local matrix and turn, kept until the parent or an ancestor moves.
  const Transform* parentOf_ = nullptr;
  std::uint64_t parentStamp_ = 0, placedStamp_ = 0;
  glm::mat4 parentInverse_{1.0f};
  glm::quat parentTurnInverse_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace engine
