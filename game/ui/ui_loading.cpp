/*
 * Registers UI_Loading as a component; its behaviour is inherited from the menu base.
 */
#include "game/ui/ui_loading.h"

#include "game/ui/components_subframe.h"

BEELINE_COMPONENT(UI_Loading, "UI_Loading");
