#include "game/player/player_trigger_control.h"

#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "game/audio/haptic_feedback.h"
#include "game/audio/sound_manager.h"
#include "game/player/player_follower_manager.h"
#include "game/player/player_movement_control.h"
#include "game/track/interactable_base.h"

void PlayerTriggerControl::Setup(PlayerMain& playerMain) {
  ModularBase::Setup(playerMain);
  _movementControl = gameObject().GetComponent<PlayerMovementControl>();
  _followerManager = gameObject().GetComponent<PlayerFollowerManager>();
}

void PlayerTriggerControl::Go() { CanAct = true; }

void PlayerTriggerControl::OnTriggerEnter(engine::Collider& other) {
  if (!CanAct) return;
  if (InteractableBase* itbase = other.gameObject().GetComponent<InteractableBase>()) DecideAction(*itbase);
}

void PlayerTriggerControl::DecideAction(InteractableBase& itbase) {
  const InteractableType type = itbase.Itype;
  switch (type) {
    case InteractableType::SpeedBoost:
    case InteractableType::ExtraPoint:
    case InteractableType::GodMode:
    case InteractableType::SlowDown:
    case InteractableType::KockBack:
    case InteractableType::Follower: break;
    default: return;  // an unknown type does nothing, not even react
  }
  // The object reacts first (its vanish tween, its return timer, its collider off), so it
  // acts at most once until it is armed again.
  InteractableBase* acted = itbase.OnInteraction();
  if (!acted) return;
  switch (type) {
    case InteractableType::SpeedBoost: SpeedBoost(acted->Value); break;
    case InteractableType::ExtraPoint: ExtraPoint(acted->Value); break;
    case InteractableType::GodMode: GodMode(acted->Value); break;
    case InteractableType::SlowDown: Slowdown(acted->Value); break;
    case InteractableType::KockBack: KnockBack(acted->Value); break;
    case InteractableType::Follower: Follower(acted->transform()); break;
  }
}

void PlayerTriggerControl::SpeedBoost(float value) {
  SoundManager::Play(Sfx::Boost);
  HapticFeedback::Play(HapticFeedback::Touch::Pickup);
  if (_movementControl) _movementControl->SpeedOffset(value, BoostSeconds);
}

void PlayerTriggerControl::ExtraPoint(float) {
  SoundManager::Play(Sfx::ExtraPoint);
  HapticFeedback::Play(HapticFeedback::Touch::Pickup);
}

void PlayerTriggerControl::GodMode(float) {
  SoundManager::Play(Sfx::GodMode);
  HapticFeedback::Play(HapticFeedback::Touch::Pickup);
}

void PlayerTriggerControl::Slowdown(float value) {
  SoundManager::Play(Sfx::SlowDown);
  if (_movementControl) _movementControl->SpeedOffset(-value, BoostSeconds);
}

void PlayerTriggerControl::KnockBack(float value) {
  SoundManager::Play(Sfx::KnockBack);
  HapticFeedback::Play(HapticFeedback::Touch::KnockBack);
  if (_followerManager && !_followerManager->Followers.empty()) SoundManager::Play(Sfx::Scatter);
  if (PlayerMovementControl* movement = _movementControl.get())
    (void)movement->StartRoutine(movement->KnockBackRoutine(value));
  if (_followerManager) (void)_followerManager->LoseAllFollowers();
}

void PlayerTriggerControl::Follower(engine::Transform& transform) {
  if (!_followerManager) return;
  (void)_followerManager->AddNewFollower(transform);
  SoundManager::FollowerJoined(static_cast<int>(_followerManager->Followers.size()));
  HapticFeedback::Play(HapticFeedback::Touch::Pickup);
}

BEELINE_COMPONENT(PlayerTriggerControl, "PlayerTriggerControl");
