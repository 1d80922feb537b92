#pragma once
#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine::ui {

// Lets the widgets below it take the pointer, or not. A menu that starts to slide away
// closes its group at once: a second tap in the same frame, or the release of a press
// begun before, finds its widgets still on screen but deaf. A closed group still
// catches the pointer over its graphics, so nothing behind a leaving menu is pressed
// through it.
class InputGroup : public Component {
 public:
  bool Interactable = true;

  // False when this object or any ancestor carries an enabled group that is closed.
  static bool AllowsInput(const SceneObject& object);

  static void Fields(FieldList<InputGroup>& f) { f.Add("Interactable", &InputGroup::Interactable); }
};

}  // namespace engine::ui
