/*
 * A contact passes through OnTriggerEnter to DecideAction, which filters it by type and touch
 * point, lets the touched object react, and then calls one effect method. Each effect method plays
 * its sound and haptic itself and leaves changes of speed or swarm to the movement and follower
 * modules found in Setup. Either module may be absent: the part that needs it is then skipped.
 */
#include "game/player/player_trigger_control.h"

#include <string>

#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/render/text_mesh.h"
#include "game/audio/haptic_feedback.h"
#include "game/audio/sound_manager.h"
#include "game/fx/floating_text.h"
#include "game/player/player_follower_manager.h"
#include "game/player/player_movement_control.h"
#include "game/scoring/level_score.h"
#include "game/track/interactable_base.h"

void PlayerTriggerControl::Setup(PlayerMain& playerMain) {
  ModularBase::Setup(playerMain);
  _movementControl = gameObject().GetComponent<PlayerMovementControl>();
  _followerManager = gameObject().GetComponent<PlayerFollowerManager>();
}

void PlayerTriggerControl::Go() { CanAct = true; }

void PlayerTriggerControl::OnTriggerEnter(engine::Collider& other) {
  // While CanAct is false a contact is dropped, not kept for later.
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
  // Where the bee's body is, for an object that acts only where it is touched.
  glm::vec3 centre = transform().position();
  // The collider's centre is local to its transform, so it is taken to world space; without a
  // collider the object's own position stands in.
  if (auto* body = GetComponent<engine::Collider>()) centre = body->transform().TransformPoint(body->center());
  if (!itbase.TouchCounts(centre)) return;
  // The object reacts first (its vanish tween, its return timer, its collider off), so it
  // acts at most once until it is armed again.
  InteractableBase* acted = itbase.OnInteraction();
  // Null means the object gave no effect. Otherwise the value and position come from the returned
  // object, while the type is the one read before it reacted.
  if (!acted) return;
  switch (type) {
    case InteractableType::SpeedBoost: SpeedBoost(acted->Value, acted->transform().position()); break;
    case InteractableType::ExtraPoint: ExtraPoint(acted->Value, acted->transform().position()); break;
    case InteractableType::GodMode: GodMode(acted->Value, acted->transform().position()); break;
    case InteractableType::SlowDown: Slowdown(acted->Value, acted->transform().position()); break;
    case InteractableType::KockBack: KnockBack(acted->Value, acted->transform().position()); break;
    case InteractableType::Follower: Follower(acted->transform()); break;
  }
}

void PlayerTriggerControl::SpeedBoost(float value, const glm::vec3& where) {
  SoundManager::PlayAt(Sfx::Boost, where);
  HapticFeedback::Play(HapticFeedback::Touch::Pickup);
  // With the default 5 seconds and a one-second ramp, the speed rises during the first second and
  // starts falling back at 5. A boost started while the movement's CanMove is false ends at once
  // without effect.
  if (_movementControl) _movementControl->SpeedOffset(value, BoostSeconds);
}

void PlayerTriggerControl::ExtraPoint(float, const glm::vec3& where) {
  SoundManager::PlayAt(Sfx::ExtraPoint, where);
  HapticFeedback::Play(HapticFeedback::Touch::Pickup);
}

void PlayerTriggerControl::GodMode(float, const glm::vec3& where) {
  SoundManager::PlayAt(Sfx::GodMode, where);
  HapticFeedback::Play(HapticFeedback::Touch::Pickup);
}

void PlayerTriggerControl::Slowdown(float value, const glm::vec3& where) {
  SoundManager::PlayAt(Sfx::SlowDown, where);
  HapticFeedback::Play(HapticFeedback::Touch::SlowDown);
  // The same ramp with the sign turned: a value of 2 takes 2 off the follow speed, then gives 2
  // back.
  if (_movementControl) _movementControl->SpeedOffset(-value, BoostSeconds);
}

void PlayerTriggerControl::KnockBack(float value, const glm::vec3& where) {
  SoundManager::PlayAt(Sfx::KnockBack, where);
  HapticFeedback::Play(HapticFeedback::Touch::KnockBack);
  // The run is broken: the combo ends with the swarm.
  LevelScore::EndCombo();
  // Done before LoseAllFollowers, since the text needs the followers' positions and number.
  if (_followerManager && !_followerManager->Followers.empty()) {
    SoundManager::PlayAt(Sfx::Scatter, transform().position());
    ShowSwarmLost();
  }
  // The value is the stun in seconds, counted after the backward slide: with a 0.2 second slide,
  // 1.5 sends the bee forward again after 1.7.
  if (PlayerMovementControl* movement = _movementControl.get())
    (void)movement->StartRoutine(movement->KnockBackRoutine(value));
  if (_followerManager) (void)_followerManager->LoseAllFollowers();
}

// Needs a follower manager, which KnockBack has checked.
void PlayerTriggerControl::ShowSwarmLost() {
  // "-N" in red where the swarm was, held a little longer than a pickup's "+1": a swarm
  // thrown away in one frame is read, not only counted.
  glm::vec3 centre(0.0f);
  int counted = 0;
  for (const auto& follower : _followerManager->Followers)
    if (engine::Transform* t = follower._transform.get()) {
      centre += t->position();
      ++counted;
    }
  // Followers whose transform is gone are left out of the average but still count in the text: of
  // five with one gone, four set the place and "-5" is shown. With none left, the player's
  // position avoids a division by zero.
  centre = counted > 0 ? centre / static_cast<float>(counted) : transform().position();
  const std::string text = "-" + std::to_string(_followerManager->Followers.size());
  if (FloatingText* shown = FloatingText::Spawn(world(), centre + glm::vec3(0.0f, 1.0f, 0.0f), text)) {
    shown->lifetime = kSwarmLostSeconds;
    if (auto* mesh = shown->GetComponent<engine::TextMesh>()) {
      mesh->color = kSwarmLostColour;
      mesh->size = 1.0f;
    }
  }
}

void PlayerTriggerControl::Follower(engine::Transform& transform) {
  if (!_followerManager) return;
  // Taken before the manager receives the transform, so the sound stays at the pickup spot even if
  // joining moves it.
  const glm::vec3 where = transform.position();
  (void)_followerManager->AddNewFollower(transform);
  SoundManager::FollowerJoined(static_cast<int>(_followerManager->Followers.size()), where);
  HapticFeedback::Play(HapticFeedback::Touch::Pickup);
}

BEELINE_COMPONENT(PlayerTriggerControl, "PlayerTriggerControl");
