#pragma once
#include <functional>
#include <string>

#include "engine/ui/toggle.h"
#include "game/ui/components_subframe.h"

// The wrapper of a toggle; its label is the text on the toggle's child 1.
class UI_CToggleSubframe : public UI_TComponentsSubframe {
 public:
  engine::Ref<engine::ui::Toggle> ToggleComponent;  // from the scene, else the toggle on this object

  engine::Task<> SetupComponentSubframe(Base::B_UI_MenuSubFrame* Manager) override;
  void AddFunction(std::function<void(bool)> function);
  // Changes the label and leaves the state alone.
  void ChangeText(const std::string& text);

  static void Fields(engine::FieldList<UI_CToggleSubframe>& f) {
    BaseFields(f);
    f.Add("ToggleComponent", &UI_CToggleSubframe::ToggleComponent);
  }

 protected:
  void Awake() override;
};
