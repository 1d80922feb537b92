/*
 * Shrinks a touched boost to nothing while the inherited return task, already started, waits to
 * regrow and re-arm it.
 */
#include "game/track/i_speed_boost.h"

#include "engine/tween/tweens.h"

void ISpeedBoost::Start() {
  Setup();
  Itype = InteractableType::SpeedBoost;
}

InteractableBase* ISpeedBoost::OnInteraction() {
  engine::Tweens::Scale(transform(), glm::vec3(0.0f), 0.3f).SetEase(engine::Ease::InBounce);
  (void)ReActivate();
  return InteractableBase::OnInteraction();
}

BEELINE_COMPONENT(ISpeedBoost, "ISpeedBoost");
