#pragma once
#include "game/ui/menu_sub_frame.h"

// The menu class of the paused panel.
class UI_Paused : public Base::B_UI_MenuSubFrame {
 public:
  static void Fields(engine::FieldList<UI_Paused>& f) { MenuFields(f); }
};
