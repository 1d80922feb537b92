#include "game/track/interactable_base.h"

#include "engine/core/task.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/platform/application.h"
#include "engine/tween/tweens.h"

void InteractableBase::Setup() { originalScale = transform().localScale(); }

InteractableBase* InteractableBase::OnInteraction() {
  DisableCollider();
  return this;
}

engine::Task<> InteractableBase::ReActivate() {
  // The object (or its whole level) may be gone by the time each wait ends; `this` is
  // touched only while the handle says it is alive.
  engine::Ref<InteractableBase> self(this);
  co_await engine::Delay(5000);
  if (!engine::Application::IsPlaying() || !self) co_return;
  engine::Tween regrow = engine::Tweens::Scale(self->transform(), self->originalScale, 0.3f).SetEase(engine::Ease::InBounce);
  co_await regrow;
  // Armed only once fully grown, so a pass through the growing object does nothing.
  if (engine::Application::IsPlaying() && self) self->EnableCollider();
}

void InteractableBase::DisableCollider() {
  if (auto* c = GetComponent<engine::Collider>()) c->SetEnabled(false);
}

void InteractableBase::EnableCollider() {
  if (auto* c = GetComponent<engine::Collider>()) c->SetEnabled(true);
}

BEELINE_COMPONENT(InteractableBase, "InteractableBase");
