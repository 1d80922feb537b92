#include "game/track/i_god_mode.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/tween/tweens.h"
#include "game/fx/floating_text.h"
#include "game/track/player_shield.h"

void IGodMode::Start() { Setup(); }

void IGodMode::Setup() {
  InteractableBase::Setup();
  Itype = InteractableType::GodMode;
}

InteractableBase* IGodMode::OnInteraction() {
  if (PlayerShield* shield = PlayerShield::Of(world())) shield->Raise(Duration);
  engine::Transform* model = transform().GetChild(0);
  FloatingText::PickupPop(world(), model ? model->position() : transform().position(), 0);
  // A tween completes only while its target lives, and the target is this object's own
  // transform: a plain pointer keeps the callback in its own room (a handle took a heap block).
  engine::SceneObject* self = &gameObject();
  engine::Tweens::Scale(transform(), 0.0f, 0.25f).SetEase(engine::Ease::InBack).OnComplete([self] {
    self->SetActive(false);
  });
  return InteractableBase::OnInteraction();
}

BEELINE_COMPONENT(IGodMode, "IGodMode");
