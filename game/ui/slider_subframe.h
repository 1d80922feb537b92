#pragma once
#include <functional>

#include "engine/ui/slider.h"
#include "game/ui/components_subframe.h"

// The wrapper of a slider.
class UI_CSliderSubframe : public UI_TComponentsSubframe {
 public:
  engine::Ref<engine::ui::Slider> HandleSlider;  // from the scene, else the slider on this object

  engine::Task<> SetupComponentSubframe(Base::B_UI_MenuSubFrame* Manager) override;
  engine::Task<> FlushData() override;
  void AddFunctionToSlider(std::function<void(float)> func);
  // Sets the value as the slider does: clamped, and its listeners hear of a change.
  void ChangeSliderValue(float f);

  static void Fields(engine::FieldList<UI_CSliderSubframe>& f) {
    BaseFields(f);
    f.Add("HandleSlider", &UI_CSliderSubframe::HandleSlider);
  }

 protected:
  void Awake() override;
};
