/*
 * Counts a coin at setup, then on its first touch awards its points, shows them and starts a pop
 * that ends by deactivating the object.
 */
#include "game/track/i_extra_point.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/tween/tweens.h"
#include "game/fx/floating_text.h"
#include "game/scoring/level_score.h"

void IExtraPoint::Start() { Setup(); }

void IExtraPoint::Setup() {
  InteractableBase::Setup();
  Itype = InteractableType::ExtraPoint;
  LevelScore::CountPickup();
}

// The base step runs on every call and disables the collider; nothing here arms it again.
InteractableBase* IExtraPoint::OnInteraction() {
  if (!taken_) {
    taken_ = true;
    const int points = LevelScore::Award(static_cast<std::int32_t>(std::lround(Value)), LevelScore::Source::Coin);
    engine::Transform* model = transform().GetChild(0);
    FloatingText::PickupPop(world(), model ? model->position() : transform().position(), points);
    (void)Pop();
  }
  return InteractableBase::OnInteraction();
}

engine::Task<> IExtraPoint::Pop() {
  // The coin may be destroyed during either tween, so self is checked after each wait before it is
  // used.
  engine::Ref<IExtraPoint> self(this);
  engine::Tween swell = engine::Tweens::Scale(transform(), originalScale * 1.35f, 0.08f);
  co_await swell;
  if (!self) co_return;
  engine::Tween shrink = engine::Tweens::Scale(self->transform(), 0.0f, 0.15f).SetEase(engine::Ease::InBack);
  co_await shrink;
  if (self) self->gameObject().SetActive(false);
}

BEELINE_COMPONENT(IExtraPoint, "IExtraPoint");
