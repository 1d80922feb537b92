#pragma once
#include "app/options.h"

// One run of the game: the World with the main scene on the platform's backend (a window,
// or nothing, headless), driven by the player, by --press-start or by the autopilot.
// Returns the process's exit code once the run ends (on a browser, at once).
int RunGame(const AppOptions& options);
