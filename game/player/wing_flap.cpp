#include "game/player/wing_flap.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/animator.h"
#include "engine/render/animator_system.h"
#include "game/player/wing_flap_system.h"

void WingFlap::Awake() { rest_ = transform().localRotation(); }

// Looked up when the wing starts flapping: the game moves whole models with their
// animators, never a wing from one model into another.
void WingFlap::OnEnable() {
  const engine::Animator* animator = gameObject().GetComponentInParent<engine::Animator>();
  owner_ = animator ? &animator->transform() : nullptr;
  world().System<WingFlapSystem>().Add(*this);
}

void WingFlap::OnDisable() {
  if (auto* system = world().FindSystem<WingFlapSystem>()) system->Remove(*this);
}

void WingFlapSystem::Add(WingFlap& wing) {
  if (wing.registered_) return;
  wing.index_ = static_cast<std::uint32_t>(wings_.size());
  wing.registered_ = true;
  wings_.push_back(&wing);
}

void WingFlapSystem::Remove(WingFlap& wing) {
  if (!wing.registered_ || wing.index_ >= wings_.size() || wings_[wing.index_] != &wing) return;
  WingFlap* last = wings_.back();
  wings_[wing.index_] = last;
  last->index_ = wing.index_;
  wings_.pop_back();
  wing.registered_ = false;
}

void WingFlapSystem::OnWorldDestroying(engine::World&) {
  for (WingFlap* wing : wings_) wing->registered_ = false;
  wings_.clear();
}

void WingFlapSystem::OnViewPlaced(engine::World& world) {
  const double now = engine::Time::timeAsDouble;
  // Without animators there is no model to leave out; every wing is then flapped.
  engine::AnimatorSystem* animators = world.FindSystem<engine::AnimatorSystem>();
  const engine::AnimatorSystem::View view = animators ? animators->CurrentView(world) : engine::AnimatorSystem::View{};
  flapped_ = 0;
  // Wings mostly share one beat; the turn is worked out again only when it changes.
  float lastAngle = 0.0f, lastFrequency = -1.0f;
  glm::quat turn(1.0f, 0.0f, 0.0f, 0.0f);
  for (WingFlap* wing : wings_) {
    if (wing->owner_ && !view.Sees(wing->owner_->position())) continue;
    if (wing->angle != lastAngle || wing->frequency != lastFrequency) {
      lastAngle = wing->angle;
      lastFrequency = wing->frequency;
      const double phase = std::fmod(now * static_cast<double>(wing->frequency), 1.0);
      const float degrees = wing->angle * static_cast<float>(std::sin(glm::two_pi<double>() * phase));
      const float half = glm::radians(degrees) * 0.5f;
      turn = glm::quat(std::cos(half), 0.0f, 0.0f, std::sin(half));
    }
    wing->transform().SetLocalRotation(wing->rest_ * turn);
    ++flapped_;
  }
}

BEELINE_COMPONENT(WingFlap, "WingFlap");
