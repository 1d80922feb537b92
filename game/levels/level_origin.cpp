/*
 * Registers the LevelOrigin component by name; it adds no behaviour.
 */
#include "game/levels/level_origin.h"

BEELINE_COMPONENT(LevelOrigin, "LevelOrigin");
