#pragma once
#include "game/ui/menu_sub_frame.h"

// The menu class of the main menu, with the start button.
class UI_Main : public Base::B_UI_MenuSubFrame {
 public:
  static void Fields(engine::FieldList<UI_Main>& f) { MenuFields(f); }
};
