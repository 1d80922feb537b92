#pragma once
#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine::ui {

// Where the pointer is, for the widget that receives it.
struct PointerEvent {
  glm::vec2 screen{0};      // pixels, origin top-left, +Y down
  glm::vec2 normalized{0};  // in the receiver's rectangle: 0..1 from its bottom-left corner
  bool inside = false;      // over the receiver (and nothing above it)
};

// A widget that takes the pointer. The UI system sends it the pointer events; a press
// and a release over the same widget make a click.
class Selectable : public Component {
 public:
  bool Interactable = true;

  // Held down by the pointer, which is still over it.
  bool pressed() const { return pressed_; }

  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerDrag(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnPointerClick(const PointerEvent&) {}

 protected:
  void OnDisable() override { pressed_ = false; }

 private:
  friend class UISystem;
  bool pressed_ = false;
};

}  // namespace engine::ui
