#pragma once
#include <glm/glm.hpp>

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

  void SpeedBoost(float value, const glm::vec3& where);
  void ExtraPoint(float value, const glm::vec3& where);
  void GodMode(float value, const glm::vec3& where);
  void Slowdown(float value, const glm::vec3& where);
  void KnockBack(float value, const glm::vec3& where);
  void Follower(engine::Transform& transform);

  static void Fields(engine::FieldList<PlayerTriggerControl>& f) { f.Add("BoostSeconds", &PlayerTriggerControl::BoostSeconds); }

  // The "-N" shown where a knocked-back swarm was: its time on screen and its colour.
  static constexpr float kSwarmLostSeconds = 1.0f;
  static constexpr glm::vec4 kSwarmLostColour{0.88f, 0.27f, 0.17f, 1.0f};

 private:
  void ShowSwarmLost();
};
