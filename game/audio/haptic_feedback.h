#pragma once

// The game's two touches: a soft tick when something is picked up, a firmer knock when
// the bee is knocked back. Nothing when the player switched vibration off, or where the
// device cannot vibrate.
class HapticFeedback {
 public:
  enum class Touch { Pickup, KnockBack };
  static void Play(Touch touch);
};
