/*
 * Turns a touch into one fixed vibration, asking the player's switch on each call, so a changed
 * setting counts from the next touch.
 */
#include "game/audio/haptic_feedback.h"

#include "engine/platform/haptics.h"
#include "game/audio/audio_settings.h"

void HapticFeedback::Play(Touch touch) {
  if (!engine::Haptics::Available() || !AudioSettings::VibrationOn()) return;
  switch (touch) {
    case Touch::Pickup: engine::Haptics::Vibrate(12, 0.35f); break;
    case Touch::KnockBack: engine::Haptics::Vibrate(40, 1.0f); break;
  }
}
