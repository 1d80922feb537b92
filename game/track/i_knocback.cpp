#include "game/track/i_knocback.h"

#include "engine/core/world.h"
#include "engine/tween/tweens.h"
#include "game/track/player_shield.h"

void IKnocback::Start() { Setup(); }

void IKnocback::Setup() {
  InteractableBase::Setup();
  Itype = InteractableType::KockBack;
}

InteractableBase* IKnocback::OnInteraction() {
  engine::Tweens::Scale(transform(), 0.0f, 0.2f).SetEase(engine::Ease::InBounce);
  (void)ReActivate();
  InteractableBase* acted = InteractableBase::OnInteraction();
  // A shielded bee flies straight through: the obstacle still gives way, but nothing
  // is handed back to act on the player.
  if (const PlayerShield* shield = PlayerShield::Of(world()); shield && shield->Active()) return nullptr;
  return acted;
}

BEELINE_COMPONENT(IKnocback, "IKnocback");
