#pragma once

// The game's touches, each felt apart: a soft tick when something is picked up, a longer
// dull drag when the bee flies into a slow-down, a sharp pop when it bursts a honey wall,
// and the firmest knock when it is knocked back. Nothing when the player switched
// vibration off, or where the device cannot vibrate.
class HapticFeedback {
 public:
  enum class Touch { Pickup, SlowDown, WallBurst, KnockBack };
  struct Pattern {
    int milliseconds;
    float strength;
  };
  static Pattern PatternOf(Touch touch);
  static void Play(Touch touch);
};
