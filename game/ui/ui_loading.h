#pragma once
#include "game/ui/menu_sub_frame.h"

// The menu class of the loading panel.
class UI_Loading : public Base::B_UI_MenuSubFrame {
 public:
  static void Fields(engine::FieldList<UI_Loading>& f) { MenuFields(f); }
};
