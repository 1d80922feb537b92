#pragma once
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace Base {

// The single-instance rule of the game's managers and systems: the first component of
// type T to claim becomes T's `instance`; a later one destroys its own scene object
// (at the end of the frame, so it still finishes what its caller does next) and is
// told so. A claim is never a no-op: a component that claims twice counts as a later one.
template <class T>
bool ClaimInstance(engine::Ref<T>& instance, T& self) {
  if (!instance) {
    instance = &self;
    return true;
  }
  self.world().Destroy(self.gameObject());
  return false;
}

// Lets go of `instance` only when `self` holds it: a duplicate that removes itself must
// not take the registered one's place with it.
template <class T>
void ReleaseInstance(engine::Ref<T>& instance, const T& self) {
  if (instance.get() == &self) instance.reset();
}

}  // namespace Base
