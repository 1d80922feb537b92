/*
 * Gives the World's input and UI the same fixed screen size, then lets frames run on at 1/60 s
 * each: PumpEvents returns true every time, so the caller decides when to stop.
 */
#include "engine/app/headless_backend.h"

#include "engine/app/frame_clock.h"
#include "engine/app/pointer_to_ui.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/ui/ui_system.h"

namespace engine {

void HeadlessBackend::Attach(World& world) {
  world.System<InputSystem>().SetScreenSize(screen_.x, screen_.y);
  world.System<ui::UISystem>().SetScreenSize(static_cast<float>(screen_.x), static_cast<float>(screen_.y));
  ConnectPointerToUi(world);
}

bool HeadlessBackend::PumpEvents(World&) { return true; }

float HeadlessBackend::NextFrameDelta() { return FrameClock::kFixedStep; }

}  // namespace engine
