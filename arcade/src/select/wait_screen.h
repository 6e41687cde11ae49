// The waiting screen "WAIT_SCREEN" shown between screens while data load.
#pragma once

#include <cstdint>

// Starts the resident task (start-up).
void start_wait_screen_task();
void open_wait_screen();
void close_wait_screen();
// An animation or loading layer of the waiting screen runs.
bool wait_screen_busy();

// The one-player loading screen (opponent chara, variant 0 to 3).
void open_wait_screen_single(int32_t chara, int32_t variant);
// The versus loading screen.
void open_wait_screen_vs(int32_t chara0, int32_t chara1, int32_t player_side);
// The versus loading screen of a team-battle run.
void open_wait_screen_vs2(int32_t chara0, int32_t chara1, int32_t variant, int32_t stage_index, int32_t player_side);
