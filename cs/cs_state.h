// The console front end's state as the game model asks it.
#pragma once

#include <cstdint>

// The game state is the console terminal state.
bool is_cs_term_state();
// Play mode 5 in a ranked room.
bool is_ranked_online_match();
// A ranked online match's rank line of a member (its labels, ranked points and matches) at x, y.
void disp_online_rank_info(int32_t member, float x, float y, int32_t priority, float alpha);

// Kills the training HUD tasks and displays.
void reset_training_displays();
// In replay play: opens the input history and frame-data displays.
void open_replay_displays();
