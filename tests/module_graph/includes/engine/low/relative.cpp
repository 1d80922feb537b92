// Every include form reaches the same file: beside this one, from the source root in
// angle brackets, and relative paths that climb out of the module.
#include "./low.h"
#include "../mid/mid.h"
#include <engine/mid/mid.h>
#  include   <./engine/mid/mid.h>
#include "../../game/high/high.h"
#include <vector>
