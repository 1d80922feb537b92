#pragma once
#include "game/util/action.h"

// A parameterless multicast action of the player (its per-frame, per-step and end
// actions): handlers identified by target and method, skipped once their target is
// destroyed, invoked without touching the heap.
using ModuleAction = Base::Action<>;
