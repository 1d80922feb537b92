#pragma once
#include "engine/mid/mid.h"
  #  include "engine/gone/gone.h"
