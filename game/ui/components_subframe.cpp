/*
 * Shared base of the menu widget wrappers: set-up records the menu, name and resting place, and
 * showing or hiding is a move between that place and one far aside.
 */
#include "game/ui/components_subframe.h"

#include "engine/core/scene_object.h"
#include "engine/tween/tweens.h"
#include "game/ui/menu_sub_frame.h"

engine::Task<> UI_TComponentsSubframe::SetupComponentSubframe(Base::B_UI_MenuSubFrame* Manager) {
  Parent = engine::Ref<Base::B_UI_MenuSubFrame>(Manager);
  ComponentParticularName = gameObject().name();
  OriginalPosition = transform().localPosition();
  return engine::Task<>::Completed();
}

void UI_TComponentsSubframe::ActivatePart() { MoveSubframe(OriginalPosition); }

void UI_TComponentsSubframe::DeactivatePart() { MoveSubframe({3000.0f, 0.0f, 0.0f}); }

void UI_TComponentsSubframe::MoveSubframe(const glm::vec3& Position) {
  engine::Tweens::LocalMove(transform(), Position, 0.0f, false);
}

engine::Task<> UI_TComponentsSubframe::FlushData() {
  // Only the link to the menu is dropped; names and resting place stay.
  Parent.reset();
  return engine::Task<>::Completed();
}
