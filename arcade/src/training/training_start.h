// The training mode as the CS_TRAINING sub-mode starts, waits for and closes it, and the
// queries the training's own parts ask of the running training.
#pragma once

#include <cstdint>

// Starts the training of a kind (0 free training, 1 command training, 2 tutorial); for command
// training the option picks stage 11 over 39.
void start_training_impl(int32_t kind, bool option);
// "TRAINING_IMPL" is alive.
bool is_training_running();
// Kills "TRAINING_IMPL".
void cs_training_close();

// The kind while a training runs, else 3.
int32_t get_training_kind();
// The training stage while a training runs, else -1.
int32_t get_training_stage();
// The practising player's side: always 0.
int32_t get_training_player_side();
// Asks the running manager to put both fighters back to their start positions.
void request_training_reset_position();
