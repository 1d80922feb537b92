/*
 * Ties a menu's slider wrapper to the slider it drives, to add listeners and set the value. Set-up
 * looks the slider up on this object, and calls made before that fetch it through Awake.
 */
#include "game/ui/slider_subframe.h"

#include "engine/core/scene_object.h"
#include "game/ui/menu_sub_frame.h"

BEELINE_COMPONENT(UI_CSliderSubframe, "UI_CSliderSubframe");

void UI_CSliderSubframe::Awake() {
  if (!HandleSlider) HandleSlider = engine::Ref<engine::ui::Slider>(GetComponent<engine::ui::Slider>());
}

engine::Task<> UI_CSliderSubframe::SetupComponentSubframe(Base::B_UI_MenuSubFrame* Manager) {
  HandleSlider = engine::Ref<engine::ui::Slider>(GetComponent<engine::ui::Slider>());
  return UI_TComponentsSubframe::SetupComponentSubframe(Manager);
}

engine::Task<> UI_CSliderSubframe::FlushData() { return UI_TComponentsSubframe::FlushData(); }

void UI_CSliderSubframe::AddFunctionToSlider(std::function<void(float)> func) {
  // Awake fills only an empty reference, so repeating it is harmless; if no slider turns up, func
  // is dropped silently.
  if (!HandleSlider) Awake();
  if (HandleSlider) HandleSlider->onValueChanged().Add(std::move(func));
}

void UI_CSliderSubframe::ChangeSliderValue(float f) {
  if (!HandleSlider) Awake();
  if (HandleSlider) HandleSlider->SetValue(f);
}
