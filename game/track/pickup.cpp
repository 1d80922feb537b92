/*
 * Registers the component so that authored scenes can name it "Pickup".
 */
#include "game/track/pickup.h"

BEELINE_COMPONENT(Base::Pickup, "Pickup");
