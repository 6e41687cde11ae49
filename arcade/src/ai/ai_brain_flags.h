// The per-side flags of the AI brains that the game sets.
#pragma once

#include <cstdint>

// The learning flag byte of a side's AI brain.
void ai_set_player_flag(int32_t side, int32_t value);
