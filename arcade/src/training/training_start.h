// The training mode as the CS_TRAINING sub-mode starts and waits for it.
#pragma once

#include <cstdint>

// Starts the training of a kind (0 free training, 1 command training, 2 tutorial) with its flag.
void start_training_impl(int32_t kind, int32_t flag);
// The training task is still alive.
bool cs_training_task_alive();

class Task;
// The tutorial select "TRN_OPE_SELECT" as the training menu opens it: started with the help line
// and guide unframed when the flag is set (whether it started), its task, a reset of its state,
// its return flag (set when a tutorial was started from it), and its kind (3 while it runs, then
// 1 or 4 by its result, 4 a tutorial chosen; 0 otherwise).
bool open_tutorial_select(int32_t unframed);
Task* get_tutorial_select();
void tutorial_select_refresh();
void set_tutorial_select_flag(int32_t value);
int32_t tutorial_select_flag();
int32_t tutorial_kind();
