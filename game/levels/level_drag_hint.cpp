#include "game/levels/level_drag_hint.h"

#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/core/central_event_system.h"
#include "game/ui/ui_drag_hint.h"

namespace {
// Less than this much pointer travel in a frame is a finger at rest, not a drag.
constexpr float kDragAxis = 0.02f;
}  // namespace

void LevelDragHint::Fields(engine::FieldList<LevelDragHint>&) {}

void LevelDragHint::Start() {
  using Events = Base::B_CES_CentralEventSystem;
  // A level's subscription: dropped with the level, as every level object's is.
  if (Events::OnBeforeLevelDisablePositive)
    Events::Get(Events::OnBeforeLevelDisablePositive)
        .AddFunction(Base::EventFunction::Bind<&LevelDragHint::OnLevelEnd>(*this), false);
}

void LevelDragHint::Update() {
  if (engine::Input::GetMouseButton(0) && std::fabs(engine::Input::GetAxis("Mouse X")) > kDragAxis) dragged_ = true;
  Want(!dragged_ && !ended_);
}

void LevelDragHint::OnDisable() { Want(false); }

void LevelDragHint::OnLevelEnd() { ended_ = true; }

// The subscription is keyed on this object's address; one left behind by a level destroyed
// outside a level change would refuse the next one built there.
void LevelDragHint::OnDestroy() {
  if (auto* end = Base::B_CES_CentralEventSystem::OnBeforeLevelDisablePositive)
    end->DeleteFunction(Base::EventFunction::Bind<&LevelDragHint::OnLevelEnd>(*this));
}

void LevelDragHint::Want(bool wanted) {
  if (UI_DragHint* hint = UI_DragHint::Find(world())) hint->SetWanted(wanted);
}

BEELINE_COMPONENT(LevelDragHint, "LevelDragHint");
