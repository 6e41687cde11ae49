// The console front end's state as the game model asks it.
#pragma once

// The game state is the console terminal state.
bool is_cs_term_state();
// Play mode 5 in a ranked room.
bool is_ranked_online_match();

// Kills the training HUD tasks and displays.
void reset_training_displays();
// In replay play: opens the input history and frame-data displays.
void open_replay_displays();
