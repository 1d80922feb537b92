#include "game/ui/ui_drag_hint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/graphic.h"
#include "game/core/central_event_system.h"
#include "game/levels/level_manager.h"

namespace {
// Less than this much pointer travel in a frame is a hand at rest, not a drag.
constexpr float kDragAxis = 0.02f;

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

void UI_DragHint::Start() {
  using Events = Base::B_CES_CentralEventSystem;
  if (Events::OnBeforeLevelDisablePositive)
    Events::Get(Events::OnBeforeLevelDisablePositive)
        .AddFunction(Base::EventFunction::Bind<&UI_DragHint::OnLevelEnd>(*this), true);
  std::vector<engine::ui::Graphic*> found;
  CollectGraphics(transform(), found);
  graphics_.clear();
  for (engine::ui::Graphic* g : found) graphics_.push_back({g, g->Color.a});
  alpha_ = 0.0f;
  Apply();
}

void UI_DragHint::OnLevelEnd() { ended_ = true; }

void UI_DragHint::OnDestroy() {
  if (auto* end = Base::B_CES_CentralEventSystem::OnBeforeLevelDisablePositive)
    end->DeleteFunction(Base::EventFunction::Bind<&UI_DragHint::OnLevelEnd>(*this));
}

bool UI_DragHint::OnFirstTutorial() {
  const Base::B_LC_LevelManager* levels = Base::B_LC_LevelManager::instance.get();
  engine::SceneObject* current = levels ? levels->CurrentLevel.get() : nullptr;
  // A retry builds a new level object from the same template: that is a new start too.
  if (current != level_.get() || (!level_ && current)) {
    level_ = current;
    dragged_ = false;
    ended_ = false;
  }
  return current && !levels->TutorialLevels.empty() && levels->currentLevel == levels->TutorialLevels.front();
}

void UI_DragHint::Update() {
  const float dt = engine::Time::deltaTime;
  const bool first = OnFirstTutorial();
  if (first && engine::Input::GetMouseButton(0) && std::fabs(engine::Input::GetAxis("Mouse X")) > kDragAxis)
    dragged_ = true;
  wanted_ = first && !dragged_ && !ended_;
  const float step = fadeTime > 0.0f ? dt / fadeTime : 1.0f;
  alpha_ = std::clamp(alpha_ + (wanted_ ? step : -step), 0.0f, 1.0f);
  clock_ = alpha_ > 0.0f ? clock_ + dt : 0.0f;
  if (engine::Transform* hand = Hand.get()) {
    glm::vec3 p = hand->localPosition();
    const float turn = period > 0.0f ? clock_ / period : 0.0f;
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
