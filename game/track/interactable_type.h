#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/enum_names.h"

// The effect a track object asks the player's trigger module for. Authored data names
// the members, so the spelling (KockBack) is part of the level format.
BEELINE_ENUM(InteractableType, std::int32_t, SpeedBoost, ExtraPoint, GodMode, SlowDown, KockBack, Follower)
