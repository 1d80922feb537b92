#include "engine/app/pointer_to_ui.h"

#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/ui/ui_system.h"

namespace engine {

void ConnectPointerToUi(World& world) {
  // Dispatched at once, so a press reaches the widgets in the same input phase in which
  // the game sees it.
  world.System<InputSystem>().SetPointerListener([](World& w, const InputSystem::PointerEvent& e) {
    auto& ui = w.System<ui::UISystem>();
    switch (e.phase) {
      case InputSystem::PointerPhase::Down: ui.PointerDown(e.position.x, e.position.y); break;
      case InputSystem::PointerPhase::Move: ui.PointerMove(e.position.x, e.position.y); break;
      case InputSystem::PointerPhase::Up: ui.PointerUp(e.position.x, e.position.y); break;
    }
    ui.DispatchPending();
  });
}

}  // namespace engine
