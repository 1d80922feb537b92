#pragma once
#include "engine/core/enum_names.h"

// The game's sounds; each member's name is its key in Audio/Sounds.json. Gate is a gate
// threaded; Buzz is the wings' loop.
BEELINE_ENUM(Sfx, int, Follower, Boost, SlowDown, KnockBack, Scatter, WallBurst, ExtraPoint, GodMode, HoneySky, Dance,
             GameOver, Button, Combo, Gate, Buzz)

inline constexpr int kSfxCount = 15;
