/*
 * Maps each touch to a fixed pulse, asked for only once the device and the stored setting both
 * permit it.
 */
#include "game/audio/haptic_feedback.h"

#include "engine/platform/haptics.h"
#include "game/audio/audio_settings.h"

void HapticFeedback::Play(Touch touch) {
  if (!engine::Haptics::Available() || !AudioSettings::VibrationOn()) return;
  const Pattern p = PatternOf(touch);
  engine::Haptics::Vibrate(p.milliseconds, p.strength);
}

HapticFeedback::Pattern HapticFeedback::PatternOf(Touch touch) {
  switch (touch) {
    case Touch::Pickup: return {12, 0.35f};
    case Touch::SlowDown: return {28, 0.5f};
    case Touch::WallBurst: return {18, 0.75f};
    case Touch::KnockBack: return {40, 1.0f};
  }
  // Only a value outside the enumerators gets here.
  return {12, 0.35f};
}
