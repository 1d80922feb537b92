/*
 * Doubles what High() returns, which is itself one above Low().
 */
#include "engine/high/high.h"
int HighTwice() { return 2 * High(); }
