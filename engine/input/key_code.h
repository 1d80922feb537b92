#pragma once
#include "engine/core/enum_names.h"

namespace engine {

// The keys the game and the app listen to; everything else is ignored by the input layer.
BEELINE_ENUM(KeyCode, int, None, LeftArrow, RightArrow, UpArrow, DownArrow, A, D, W, S, Space, Return,
             Escape, F12)

}  // namespace engine
