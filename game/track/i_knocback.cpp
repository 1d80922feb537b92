#include "game/track/i_knocback.h"

#include "engine/tween/tweens.h"

void IKnocback::Start() { Setup(); }

void IKnocback::Setup() {
  InteractableBase::Setup();
  Itype = InteractableType::KockBack;
}

InteractableBase* IKnocback::OnInteraction() {
  engine::Tweens::Scale(transform(), 0.0f, 0.2f).SetEase(engine::Ease::InBounce);
  (void)ReActivate();
  return InteractableBase::OnInteraction();
}

BEELINE_COMPONENT(IKnocback, "IKnocback");
