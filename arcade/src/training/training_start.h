// The training mode as the CS_TRAINING sub-mode starts and waits for it.
#pragma once

#include <cstdint>

// Starts the training of a kind (0 free training, 1 command training, 2 tutorial) with its flag.
void start_training_impl(int32_t kind, int32_t flag);
// The training task is still alive.
bool cs_training_task_alive();
