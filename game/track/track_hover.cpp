/*
 * Start captures the authored local pose, and Update rebuilds the pose from that capture, so the
 * offsets never add up in the transform.
 */
#include "game/track/track_hover.h"

#include <cmath>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

void TrackHover::Start() {
  base_ = transform().localPosition();
  baseRotation_ = transform().localRotation();
  phase_ = engine::Random::Range(0.0f, 6.2831853f);
  yaw_ = engine::Random::Range(0.0f, 360.0f);
}

void TrackHover::Update() {
  float dt = engine::Time::deltaTime;
  phase_ = std::fmod(phase_ + 6.2831853f * frequency * dt, 6.2831853f);
  engine::Transform& t = transform();
  t.SetLocalPosition(base_ + glm::vec3(0.0f, amplitude * std::sin(phase_), 0.0f));
  if (spin != 0.0f) {
    yaw_ = std::fmod(yaw_ + spin * dt, 360.0f);
    // The yaw stands on the left, so a model authored with a tilt turns about its parent's
    // vertical axis.
    t.SetLocalRotation(engine::Transform::Euler(glm::vec3(0.0f, yaw_, 0.0f)) * baseRotation_);
  }
}

BEELINE_COMPONENT(TrackHover, "TrackHover");
