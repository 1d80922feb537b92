#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/routine.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/spline/spline_follower.h"
#include "engine/tween/tween.h"
#include "game/player/modular_base.h"
#include "game/player/spline_tier.h"

class PlayerFollowerManager;
class WindLane;

// Moves the player: the spline follower carries it along the track at the follow speed
// this module sets and tweens (start, boosts, slow-downs, knock-backs); dragging offsets
// it sideways and banks it against the offset; the end of the track leads onto a bonus
// stretch whose length grows with the swarm, and the end of that ends the level.
class PlayerMovementControl : public ModularBase {
 public:
  engine::Ref<PlayerFollowerManager> _followerManager;
  engine::Ref<engine::SplineFollower> _splineFollower;
  // Largest absolute sideways (x) and vertical (y) offset from the spline.
  glm::vec2 MovementClamp{0.0f, 0.0f};
  float CurrentForwardSpeed = 3.0f;
  float CurrentSidewaySpeed = 110.0f;
  float CurrentSidewaySmoothness = 5.0f;
  // The drag target, kept between touches.
  glm::vec2 MovementDelta{0.0f, 0.0f};
  float _startForwardSpeed = 0.0f;
  float _startSidewaySpeed = 0.0f;
  // Only z is used: the largest roll in degrees.
  glm::vec3 RotationClamp{0.0f};
  float CurrentRotationSmoothness = 5.0f;
  // x and y are used as authored (pitch and yaw while held); z follows the offset.
  glm::vec3 RotationDelta{0.0f};
  std::vector<engine::Tween> BoostTweens;
  std::vector<engine::RoutineHandle> BoostRoutines;
  static constexpr std::size_t kBoostRoom = 16;
  static constexpr std::size_t kWindRoom = 32;  // wind lanes a level may hold
  bool CanMove = false;
  engine::Ref<SplineTier> Tier;
  bool EndingReached = false;

  // Tuning, authored with the player (these defaults are the game's own values).
  // A change of follow speed eases in over this long, and out again after a boost.
  float SpeedTweenSeconds = 1.0f;
  // Knock-back: the bee flies back at this many times its speed for KnockBackTweenSeconds,
  // stops after KnockBackSlideSeconds and, stunned, steers at this share of its sideways speed.
  float KnockBackSpeedFactor = 2.0f;
  float KnockBackTweenSeconds = 0.1f;
  double KnockBackSlideSeconds = 0.2;
  float StunnedSidewayShare = 0.2f;
  // The bonus stretch: its share of the bonus spline grows from BonusClipBase by
  // BonusClipSpan over a swarm of BonusFullSwarm followers, up to BonusClipMax; the bee
  // is boosted onto it by BonusBoost for BonusBoostSeconds.
  float BonusClipBase = 0.1f;
  float BonusClipSpan = 0.7f;
  float BonusFullSwarm = 10.0f;
  float BonusClipMax = 0.8f;
  float BonusBoost = 22.0f;
  float BonusBoostSeconds = 8.0f;
  // Seconds from the end of the bonus stretch to the game-over menu.
  float EndgameDelay = 3.0f;

  void Setup(PlayerMain& playerMain) override;
  void Go() override;
  void UnUpdate() override;

  void SpeedOffset(float amount, float duration);
  void KnockBack(float amount);
  // The knock-back routine itself, for callers that start it on this component.
  engine::Routine KnockBackRoutine(float amount);
  // The spline follower's end-reached callback.
  void OnEndReached(double obj);
  void ResetOffset();
  // The wind lanes of the level, found as the bee sets off; while it flies through one the
  // wind pushes it sideways (the drag target and, when no finger holds it, the bee itself).
  void Blow(float dt);

  static void Fields(engine::FieldList<PlayerMovementControl>& f);

 private:
  void MoveWithMouse();
  glm::vec2 GetMouseOffset();
  glm::vec3 GetRotationOffset();
  void KillAllMovement();
  engine::Routine SpeedOffsetRoutine(float amount, float duration);
  engine::Tween TweenFollowSpeed(float to, float duration);
  // Changes the follow speed by `amount` over `duration`, whatever else changes it meanwhile.
  engine::Tween TweenFollowSpeedBy(float amount, float duration);
  void RemoveBoostTween(const engine::Tween& tween);
  void EndLevel();

  std::size_t endReachedSubscription_ = 0;
  std::vector<engine::Ref<WindLane>> winds_;
};
