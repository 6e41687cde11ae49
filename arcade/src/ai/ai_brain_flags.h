// The per-side flags of the AI brains that the game sets.
#pragma once

#include <cstdint>

// The learn-from-player flag byte of a side's AI brain.
void ai_set_player_flag(int32_t side, int32_t value);
// The forced-drive flag byte: the brain drives its side whoever controls it.
void ai_set_player_flag2(int32_t side, int32_t value);
