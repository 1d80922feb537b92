/*
 * Turns named states into motion on one transform. Playing a state notes the target's rest
 * position and rotation, and each pose is worked out from the state's numbers and a time, then
 * laid over that rest. The time lives in time_ while the animator is on no clock, and in a clock
 * of the AnimatorSystem while it is on one. Start, OnEnable and OnDisable move the animator in and
 * out of the system's pass; PlayState, Stop and a change of speed tell the system, which then
 * chooses a clock again.
 */
#include "engine/render/animator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <glm/gtc/constants.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/render/animator_system.h"

namespace engine {

void AnimatorState::Fields(FieldList<AnimatorState>& f) {
  f.Add("name", &AnimatorState::name)
      .Add("length", &AnimatorState::length)
      .Add("loop", &AnimatorState::loop)
      .Add("spin", &AnimatorState::spin)
      .Add("bobHeight", &AnimatorState::bobHeight)
      .Add("bobFrequency", &AnimatorState::bobFrequency)
      .Add("swayAngle", &AnimatorState::swayAngle)
      .Add("swayFrequency", &AnimatorState::swayFrequency);
}

void Animator::Fields(FieldList<Animator>& f) {
  f.Add("states", &Animator::states).Add("defaultState", &Animator::defaultState).Add("target", &Animator::target);
  f.AddSetter<float>("speed", [](Animator& a, float value) { a.speed = value; });
}

AnimatorSpeed& AnimatorSpeed::operator=(float value) {
  // Bits are compared, as the system does when it matches clocks: 0 to -0 is a change, the same
  // NaN again is not. The value is stored before the call, since the new clock reads it.
  const bool changed = std::memcmp(&value, &value_, sizeof value) != 0;
  value_ = value;
  if (changed) owner_->SpeedChanged();
  return *this;
}

void Animator::SpeedChanged() {
  if (system_) system_->SpeedChanged(*this);
}

float Animator::stateTime() const { return system_ ? system_->ClockTime(*this) : time_; }

bool Animator::HasState(std::string_view stateName) const {
  for (auto& s : states)
    if (s.name == stateName) return true;
  return false;
}

Transform* Animator::Target() const {
  if (Transform* t = target.get()) return t;
  return transform().GetChild(0);
}

void Animator::Play(std::string_view stateName, int /*layer*/, float normalizedTime) {
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i].name != stateName) continue;
    // Set before PlayState, which may join a clock there and then, and the clock copies this frame
    // as its hold.
    heldFrame_ = world().frame();
    PlayState(i, normalizedTime);
    return;
  }
  Log::Warning(gameObject().Path() + ": Animator has no state \"" + std::string(stateName) + "\"");
}

void Animator::PlayState(std::size_t index, float normalizedTime) {
  Transform* t = Target();
  // The rest pose is taken only when the target changes. Taking it on each replay would make a
  // half-finished bob or turn the new rest, and the model would drift. A former target is first
  // put back by Stop.
  if (t != posed_.get()) {
    if (posed_) Stop();
    posed_ = t;
    if (t) {
      restPosition_ = t->localPosition();
      restRotation_ = t->localRotation();
    }
  }
  current_ = static_cast<int>(index);
  // Half of a 2 second state starts at 1 second. The floor matches the one in normalizedTime(),
  // which would otherwise divide by zero for a state of no length.
  time_ = normalizedTime * std::max(states[index].length, 1e-3f);
  // Needs current_ and time_ already set: the system starts the clock from them, and Pose then
  // reads that clock.
  if (systemIndex_ >= 0) AnimatorSystem::Of(world()).Replayed(*this);
  Pose();
}

float Animator::normalizedTime() const {
  if (current_ < 0) return 0.0f;
  return stateTime() / std::max(states[static_cast<std::size_t>(current_)].length, 1e-3f);
}

void Animator::Stop() {
  if (posed_ && current_ >= 0) {
    posed_->SetLocalPosition(restPosition_);
    posed_->SetLocalRotation(restRotation_);
  }
  posed_.reset();
  current_ = -1;
  time_ = 0.0f;
  // With current_ at -1 the system takes the animator off its clock and the grid but keeps it in
  // the pass's list.
  if (systemIndex_ >= 0) AnimatorSystem::Of(world()).Replayed(*this);
}

void Animator::Start() {
  // The default state's clock starts in the frame of Start, like a first Update.
  if (current_ < 0 && !defaultState.empty()) {
    bool found = false;
    for (std::size_t i = 0; i < states.size() && !found; ++i)
      if (states[i].name == defaultState) PlayState(i, 0.0f), found = true;
    // Reached only when no state has that name, so this call just logs the warning. A state that
    // is found skips Play, which would hold its clock for this frame.
    if (!found) Play(defaultState);
  }
  started_ = true;
  AnimatorSystem::Of(world()).Add(*this);
}

void Animator::OnEnable() {
  if (started_) AnimatorSystem::Of(world()).Add(*this);
}

void Animator::OnDisable() {
  // Remove copies the clock's time into time_, so an animator enabled again goes on from where it
  // was.
  if (auto* system = world().FindSystem<AnimatorSystem>()) system->Remove(*this);
}

AnimatorMotion AnimatorMotion::Of(const AnimatorState& s, float time) {
  AnimatorMotion m;
  m.key = {s.spin, s.bobHeight, s.bobFrequency, s.swayAngle, s.swayFrequency, time};
  const float tau = glm::two_pi<float>();
  // Only what the pose uses is worked out: a bob alone needs one sine.
  if (s.bobHeight != 0.0f) m.bob = s.bobHeight * std::sin(tau * s.bobFrequency * time);
  // The turn is Euler(0, spin, sway): about Y, then Z. Built from its half angles rather
  // than through Transform::Euler, since every idle pickup poses each frame.
  if (s.spin != 0.0f || s.swayAngle != 0.0f) {
    const float sway = s.swayAngle * std::sin(tau * s.swayFrequency * time);
    // Whole turns are dropped to keep the angle small: 180 degrees per second after 3 seconds is
    // 540, which becomes 180.
    const float spin = std::fmod(s.spin * time, 360.0f);
    const float hy = glm::radians(spin) * 0.5f, hz = glm::radians(sway) * 0.5f;
    const float cy = std::cos(hy), sy = std::sin(hy), cz = std::cos(hz), sz = std::sin(hz);
    m.turn = glm::quat(cy * cz, sy * sz, sy * cz, cy * sz);  // (0, sy, 0, cy) * (0, 0, sz, cz)
  }
  return m;
}

void Animator::Pose() {
  if (!posed_ || current_ < 0) return;
  Pose(AnimatorMotion::Of(states[static_cast<std::size_t>(current_)], stateTime()));
}

void Animator::Pose(const AnimatorMotion& m) {
  Transform* t = posed_.get();
  if (!t || current_ < 0) return;
  Pose(*t, states[static_cast<std::size_t>(current_)], m);
}

}  // namespace engine

BEELINE_COMPONENT(engine::Animator, "Animator");
