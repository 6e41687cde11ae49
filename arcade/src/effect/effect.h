// The effect tasks as the versus match drives them.
#pragma once

#include <cstdint>

#include "arcade/src/effect/effect_task.h"

// The match-start operation of every effect task: the round reset of a round's set-up.
void effect_match_start_all();
