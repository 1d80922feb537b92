#pragma once
#include "game/ui/menu_sub_frame.h"

// The menu class of a menu of no particular type, reachable only through its own component.
class UI_Default : public Base::B_UI_MenuSubFrame {
 public:
  static void Fields(engine::FieldList<UI_Default>& f) { MenuFields(f); }
};
