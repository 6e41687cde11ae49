// Placeholders of the runtime core until the task system, hooks, heap, random streams,
// platform layer, file layer, creation lists and data boot exist.
#include "port/data_init.h"
#include "port/file.h"
#include "port/flpt.h"
#include "port/game_systems.h"


// PENDING(port): no file platform layer yet.
void flpt_init() {}
// PENDING(port): no file platform layer yet.
void flpt_term() {}
// PENDING(port): no debug print yet.
void debug_print_enable() {}

// PENDING(port): the resident-data boot is not built yet.
void data_init_start() {}


// PENDING(port): the game file layer is not built yet.
void file_system_init() {}
// PENDING(port): the game file layer is not built yet.
void file_system_term() {}
