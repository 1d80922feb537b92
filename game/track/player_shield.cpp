#include "game/track/player_shield.h"

#include <algorithm>

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

PlayerShield* PlayerShield::Of(const engine::World& world) {
  // The first enabled shield as FindObjectsOfType lists them, looked for in place: a
  // pickup asks in the frame it is touched, and the list would be a heap block each time.
  for (const auto& object : world.objects()) {
    if (!object->activeInHierarchy() || object->isDestroyRequested()) continue;
    for (const auto& c : object->components())
      if (auto* shield = dynamic_cast<PlayerShield*>(c.get()); shield && !c->isDestroyRequested() && shield->enabled())
        return shield;
  }
  return nullptr;
}

void PlayerShield::Raise(float seconds) { remaining_ = std::max(remaining_, seconds); }

void PlayerShield::Update() {
  if (remaining_ > 0.0f) remaining_ = std::max(0.0f, remaining_ - engine::Time::deltaTime);
}

void PlayerShield::Fields(engine::FieldList<PlayerShield>&) {}

BEELINE_COMPONENT(PlayerShield, "PlayerShield");
