#pragma once
#include <functional>

namespace engine {

// Short vibrations of the device, where it has them. A desktop has none: Vibrate does
// nothing until a backend is set. A phone or browser build sets one at start (the
// browser's is a call of navigator.vibrate(milliseconds), which ignores the strength).
class Haptics {
 public:
  // milliseconds, strength 0..1 (for backends that can vary it)
  using Backend = std::function<void(int milliseconds, float strength)>;

  static void Vibrate(int milliseconds, float strength);
  static void SetBackend(Backend backend);  // empty: no vibration (the default)
  static bool Available();
};

}  // namespace engine
