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

class Task;
// The tutorial's lesson select "TRN_OPE_SELECT" as the training menu opens it: started with the
// help line and guide unframed when `plain` is set (whether it started), its task, a reset of its
// rows, its flag byte kept for the training menu, and its outcome (0 while it runs, 4 when a
// lesson was decided, 1 when it was left otherwise).
bool open_tutorial_select(int32_t plain);
Task* get_tutorial_select();
void tutorial_select_refresh();
void set_tutorial_select_flag(int32_t value);
int32_t tutorial_select_flag();
int32_t tutorial_kind();
