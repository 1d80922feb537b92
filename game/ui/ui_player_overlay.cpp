#include "game/ui/ui_player_overlay.h"

#include "game/ui/components_subframe.h"

BEELINE_COMPONENT(UI_PlayerOverlay, "UI_PlayerOverlay");
