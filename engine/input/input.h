#pragma once
#include <string_view>

#include <glm/glm.hpp>

#include "engine/input/key_code.h"

namespace engine {

class World;

// The game's view of the input of the current frame, as the running World's InputSystem
// latched it in the input phase. Without a World or an InputSystem every query reads as
// "nothing pressed, nothing moved".
//
// Axes:
//   "Mouse X", "Mouse Y"  the primary pointer's movement this frame while it is held, in
//                         units of the screen *width* (kPointerAxisPerScreenWidth units for a
//                         drag across the whole width), so the same drag steers the same on
//                         every window size. +X right, +Y up. The keyboard (arrows, A/D, W/S)
//                         drives them too, as a drag at kKeyboardWidthsPerSecond.
//   "Horizontal", "Vertical"  -1..1 from the keyboard.
class Input {
 public:
  // Axis units that a drag across the full screen width adds up to.
  static constexpr float kPointerAxisPerScreenWidth = 5.0f;
  // Screen widths per second that a held arrow key "drags".
  static constexpr float kKeyboardWidthsPerSecond = 1.0f;

  // Button 0 is the primary pointer (left mouse button or the first finger); a held
  // steering key also counts as button 0, so the keyboard steers wherever a drag does.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);  // pressed this frame
  static bool GetMouseButtonUp(int button);    // released this frame
  static float GetAxis(std::string_view name);  // 0 for an unknown axis
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  // The primary pointer in screen pixels, origin at the top left (as the UI uses it).
  static glm::vec2 mousePosition();
  static bool touchSupported();
};

}  // namespace engine
