#include "engine/spline/spline_follower.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {

void SplineFollower::Fields(FieldList<SplineFollower>& f) {
  f.Add("spline", &SplineFollower::spline)
      .Add("follow", &SplineFollower::follow)
      .Add("followSpeed", &SplineFollower::followSpeed)
      .Add("direction", &SplineFollower::direction)
      .Add("applyDirectionRotation", &SplineFollower::applyDirectionRotation)
      .Add("applyRotation", &SplineFollower::applyRotation)
      .Add("motion", &SplineFollower::motion)
      .Add("wrapMode", &SplineFollower::wrapMode)
      .Add("startPercent", &SplineFollower::startPercent);
  f.AddSetter<double>("clipFrom", [](SplineFollower& s, double v) { s.SetClipRange(v, s.clipTo_); });
  f.AddSetter<double>("clipTo", [](SplineFollower& s, double v) { s.SetClipRange(s.clipFrom_, v); });
}

void SplineFollower::Awake() { Restart(startPercent); }

void SplineFollower::Restart(double percent) {
  percent_ = std::clamp(percent, clipFrom_, clipTo_);
  endArmed_ = true;
  beginningArmed_ = true;
  ApplyPlacement();
}

void SplineFollower::SetPercent(double percent) {
  percent_ = std::clamp(percent, clipFrom_, clipTo_);
  ApplyPlacement();
}

void SplineFollower::SetClipRange(double from, double to) {
  clipFrom_ = std::clamp(from, 0.0, 1.0);
  clipTo_ = std::max(clipFrom_, std::clamp(to, 0.0, 1.0));
  percent_ = std::clamp(percent_, clipFrom_, clipTo_);
  if (percent_ < clipTo_) endArmed_ = true;
  if (percent_ > clipFrom_) beginningArmed_ = true;
}

int SplineFollower::TravelSign() const {
  if (followSpeed == 0.0f) return 0;
  int sign = direction == SplineDirection::Forward ? 1 : -1;
  return followSpeed > 0.0f ? sign : -sign;
}

void SplineFollower::Update() {
  SplineComputer* s = spline.get();
  if (!s) return;
  int sign = TravelSign();
  facingBack_ = sign != 0 ? sign < 0 : direction == SplineDirection::Backward;
  if (!follow || sign == 0) return;  // LateUpdate places it if anything else changed
  double length = s->CalculateLength();
  double step = std::abs(static_cast<double>(followSpeed)) * Time::deltaTime * sign;
  // Unclamped, so a lap of a looping follower keeps what it ran past the end.
  double next = length > 0.0 ? percent_ + step / length : (sign > 0 ? clipTo_ : clipFrom_);
  double range = clipTo_ - clipFrom_;
  bool loop = wrapMode == SplineWrapMode::Loop && range > 0.0;
  bool arrived = false;
  if (sign > 0 && next >= clipTo_) {
    if (loop) {
      next = clipFrom_ + std::fmod(next - clipFrom_, range);
      arrived = true;
    } else {
      next = clipTo_;
      arrived = endArmed_;
      endArmed_ = false;
    }
    beginningArmed_ = true;
  } else if (sign < 0 && next <= clipFrom_) {
    if (loop) {
      next = clipTo_ - std::fmod(clipTo_ - next, range);
      arrived = true;
    } else {
      next = clipFrom_;
      arrived = beginningArmed_;
      beginningArmed_ = false;
    }
    endArmed_ = true;
  } else {
    endArmed_ = true;
    beginningArmed_ = true;
  }
  percent_ = next;
  ApplyPlacement();
  // Last: a handler may hand the follower to another spline or restart it.
  if (arrived) Arrive(sign > 0);
}

void SplineFollower::Arrive(bool atEnd) {
  double at = atEnd ? clipTo_ : clipFrom_;
  if (atEnd)
    onEndReached.Invoke(at);
  else
    onBeginningReached.Invoke(at);
}

void SplineFollower::LateUpdate() {
  // Steering writes the offsets during Update; place again so the frame shows them.
  if (placedSpline_ != spline.get() || placedPercent_ != percent_ || placedMotion_.offset != motion.offset ||
      placedMotion_.rotationOffset != motion.rotationOffset)
    ApplyPlacement();
}

namespace {
// The newest change stamp of a transform and its ancestors: its world placement is the same
// as at any time the stamp counter stood at or above it.
std::uint64_t ChainStamp(const Transform* t) {
  std::uint64_t stamp = 0;
  for (; t; t = t->parent()) stamp = std::max(stamp, t->changeStamp());
  return stamp;
}
}  // namespace

bool SplineFollower::SampleStillGood(const SplineComputer& s) const {
  return placedSpline_ == &s && placedPercent_ == percent_ && sampleRevision_ == s.spline().revision() &&
         ChainStamp(&s.transform()) <= sampleStamp_;
}

void SplineFollower::ApplyPlacement() {
  SplineComputer* s = spline.get();
  const bool sameSample = s && SampleStillGood(*s);
  placedSpline_ = s;
  if (!s) return;
  placedPercent_ = percent_;
  placedMotion_ = motion;
  if (!sameSample) {
    result_ = s->Evaluate(percent_);
    sampleRevision_ = s->spline().revision();
    sampleStamp_ = Transform::LatestChangeStamp();
    lookKept_ = false;
  }
  Transform& t = transform();
  // World to the parent's space as Transform::SetPosition and SetRotation work it out.
  const Transform* parent = t.parent();
  // A follower given a new parent takes a new stamp: one changed since it was placed here
  // may be under another parent, whatever its address.
  if (parent && (parent != parentOf_ || t.changeStamp() != placedStamp_ || ChainStamp(parent) > parentStamp_)) {
    parentOf_ = parent;
    parentStamp_ = Transform::LatestChangeStamp();
    parentInverse_ = parent->worldToLocalMatrix();
    parentTurnInverse_ = glm::inverse(parent->rotation());
  }
  const glm::vec3 at = result_.position + result_.right * motion.offset.x + result_.up * motion.offset.y;
  const glm::vec3 local = parent ? glm::vec3(parentInverse_ * glm::vec4(at, 1.0f)) : at;
  if (!applyRotation) {
    t.SetLocalPosition(local);
    placedStamp_ = t.changeStamp();
    return;
  }
  const bool back = applyDirectionRotation && facingBack_;
  if (!lookKept_ || lookBack_ != back) {
    look_ = Transform::LookRotation(back ? -result_.forward : result_.forward, result_.up);
    lookKept_ = true;
    lookBack_ = back;
  }
  // Bit for bit: a turn of -0 degrees is made apart from one of +0.
  if (!offsetTurnKept_ || std::memcmp(&offsetTurnOf_, &motion.rotationOffset, sizeof offsetTurnOf_) != 0) {
    offsetTurn_ = Transform::Euler(motion.rotationOffset);
    offsetTurnOf_ = motion.rotationOffset;
    offsetTurnKept_ = true;
  }
  const glm::quat turn = look_ * offsetTurn_;
  t.SetLocalPositionAndRotation(local, parent ? parentTurnInverse_ * turn : turn);
  placedStamp_ = t.changeStamp();
}

}  // namespace engine

BEELINE_COMPONENT(engine::SplineFollower, "SplineFollower");
