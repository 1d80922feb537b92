#include "game/track/player_shield.h"

#include <algorithm>

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

PlayerShield* PlayerShield::Of(const engine::World& world) {
  for (PlayerShield* shield : world.FindObjectsOfType<PlayerShield>())
    if (shield->enabled() && shield->gameObject().activeInHierarchy()) return shield;
  return nullptr;
}

void PlayerShield::Raise(float seconds) { remaining_ = std::max(remaining_, seconds); }

void PlayerShield::Update() {
  if (remaining_ > 0.0f) remaining_ = std::max(0.0f, remaining_ - engine::Time::deltaTime);
}

void PlayerShield::Fields(engine::FieldList<PlayerShield>&) {}

BEELINE_COMPONENT(PlayerShield, "PlayerShield");
