/*
 * Turns changes in the bee's movement and shield into camera, trail, colour and overlay effects by
 * polling once per frame. Start caches the sibling components, the reference speed and the
 * untinted colours; LateUpdate then advances the timers, detects the start of a knock-back or
 * boost, and finally tints and feeds the overlay. Camera calls happen only on a change of state,
 * while the tint is recomputed each frame from the saved colours. Components are held as Refs and
 * checked before use, so a bee lacking one simply loses that effect.
 */
#include "game/player/player_feedback.h"

#include "game/scoring/level_score.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/trail_renderer.h"
#include "engine/spline/spline_follower.h"
#include "game/fx/camera_functions.h"
#include "game/levels/level_manager.h"
#include "game/player/player_follower_manager.h"
#include "game/player/player_movement_control.h"
#include "game/track/player_shield.h"
#include "game/ui/gui_manager.h"

namespace {
// A boost adds at least this much to the start speed; smaller changes are not a boost.
constexpr float kBoostMargin = 2.0f;

// Hue to RGB at full saturation; only the fraction of `phase` counts. Phase 0 gives channel values
// 2, 0, 0 before the clamp, hence pure red; phase 1/3 gives pure green.
glm::vec3 Rainbow(float phase) {
  const float h = phase - std::floor(phase);
  auto channel = [h](float offset) {
    const float x = std::fabs(std::fmod(h * 6.0f + offset, 6.0f) - 3.0f) - 1.0f;
    return std::clamp(x, 0.0f, 1.0f);
  };
  return {channel(0.0f), channel(4.0f), channel(2.0f)};
}

// Depth first through the descendants; a renderer on `t` itself is not collected.
void CollectRenderers(engine::Transform& t, std::vector<engine::MeshRenderer*>& out) {
  for (engine::Transform* child : t.children()) {
    if (auto* r = child->gameObject().GetComponent<engine::MeshRenderer>()) out.push_back(r);
    CollectRenderers(*child, out);
  }
}
}  // namespace

void PlayerFeedback::Fields(engine::FieldList<PlayerFeedback>& f) {
  f.Add("boostFieldOfView", &PlayerFeedback::boostFieldOfView)
      .Add("normalFieldOfView", &PlayerFeedback::normalFieldOfView)
      .Add("fieldOfViewSpeed", &PlayerFeedback::fieldOfViewSpeed)
      .Add("shakeAmplitude", &PlayerFeedback::shakeAmplitude)
      .Add("shakeTime", &PlayerFeedback::shakeTime)
      .Add("flashTime", &PlayerFeedback::flashTime)
      .Add("trailTime", &PlayerFeedback::trailTime);
}

void PlayerFeedback::Start() {
  follower_ = GetComponent<engine::SplineFollower>();
  movement_ = GetComponent<PlayerMovementControl>();
  swarm_ = GetComponent<PlayerFollowerManager>();
  shield_ = GetComponent<PlayerShield>();
  // The baseline for boosts: with a start speed of 10, only a follow speed above 12 counts.
  // Without a movement module the baseline is 0.
  startSpeed_ = movement_ ? movement_->CurrentForwardSpeed : 0.0f;
  tinted_.clear();
  if (engine::Transform* model = transform().GetChild(0)) {
    std::vector<engine::MeshRenderer*> renderers;
    CollectRenderers(*model, renderers);
    for (engine::MeshRenderer* r : renderers)
      // The shadow disc stays a shadow.
      if (r->gameObject().name() != "Shadow") tinted_.push_back({r, r->material().color()});
  }
  // Only direct children are searched, unlike the renderers above.
  trails_.clear();
  for (engine::Transform* child : transform().children())
    if (auto* trail = child->gameObject().GetComponent<engine::TrailRenderer>()) trails_.emplace_back(trail);
}

void PlayerFeedback::LateUpdate() {
  const float dt = engine::Time::deltaTime;
  clock_ += dt;
  flashAge_ += dt;
  // The knock-back fires on the frame the direction flips, not on each frame spent running
  // backwards, so one reversal is counted once. Running backwards also ends a boost.
  if (engine::SplineFollower* f = follower_.get()) {
    const bool backwards = f->direction == engine::SplineDirection::Backward;
    if (backwards && !backwards_) OnKnockBack();
    backwards_ = backwards;
    SetBoosted(!backwards && f->followSpeed > startSpeed_ + kBoostMargin);
  }
  Tint(clock_);
  FeedOverlay();
}

void PlayerFeedback::OnKnockBack() {
  LevelScore::CountKnockBack();
  flashAge_ = 0.0f;
  if (Base::B_CF_Main_CameraFunctions* cameras = Base::B_CF_Main_CameraFunctions::instance.get())
    cameras->VirtualCameraShake(Base::ActiveVirtualCameras::VirCam1, shakeAmplitude, shakeTime);
}

void PlayerFeedback::SetBoosted(bool on) {
  if (on == boosted_) return;
  boosted_ = on;
  if (Base::B_CF_Main_CameraFunctions* cameras = Base::B_CF_Main_CameraFunctions::instance.get())
    cameras->ChangeCameraFOW(Base::ActiveVirtualCameras::VirCam1, on ? boostFieldOfView : normalFieldOfView,
                             fieldOfViewSpeed);
  for (auto& ref : trails_)
    if (engine::TrailRenderer* trail = ref.get()) {
      // The lifetime is set only when switching on; switching off just stops emission.
      trail->emitting = on;
      if (on) trail->time = trailTime;
    }
}

void PlayerFeedback::Tint(float now) {
  const PlayerShield* shield = shield_.get();
  const bool shimmer = shield && shield->Active();
  // A flash takes precedence over the shimmer. Past this test, not flashing means the shield is
  // active, so `shield` is non-null below.
  if (!shimmer && !flashing()) {
    if (tintApplied_)
      for (Tinted& t : tinted_)
        if (engine::MeshRenderer* r = t.renderer.get()) r->material().SetColor(t.original);
    tintApplied_ = false;
    return;
  }
  tintApplied_ = true;
  glm::vec3 towards(1.0f, 0.3f, 0.3f);
  float weight = 0.0f;
  if (flashing()) {
    // Three pulses per flash, each peaking at 0.75: with flashTime 0.45 the first peak comes at
    // 0.075 s.
    weight = 0.75f * std::fabs(std::sin(flashAge_ / flashTime * 3.0f * 3.14159265f));
  } else {
    towards = Rainbow(now * 1.5f);
    // Quicker in its last second, so the end does not come as a surprise.
    const float rate = shield->remaining() < 1.0f ? 10.0f : 4.0f;
    // Swings between 0.15 and 0.55, so the original colour always shows through.
    weight = 0.35f + 0.2f * std::sin(now * rate);
  }
  // Mixed from the saved colour, not the current one, so tints do not build up over frames; alpha
  // is kept.
  for (Tinted& t : tinted_)
    if (engine::MeshRenderer* r = t.renderer.get())
      r->material().SetColor(glm::vec4(glm::mix(glm::vec3(t.original), towards, weight), t.original.a));
}

void PlayerFeedback::FeedOverlay() {
  UI_PlayerOverlay* overlay = GUIManager::PlayerOverlay.get();
  if (!overlay) return;
  if (PlayerFollowerManager* swarm = swarm_.get()) overlay->SetSwarm(static_cast<int>(swarm->Followers.size()));
  if (const Base::B_LC_LevelManager* levels = Base::B_LC_LevelManager::instance.get())
    overlay->SetLevel(levels->LevelNumber());
  if (engine::SplineFollower* f = follower_.get()) {
    // Once the ending is reached the bar stays full, whatever the follower's percent reads.
    const bool past = movement_ && movement_->EndingReached;
    overlay->SetProgress(past ? 1.0f : static_cast<float>(f->percent()));
  }
}

BEELINE_COMPONENT(PlayerFeedback, "PlayerFeedback");
