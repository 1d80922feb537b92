#include "engine/platform/haptics.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {
Haptics::Backend& Current() {
  static Haptics::Backend backend;
  return backend;
}
}  // namespace

void Haptics::Vibrate(int milliseconds, float strength) {
  if (milliseconds <= 0 || !Current()) return;
  // Nobody wants a phone that buzzes for seconds because of a bad value.
  Current()(std::min(milliseconds, 400), std::clamp(strength, 0.0f, 1.0f));
}

void Haptics::SetBackend(Backend backend) { Current() = std::move(backend); }

bool Haptics::Available() { return static_cast<bool>(Current()); }

}  // namespace engine
