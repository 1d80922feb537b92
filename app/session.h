#pragma once
#include <memory>
#include <string>

#include "app/options.h"

namespace engine {
class AppWindow;
class World;
}  // namespace engine

// One run of the game: the World with the main scene, fed by a window (or by nothing,
// headless), driven by the player, by --press-start or by the autopilot.
int RunGame(const AppOptions& options);
