#include "engine/low/low.h"

#include "engine/mid/mid.h"
