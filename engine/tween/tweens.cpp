/*
 * Reaches the tween system through whichever World is current.
 */
#include "engine/tween/tweens.h"

namespace engine {

namespace detail {
void ThrowNoWorld() { throw std::logic_error("tweens need a running World"); }
}  // namespace detail

TweenSystem* Tweens::Current() {
  World* w = World::Current();
  return w ? &w->System<TweenSystem>() : nullptr;
}

void Tweens::KillAll(bool complete) {
  // Does nothing without a current World or when FindSystem returns null.
  if (World* w = World::Current())
    if (auto* s = w->FindSystem<TweenSystem>()) s->KillAll(complete);
}

}  // namespace engine
