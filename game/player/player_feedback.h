#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
template <class T>
class FieldList;
class MeshRenderer;
class SplineFollower;
class TrailRenderer;
}  // namespace engine
class PlayerMovementControl;
class PlayerFollowerManager;
class PlayerShield;

// What the player sees of the bee's state, read from the bee each frame rather than told
// by the objects it meets: a knock-back (the follower running backwards) flashes the bee
// red and shakes the camera; a boost (the follow speed well above the start speed)
// stretches the field of view and lets the trails stream; a raised shield makes the bee
// shimmer through the rainbow. It also keeps the overlay's swarm size, level number and
// track progress.
class PlayerFeedback : public engine::Component {
 public:
  float boostFieldOfView = 67.0f;
  float normalFieldOfView = 60.0f;
  float fieldOfViewSpeed = 30.0f;  // degrees per second
  float shakeAmplitude = 2.5f;
  float shakeTime = 0.4f;
  float flashTime = 0.45f;
  float trailTime = 0.35f;  // seconds a boost's streak lives

  void Start() override;
  void LateUpdate() override;

  bool boosted() const { return boosted_; }
  bool flashing() const { return flashAge_ < flashTime; }

  static void Fields(engine::FieldList<PlayerFeedback>& f);

 private:
  struct Tinted {
    engine::Ref<engine::MeshRenderer> renderer;
    glm::vec4 original;
  };
  void OnKnockBack();
  void SetBoosted(bool on);
  void Tint(float now);
  void FeedOverlay();

  engine::Ref<engine::SplineFollower> follower_;
  engine::Ref<PlayerMovementControl> movement_;
  engine::Ref<PlayerFollowerManager> swarm_;
  engine::Ref<PlayerShield> shield_;
  std::vector<Tinted> tinted_;
  std::vector<engine::Ref<engine::TrailRenderer>> trails_;
  float startSpeed_ = 0.0f;
  float flashAge_ = 1e9f;
  float clock_ = 0.0f;
  bool backwards_ = false;
  bool boosted_ = false;
  bool tintApplied_ = false;
};
