// The stage task "STAGE" as the versus match drives it.
#pragma once

#include <cstdint>

#include "arcade/src/stage/stage_task.h"

// True once the requested stage is loaded (no request pending, state ready).
bool is_stage_ready();
// The stage code text of a stage number 0 to 40; null for any other number.
const char* stage_get_code(int32_t stage);
