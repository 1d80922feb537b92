/*
 * Adds one to Low(), so this header depends on the lower module.
 */
#pragma once
#include "engine/low/low.h"
inline int High() { return Low() + 1; }
