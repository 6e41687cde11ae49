// The effect tasks as the versus match drives them.
#pragma once

#include <cstdint>

#include "arcade/src/effect/effect_task.h"

// The match-start operation of every effect task: the round reset of a round's set-up.
void effect_match_start_all();

// The effect layer's draws inside the 3D pass: before the translucent lists (after their depth
// pre-pass) the snow, right after them the hit sparks.
void effect_disp_before_alpha();
void effect_disp_after_alpha();
