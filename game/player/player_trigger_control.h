#pragma once
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "game/player/modular_base.h"

class InteractableBase;
class PlayerMovementControl;
class PlayerFollowerManager;

// Turns contacts with track objects into effects on the player: the object reacts
// itself (and disables its collider), then its type and value choose the effect.
class PlayerTriggerControl : public ModularBase {
 public:
  engine::Ref<PlayerMovementControl> _movementControl;
  engine::Ref<PlayerFollowerManager> _followerManager;
  // Seconds a boost or a slow-down lasts (authored with the player).
  float BoostSeconds = 5.0f;

  void Setup(PlayerMain& playerMain) override;
  void Go() override;
  void OnTriggerEnter(engine::Collider& other) override;

  void DecideAction(InteractableBase& itbase);

  void SpeedBoost(float value);
  void ExtraPoint(float value);
  void GodMode(float value);
  void Slowdown(float value);
  void KnockBack(float value);
  void Follower(engine::Transform& transform);

  static void Fields(engine::FieldList<PlayerTriggerControl>& f) { f.Add("BoostSeconds", &PlayerTriggerControl::BoostSeconds); }
};
