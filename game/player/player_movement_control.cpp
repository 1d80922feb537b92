#include "game/player/player_movement_control.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/log.h"
#include "engine/tween/tweens.h"
#include "game/audio/sound_manager.h"
#include "game/core/level_signals.h"
#include "game/fx/visual_effects_controller.h"
#include "game/player/player_follower_manager.h"
#include "game/player/player_main.h"
#include "game/scoring/bonus_steps.h"
#include "game/scoring/level_score.h"
#include "game/track/wind_lane.h"

namespace {
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Authored limits are magnitudes; a negative one bounds the same range.
float ClampMagnitude(float v, float limit) {
  // Without the absolute value, a limit of -3 would hand std::clamp a low bound above its high
  // one, which is undefined behaviour.
  const float m = std::fabs(limit);
  return std::clamp(v, -m, m);
}
}  // namespace

void PlayerMovementControl::Fields(engine::FieldList<PlayerMovementControl>& f) {
  f.Add("MovementClamp", &PlayerMovementControl::MovementClamp)
      .Add("CurrentForwardSpeed", &PlayerMovementControl::CurrentForwardSpeed)
      .Add("CurrentSidewaySpeed", &PlayerMovementControl::CurrentSidewaySpeed)
      .Add("CurrentSidewaySmoothness", &PlayerMovementControl::CurrentSidewaySmoothness)
      .Add("MovementDelta", &PlayerMovementControl::MovementDelta)
      .Add("RotationClamp", &PlayerMovementControl::RotationClamp)
      .Add("CurrentRotationSmoothness", &PlayerMovementControl::CurrentRotationSmoothness)
      .Add("RotationDelta", &PlayerMovementControl::RotationDelta)
      .Add("Tier", &PlayerMovementControl::Tier)
      .Add("SpeedTweenSeconds", &PlayerMovementControl::SpeedTweenSeconds)
      .Add("KnockBackSpeedFactor", &PlayerMovementControl::KnockBackSpeedFactor)
      .Add("KnockBackTweenSeconds", &PlayerMovementControl::KnockBackTweenSeconds)
      .Add("KnockBackSlideSeconds", &PlayerMovementControl::KnockBackSlideSeconds)
      .Add("StunnedSidewayShare", &PlayerMovementControl::StunnedSidewayShare)
      .Add("BonusClipBase", &PlayerMovementControl::BonusClipBase)
      .Add("BonusClipSpan", &PlayerMovementControl::BonusClipSpan)
      .Add("BonusFullSwarm", &PlayerMovementControl::BonusFullSwarm)
      .Add("BonusClipMax", &PlayerMovementControl::BonusClipMax)
      .Add("BonusBoost", &PlayerMovementControl::BonusBoost)
      .Add("BonusBoostSeconds", &PlayerMovementControl::BonusBoostSeconds)
      .Add("EndgameDelay", &PlayerMovementControl::EndgameDelay);
}

void PlayerMovementControl::Setup(PlayerMain& playerMain) {
  ModularBase::Setup(playerMain);
  _splineFollower = gameObject().GetComponent<engine::SplineFollower>();
  if (engine::SplineFollower* follower = _splineFollower.get()) {
    engine::Ref<PlayerMovementControl> self = this;
    endReachedSubscription_ = follower->onEndReached.Add([self](double percent) {
      if (PlayerMovementControl* m = self.get()) m->OnEndReached(percent);
    });
  } else {
    engine::Log::Error("PlayerMovementControl on " + gameObject().Path() + ": no SplineFollower, the player cannot move");
  }
  BoostTweens.clear();
  BoostRoutines.clear();
  // Room for the boosts a level has running at once, so that a boost in a frame does not grow them.
  BoostTweens.reserve(kBoostRoom);
  BoostRoutines.reserve(kBoostRoom);
  winds_.reserve(kWindRoom);
  _startForwardSpeed = CurrentForwardSpeed;
  _startSidewaySpeed = CurrentSidewaySpeed;
  _followerManager = gameObject().GetComponent<PlayerFollowerManager>();
}

void PlayerMovementControl::Go() {
  CanAct = true;
  if (engine::SplineFollower* follower = _splineFollower.get()) follower->followSpeed = CurrentForwardSpeed;
  CanMove = true;
  // Read once as the bee sets off, into room kept from the start, so the level's frames
  // allocate nothing for them.
  winds_.clear();
  for (const auto& o : world().objects())
    if (o->activeInHierarchy() && !o->isDestroyRequested())
      if (WindLane* lane = o->GetComponent<WindLane>(); lane && winds_.size() < kWindRoom) winds_.emplace_back(lane);
}

void PlayerMovementControl::UnUpdate() {
  Blow(engine::Time::deltaTime);
  MoveWithMouse();
  if (engine::SplineFollower* f = _splineFollower.get()) SoundManager::WingSpeed(f->followSpeed, _startForwardSpeed);
}

// Eases the offset towards the drag target while the button is held and leaves it in place on
// release, whereas the rotation then eases back to zero. At 60 fps a smoothness of 5 closes 5/60,
// about 8%, of the gap per frame; Clamp01 keeps a long frame from overshooting.
void PlayerMovementControl::MoveWithMouse() {
  engine::SplineFollower* follower = _splineFollower.get();
  if (!follower) return;
  const float dt = engine::Time::deltaTime;
  engine::FollowerMotion& m = follower->motion;
  const glm::vec3 ro = m.rotationOffset;
  glm::vec3 rotationTarget(0.0f);
  if (engine::Input::GetMouseButton(0)) {
    const glm::vec2 target = GetMouseOffset();
    const float t = Clamp01(dt * CurrentSidewaySmoothness);
    m.offset += (target - m.offset) * t;
    // Read after the offset has moved, so the roll fits this frame's position.
    rotationTarget = GetRotationOffset();
  }
  const float u = Clamp01(dt * CurrentRotationSmoothness);
  m.rotationOffset = ro + (rotationTarget - ro) * u;
}

// The axes are already this frame's share of the drag (a held steering key's share grows
// with the frame time), so they are scaled by a fixed sixtieth of a second: the same drag
// moves the bee as far at any frame rate, as far as it always did at 60 fps.
glm::vec2 PlayerMovementControl::GetMouseOffset() {
  constexpr float kDragScale = 1.0f / 60.0f;
  const float ax = engine::Input::GetAxis("Mouse X");
  const float ay = engine::Input::GetAxis("Mouse Y");
  // The running sum itself is clamped, so dragging past the limit is not stored up and a reversed
  // drag takes effect at once.
  MovementDelta.x = ClampMagnitude(MovementDelta.x + ax * kDragScale * CurrentSidewaySpeed, MovementClamp.x);
  MovementDelta.y = ClampMagnitude(MovementDelta.y + ay * kDragScale * CurrentSidewaySpeed, MovementClamp.y);
  return MovementDelta;
}

glm::vec3 PlayerMovementControl::GetRotationOffset() {
  const float x = _splineFollower ? _splineFollower->motion.offset.x : 0.0f;
  // With c = 30, an offset of 2.5 gives 0.25 * 60 - 30 = -15 degrees, 0 gives 0, and -5 gives 30.
  const float c = RotationClamp.z;
  // Rolls against the sideways displacement, fully at 5 units either way.
  RotationDelta.z = ClampMagnitude(((x - 5.0f) / -10.0f) * (2.0f * c) - c, c);
  return RotationDelta;
}

void PlayerMovementControl::Blow(float dt) {
  engine::SplineFollower* follower = _splineFollower.get();
  if (!follower || winds_.empty() || !CanAct || EndingReached || !(dt > 0.0f)) return;
  float push = 0.0f;
  for (engine::Ref<WindLane>& lane : winds_)
    if (WindLane* w = lane.get()) push += w->Blow(*follower);
  if (push == 0.0f || !std::isfinite(push)) return;
  // The wind moves where the finger steers to, so a held finger must steer against it,
  // and a bee left alone drifts with it; neither ever beyond the steering range.
  const float dx = push * std::min(dt, 0.1f);
  MovementDelta.x = ClampMagnitude(MovementDelta.x + dx, MovementClamp.x);
  if (!engine::Input::GetMouseButton(0))
    follower->motion.offset.x = ClampMagnitude(follower->motion.offset.x + dx, MovementClamp.x);
}

// Clears the drag target along with the offset; otherwise the next touch would ease the player
// back to the old target.
void PlayerMovementControl::ResetOffset() {
  MovementDelta = glm::vec2(0.0f);
  if (engine::SplineFollower* follower = _splineFollower.get()) follower->motion.offset = glm::vec2(0.0f);
}

engine::Tween PlayerMovementControl::TweenFollowSpeed(float to, float duration) {
  engine::SplineFollower* follower = _splineFollower.get();
  if (!follower) return {};
  engine::Ref<engine::SplineFollower> ref = follower;
  return engine::Tweens::To<float>([ref] { return ref ? ref->followSpeed : 0.0f; },
                                   [ref](float v) {
                                     if (engine::SplineFollower* f = ref.get()) f->followSpeed = v;
                                   },
                                   to, duration)
      .SetLink(*follower);
}

engine::Tween PlayerMovementControl::TweenFollowSpeedBy(float amount, float duration) {
  engine::SplineFollower* follower = _splineFollower.get();
  if (!follower) return {};
  engine::Ref<engine::SplineFollower> ref = follower;
  // The tween runs from 0 to `amount`; each step adds what it moved since the last one.
  return engine::Tweens::To<float>([] { return 0.0f; },
                                   [ref, applied = 0.0f](float v) mutable {
                                     if (engine::SplineFollower* f = ref.get()) f->followSpeed += v - applied;
                                     applied = v;
                                   },
                                   amount, duration)
      .SetLink(*follower);
}

void PlayerMovementControl::RemoveBoostTween(const engine::Tween& tween) {
  auto it = std::find(BoostTweens.begin(), BoostTweens.end(), tween);
  if (it != BoostTweens.end()) BoostTweens.erase(it);
}

void PlayerMovementControl::SpeedOffset(float amount, float duration) {
  // A boost that ended has nothing left to stop.
  std::erase_if(BoostRoutines, [](const engine::RoutineHandle& h) { return !h.IsRunning(); });
  BoostRoutines.push_back(StartRoutine(SpeedOffsetRoutine(amount, duration)));
}

engine::Routine PlayerMovementControl::SpeedOffsetRoutine(float amount, float duration) {
  if (!CanMove || !_splineFollower) co_return;
  const engine::Tween first = TweenFollowSpeedBy(amount, SpeedTweenSeconds);
  BoostTweens.push_back(first);
  co_await engine::WaitSeconds(duration);
  if (!CanMove || !_splineFollower) co_return;
  RemoveBoostTween(first);
  // Each offset adds and takes back only its own share, so offsets whose ramps overlap
  // (one rising while another falls) add up and undo themselves in turn.
  const engine::Tween second = TweenFollowSpeedBy(-amount, SpeedTweenSeconds);
  BoostTweens.push_back(second);
  co_await engine::WaitSeconds(SpeedTweenSeconds);
  if (CanMove) RemoveBoostTween(second);
}

void PlayerMovementControl::KnockBack(float amount) { StartRoutine(KnockBackRoutine(amount)); }

engine::Routine PlayerMovementControl::KnockBackRoutine(float amount) {
  KillAllMovement();
  if (engine::SplineFollower* f = _splineFollower.get()) {
    f->applyDirectionRotation = false;
    const float s = f->followSpeed;
    f->direction = engine::SplineDirection::Backward;
    TweenFollowSpeed(KnockBackSpeedFactor * s, KnockBackTweenSeconds);
  }
  co_await engine::WaitSeconds(KnockBackSlideSeconds);
  if (engine::SplineFollower* f = _splineFollower.get()) f->followSpeed = 0.0f;
  CurrentSidewaySpeed = _startSidewaySpeed * StunnedSidewayShare;
  co_await engine::WaitSeconds(amount);
  if (engine::SplineFollower* f = _splineFollower.get()) {
    f->direction = engine::SplineDirection::Forward;
    f->applyDirectionRotation = true;
  }
  TweenFollowSpeed(_startForwardSpeed, SpeedTweenSeconds);
  CanMove = true;
  CurrentSidewaySpeed = _startSidewaySpeed;
}

void PlayerMovementControl::KillAllMovement() {
  for (const engine::Tween& t : BoostTweens) t.Kill();
  BoostTweens.clear();
  // Killing the tweens is not enough: a boost routine still waiting would later subtract its
  // amount from the speed the knock-back had restored.
  for (engine::RoutineHandle& h : BoostRoutines) StopRoutine(h);
  BoostRoutines.clear();
  CanMove = false;
}

void PlayerMovementControl::OnEndReached(double) {
  if (!EndingReached) {
    if (Base::VisualEffectsController* effects = Base::VisualEffectsController::instance.get()) effects->ChangeScenery();
    EndingReached = true;
    engine::SplineFollower* follower = _splineFollower.get();
    if (!follower || !Tier || !Tier->TieIn(*follower)) {
      // Without a bonus stretch the level would never end; end it here instead.
      engine::Log::Error("PlayerMovementControl on " + gameObject().Path() +
                         ": no bonus spline to continue on; the level ends at the end of the track");
      EndLevel();
      return;
    }
    const float n = _followerManager ? static_cast<float>(_followerManager->Followers.size()) : 0.0f;
    const double to = std::clamp(n / BonusFullSwarm * BonusClipSpan + BonusClipBase, BonusClipBase, BonusClipMax);
    follower->SetClipRange(0.0, to);
    SpeedOffset(BonusBoost, BonusBoostSeconds);
    return;
  }
  // Stopped on the bonus stretch: the steps passed multiply the score.
  if (engine::SplineFollower* follower = _splineFollower.get())
    LevelScore::MultiplyForBonus(bonus_steps::MultiplierAt(follower->percent()));
  EndLevel();
}

void PlayerMovementControl::EndLevel() {
  CanMove = false;
  CanAct = false;
  if (Base::LevelSignals::LevelEnded.HasSubscribers())
    Base::LevelSignals::LevelEnded.Invoke(true, EndgameDelay);
  else
    engine::Log::Error("PlayerMovementControl: no game manager to end the level");
  if (PlayerMain* parent = Parent.get())
    if (parent->OnEndReachedAction.HasSubscribers()) parent->OnEndReachedAction.Invoke();
}

BEELINE_COMPONENT(PlayerMovementControl, "PlayerMovementControl");
