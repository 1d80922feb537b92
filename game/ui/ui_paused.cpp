/*
 * Registers UI_Paused as a component; its behaviour is inherited from the menu base.
 */
#include "game/ui/ui_paused.h"

#include "game/ui/components_subframe.h"

BEELINE_COMPONENT(UI_Paused, "UI_Paused");
