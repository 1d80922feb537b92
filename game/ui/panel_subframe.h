#pragma once
#include "game/ui/components_subframe.h"

// The wrapper of a panel: a part of a menu that moves as a whole.
class UI_CPanelSubframe : public UI_TComponentsSubframe {
 public:
  // Set-up adds a safe-area adapter to the panel (scenes store the adapter itself).
  bool SafeArea = false;

  engine::Task<> SetupComponentSubframe(Base::B_UI_MenuSubFrame* Manager) override;

  static void Fields(engine::FieldList<UI_CPanelSubframe>& f) {
    BaseFields(f);
    f.Add("SafeArea", &UI_CPanelSubframe::SafeArea);
  }
};
