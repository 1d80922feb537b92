#include "engine/render/animator.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/platform/log.h"

namespace engine {

void AnimatorState::Fields(StructFields<AnimatorState>& f) {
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
  f.Add("states", &Animator::states).Add("defaultState", &Animator::defaultState).Add("speed", &Animator::speed).Add("target", &Animator::target);
}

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
    Transform* t = Target();
    if (t != posed_.get()) {
      if (posed_) Stop();
      posed_ = t;
      if (t) {
        restPosition_ = t->localPosition();
        restRotation_ = t->localRotation();
      }
    }
    current_ = static_cast<int>(i);
    time_ = normalizedTime * std::max(states[i].length, 1e-3f);
    Pose();
    return;
  }
  Log::Warning(gameObject().Path() + ": Animator has no state \"" + std::string(stateName) + "\"");
}

float Animator::normalizedTime() const {
  if (current_ < 0) return 0.0f;
  return time_ / std::max(states[static_cast<std::size_t>(current_)].length, 1e-3f);
}

void Animator::Stop() {
  if (posed_ && current_ >= 0) {
    posed_->SetLocalPosition(restPosition_);
    posed_->SetLocalRotation(restRotation_);
  }
  posed_.reset();
  current_ = -1;
  time_ = 0.0f;
}

void Animator::Start() {
  if (current_ < 0 && !defaultState.empty()) Play(defaultState);
}

void Animator::Update() {
  if (current_ < 0) return;
  const AnimatorState& s = states[static_cast<std::size_t>(current_)];
  time_ += Time::deltaTime * speed;
  if (!s.loop) time_ = std::clamp(time_, 0.0f, std::max(s.length, 1e-3f));
  Pose();
}

void Animator::Pose() {
  if (!posed_ || current_ < 0) return;
  const AnimatorState& s = states[static_cast<std::size_t>(current_)];
  float tau = glm::two_pi<float>();
  float bob = s.bobHeight * std::sin(tau * s.bobFrequency * time_);
  float sway = s.swayAngle * std::sin(tau * s.swayFrequency * time_);
  float spin = std::fmod(s.spin * time_, 360.0f);
  if (s.bobHeight != 0.0f) posed_->SetLocalPosition(restPosition_ + glm::vec3(0.0f, bob, 0.0f));
  // The turn is Euler(0, spin, sway): about Y, then Z. Built from its half angles rather
  // than through Transform::Euler, since every idle pickup poses each frame.
  if (s.spin != 0.0f || s.swayAngle != 0.0f) {
    const float hy = glm::radians(spin) * 0.5f, hz = glm::radians(sway) * 0.5f;
    const float cy = std::cos(hy), sy = std::sin(hy), cz = std::cos(hz), sz = std::sin(hz);
    const glm::quat turn(cy * cz, sy * sz, sy * cz, cy * sz);  // (0, sy, 0, cy) * (0, 0, sz, cz)
    posed_->SetLocalRotation(restRotation_ * turn);
  }
}

}  // namespace engine

BEELINE_COMPONENT(engine::Animator, "Animator");
