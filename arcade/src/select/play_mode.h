// The play mode of the console presentation: which kind of game was started from the menus,
// with the match rules chosen there, and the starters that begin such a game.
#pragma once

#include <cstdint>

// The match rules chosen in a menu (6 bytes).
struct PlayModeRequest {
    int16_t life_1p = -1;
    int16_t life_2p = -1;
    uint8_t round_time = 255;  // seconds
    uint8_t rounds = 255;      // rounds needed to win
};
static_assert(sizeof(PlayModeRequest) == 6);

// The current play mode: 0 arcade, 1 score attack, 2 licence challenge, 3 team battle, 4 versus,
// 5 online versus, 6 to 8 training, 9 other, 10 none.
int32_t get_play_mode();
// Sets an unlock bit for the primary user when the play mode is the given one.
void award_play_mode_unlock(int32_t unlock_bit, int32_t play_mode);
// The play mode back to none (10) with unset rules and cleared options.
void reset_play_mode();
// Records the play mode and its rules, creates the game in progress and requests the GAME mode
// (the online versus mode 5 changes mode itself).
void start_play_mode(int32_t id, const PlayModeRequest& request, uint8_t option, bool swap_sides);
// reset_play_mode, start_play_mode with option 0 and no swap, then option 3 = the value.
void start_play_mode_reset(int32_t id, const PlayModeRequest& request, uint8_t option3);
