/*
 * Keeps a running count and logs it as a numbered phase message on each DebugTracker() call; Awake
 * claims the shared instance and restarts the count, and OnDestroy gives the claim up if this
 * component holds it.
 */
#include "game/util/debug_controller.h"

#include <string>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "game/util/single_instance.h"

namespace Tarrowby::Tools::General::Debugging {

void DC_DebugController::Awake() {
  Base::ClaimInstance(instance, *this);
  DebugCounter = 0;
}

void DC_DebugController::OnDestroy() {
  Base::ReleaseInstance(instance, *this);
}

void DC_DebugController::DebugTracker() {
  // Raised before logging, so the first message says Phase 1.
  ++DebugCounter;
  engine::Log::Info("Phase " + std::to_string(DebugCounter) + " Has Finished");
}

void DC_DebugController::DebugTracker(std::int32_t) { DebugTracker(); }

void DC_DebugController::Fields(engine::FieldList<DC_DebugController>& f) { f.Add("DebugText", &DC_DebugController::DebugText); }

}  // namespace Tarrowby::Tools::General::Debugging

BEELINE_COMPONENT(Tarrowby::Tools::General::Debugging::DC_DebugController, "DC_DebugController");
