/*
 * Answers the game's static input queries from the state the current World's InputSystem holds.
 * The system is looked up again on each call, so nothing here goes stale when the current World
 * changes.
 */
#include "engine/input/input.h"

#include "engine/core/world.h"
#include "engine/input/input_system.h"

namespace engine {
namespace {
// Uses FindSystem rather than World::System, which would create a missing InputSystem, so a query
// never adds one to the World.
const InputSystem* Current() {
  World* w = World::Current();
  return w ? w->FindSystem<InputSystem>() : nullptr;
}
}  // namespace

bool Input::GetMouseButton(int button) {
  auto* s = Current();
  return s && s->button(button);
}

bool Input::GetMouseButtonDown(int button) {
  auto* s = Current();
  return s && s->buttonDown(button);
}

bool Input::GetMouseButtonUp(int button) {
  auto* s = Current();
  return s && s->buttonUp(button);
}

float Input::GetAxis(std::string_view name) {
  auto* s = Current();
  if (!s) return 0.0f;
  if (name == "Mouse X") return s->pointerAxes().x;
  if (name == "Mouse Y") return s->pointerAxes().y;
  if (name == "Horizontal") return s->keyboardAxes().x;
  if (name == "Vertical") return s->keyboardAxes().y;
  return 0.0f;
}

bool Input::GetKey(KeyCode key) {
  auto* s = Current();
  return s && s->key(key);
}

bool Input::GetKeyDown(KeyCode key) {
  auto* s = Current();
  return s && s->keyDown(key);
}

glm::vec2 Input::mousePosition() {
  auto* s = Current();
  return s ? s->pointerPosition() : glm::vec2(0.0f);
}

bool Input::touchSupported() {
  auto* s = Current();
  return s && s->touchSupported();
}

}  // namespace engine
