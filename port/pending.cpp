// Placeholders of the runtime core until the task system, hooks, heap, random streams,
// platform layer, file layer, creation lists and data boot exist.
#include "port/data_init.h"
#include "port/game_systems.h"

// PENDING(port): the resident-data boot is not built yet.
void data_init_start() {}

