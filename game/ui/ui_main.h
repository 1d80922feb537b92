#pragma once
#include "game/ui/menu_sub_frame.h"

// The menu class of the main menu, with the start button.
class UI_Main : public Base::B_UI_MenuSubFrame {
 public:
  engine::Task<> SetupFrame(Base::B_UI_ManagerMainFrame* Mainframe) override {
    return B_UI_MenuSubFrame::SetupFrame(Mainframe);
  }
  engine::Tween EnableUI(float Time, bool Snap) override { return B_UI_MenuSubFrame::EnableUI(Time, Snap); }
  engine::Tween DisableUI(float Time, bool Snap) override { return B_UI_MenuSubFrame::DisableUI(Time, Snap); }

  static void Fields(engine::FieldList<UI_Main>& f) { MenuFields(f); }
};
