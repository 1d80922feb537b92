/*
 * Fades a hint in and out and swings its hand while the hint shows. Start records the authored
 * alpha of every graphic below this object, Update moves one shared fade factor towards the wanted
 * state, and Apply multiplies the two. SetWanted only picks the direction, so its effect appears
 * from the next Update.
 */
#include "game/ui/ui_drag_hint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"

namespace {
void CollectGraphics(engine::Transform& t, std::vector<engine::ui::Graphic*>& out) {
  for (engine::ui::Graphic* g : t.gameObject().GetComponents<engine::ui::Graphic>()) out.push_back(g);
  for (engine::Transform* child : t.children()) CollectGraphics(*child, out);
}
}  // namespace

void UI_DragHint::Fields(engine::FieldList<UI_DragHint>& f) {
  f.Add("Hand", &UI_DragHint::Hand)
      .Add("swing", &UI_DragHint::swing)
      .Add("period", &UI_DragHint::period)
      .Add("fadeTime", &UI_DragHint::fadeTime);
}

UI_DragHint* UI_DragHint::Find(const engine::World& world) { return world.FindObjectOfType<UI_DragHint>(); }

void UI_DragHint::Start() {
  std::vector<engine::ui::Graphic*> found;
  CollectGraphics(transform(), found);
  graphics_.clear();
  // The authored alpha is kept because Apply overwrites the live one; a graphic authored at 0.5
  // peaks at 0.5, not 1.
  for (engine::ui::Graphic* g : found) graphics_.push_back({g, g->Color.a});
  // The fade factor is still 0 here, which hides the hint before its first Update.
  Apply();
}

void UI_DragHint::Update() {
  const float dt = engine::Time::deltaTime;
  // With a fadeTime of 0.3, a frame of 0.03 s moves the fade by 0.1; a fadeTime of zero or less
  // switches at once.
  const float step = fadeTime > 0.0f ? dt / fadeTime : 1.0f;
  alpha_ = std::clamp(alpha_ + (wanted_ ? step : -step), 0.0f, 1.0f);
  // The clock keeps running through the fade-out and resets only at alpha 0, so the hand doesn't
  // jump while it can be seen.
  clock_ = alpha_ > 0.0f ? clock_ + dt : 0.0f;
  if (engine::Transform* hand = Hand.get()) {
    glm::vec3 p = hand->localPosition();
    const float turn = period > 0.0f ? clock_ / period : 0.0f;
    // With period 1.6 and swing 260, a clock of 0.4 gives a quarter turn and x = 260, and 1.2
    // gives x = -260. Only x is replaced.
    p.x = swing * std::sin(turn * 6.2831853f);
    hand->SetLocalPosition(p);
  }
  Apply();
}

void UI_DragHint::Apply() {
  for (Faded& f : graphics_)
    if (engine::ui::Graphic* g = f.graphic.get()) g->Color.a = f.alpha * alpha_;
}

BEELINE_COMPONENT(UI_DragHint, "UI_DragHint");
