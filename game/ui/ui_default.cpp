/*
 * Registers UI_Default as a component; its behaviour is inherited from the menu base.
 */
#include "game/ui/ui_default.h"

#include "game/ui/components_subframe.h"

BEELINE_COMPONENT(UI_Default, "UI_Default");
