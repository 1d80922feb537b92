#pragma once

namespace engine {

// SIGTERM and SIGHUP ask the program to quit the way closing its window does: the
// handler only sets a flag, and the main loop, seeing it, ends the frame loop and
// quits normally, so the game saves. A second signal while quitting is not caught.
class QuitSignals {
 public:
  static void Install();
  static bool Requested();
  static void Clear();  // tests
};

}  // namespace engine
