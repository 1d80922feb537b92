/*
 * Registers Image under the name UIImage; UISystem turns it into draw items.
 */
#include "engine/ui/image.h"

BEELINE_COMPONENT(engine::ui::Image, "UIImage");
