/*
 * Walks from an object up to its root looking for a closed input group.
 */
#include "engine/ui/input_group.h"

#include "engine/core/scene_object.h"

BEELINE_COMPONENT(engine::ui::InputGroup, "UIInputGroup");

namespace engine::ui {

bool InputGroup::AllowsInput(const SceneObject& object) {
  // An open group nearer the object cannot override a closed ancestor.
  for (const Transform* t = &object.transform(); t; t = t->parent())
    for (const InputGroup* g : t->gameObject().GetComponents<InputGroup>())
      if (g->enabled() && !g->Interactable) return false;
  return true;
}

}  // namespace engine::ui
