/*
 * Registers UI_Main as a component; its behaviour is inherited from the menu base.
 */
#include "game/ui/ui_main.h"

#include "game/ui/components_subframe.h"

BEELINE_COMPONENT(UI_Main, "UI_Main");
