#pragma once
#include <functional>
#include <string_view>

#include "app/options.h"

namespace engine {
class World;
}

// Runs `scene` in a window (a portrait 540 x 960 one unless --window says otherwise), or
// with `offscreen` through SDL's offscreen driver so that a headless run still draws real
// frames for --screenshot. `perFrame`, when given, runs before each Tick (autopilot,
// pressing start). Returns the process exit code: 0, 1 when the window or the screenshot
// failed.
//
// Frames: with a window the clock is real and the loop runs until the window closes or
// --frames N is reached; offscreen it is simulated at 60 frames a second and runs N frames
// (60 without --frames). --screenshot FILE is taken of frame N (--frames N, else 60), and
// F12 saves one at any time into the data folder.
int RunWindowed(const AppOptions& options, std::string_view scene, bool offscreen,
                const std::function<void(engine::World&, int frame)>& perFrame = {});
