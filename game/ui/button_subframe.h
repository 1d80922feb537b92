#pragma once
#include <functional>

#include "engine/ui/button.h"
#include "game/ui/components_subframe.h"

// The wrapper of a button.
class UI_CButtonTMProSubframe : public UI_TComponentsSubframe {
 public:
  engine::Ref<engine::ui::Button> Button;  // from the scene, else the button on this object

  engine::Task<> SetupComponentSubframe(Base::B_UI_MenuSubFrame* Manager) override;
  engine::Task<> FlushData() override;
  // One more listener of the button's clicks; listeners accumulate.
  void AddFunction(std::function<void()> function);

  static void Fields(engine::FieldList<UI_CButtonTMProSubframe>& f) {
    BaseFields(f);
    f.Add("Button", &UI_CButtonTMProSubframe::Button);
  }

 protected:
  void Awake() override;
};
