#pragma once
#include "game/ui/menu_sub_frame.h"

// The menu class of the overlay shown while playing: the score.
class UI_PlayerOverlay : public Base::B_UI_MenuSubFrame {
 public:
  static void Fields(engine::FieldList<UI_PlayerOverlay>& f) { MenuFields(f); }
};
