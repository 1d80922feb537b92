#include "game/track/first_time_hint.h"

#include <glm/glm.hpp>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "game/core/central_event_system.h"
#include "game/save/seen_hints.h"
#include "game/ui/ui_object_hint.h"

void FirstTimeHint::Fields(engine::FieldList<FirstTimeHint>& f) {
  f.Add("Kind", &FirstTimeHint::Kind).Add("Hint", &FirstTimeHint::Hint).Add("Distance", &FirstTimeHint::Distance);
}

void FirstTimeHint::Start() {
  done_ = Kind.empty() || Hint.empty() || Base::SeenHints::Seen(Kind);
  if (done_) return;
  Base::SeenHints::Prepare(Kind);
  using Events = Base::B_CES_CentralEventSystem;
  // Met only in play: the level stands behind the main menu before its start.
  if (Events::BTN_OnStartPressed)
    Events::Get(Events::BTN_OnStartPressed).AddFunction(Base::EventFunction::Bind<&FirstTimeHint::OnPlay>(*this), false);
}

void FirstTimeHint::OnPlay() { playing_ = true; }

void FirstTimeHint::Update() {
  if (done_ || !playing_) return;
  const engine::Camera* camera = engine::Camera::main();
  if (!camera) return;
  const engine::Transform& eye = camera->transform();
  const glm::vec3 to = transform().position() - eye.position();
  const float ahead = glm::dot(to, eye.forward());
  if (!(ahead > 0.0f && ahead <= Distance)) return;
  done_ = true;
  // Another of its kind may have shown it a moment ago.
  if (Base::SeenHints::Seen(Kind)) return;
  UI_ObjectHint* overlay = UI_ObjectHint::Find(world());
  if (!overlay || !overlay->Show(Hint, &transform())) return;
  Base::SeenHints::MarkSeen(Kind);
  shown_ = true;
}

// The subscription is keyed on this object's address; one left behind by an object
// destroyed outside a level change would refuse the next one built there.
void FirstTimeHint::OnDestroy() {
  if (auto* start = Base::B_CES_CentralEventSystem::BTN_OnStartPressed)
    start->DeleteFunction(Base::EventFunction::Bind<&FirstTimeHint::OnPlay>(*this));
}

BEELINE_COMPONENT(FirstTimeHint, "FirstTimeHint");
