/*
 * Implements the component calls that need the owning object or its world, mostly by forwarding to
 * them after checking that the component has an owner and is in a fit state.
 */
#include "engine/core/component.h"

#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }
void Component::WakeUpdate() { owner_->world().WakeUpdate(*this); }
const std::string& Component::name() const { return owner_->name(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && owner_ && owner_->activeInHierarchy() && !destroyed_;
}

// The flag is stored even while the object is inactive, but the world is told only when the change
// takes effect now.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!owner_ || !owner_->activeInHierarchy() || destroyed_) return;
  if (enabled)
    world().EnableComponent(*this);
  else
    world().DisableComponent(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!isActiveAndEnabled()) {
    Log::Warning("A routine could not start on " + owner_->Path() + ": the component is not active");
    return {};
  }
  return world().routines().Start(*this, std::move(routine));
}

// The handle is emptied even when there is no owner to stop the routine through.
void Component::StopRoutine(RoutineHandle& handle) {
  if (handle && owner_) world().routines().Stop(handle);
  handle = {};
}

void Component::StopAllRoutines() {
  if (owner_) world().routines().StopAllOf(*this);
}

}  // namespace engine
