#pragma once

namespace engine {

class World;

// Makes the World's primary pointer (InputSystem) drive its UI (UISystem). Every backend
// does it when it attaches a World.
void ConnectPointerToUi(World& world);

}  // namespace engine
