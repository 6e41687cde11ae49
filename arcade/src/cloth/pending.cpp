// Placeholders of the cloth, spring bones, wind and field collision until it exists.
#include "arcade/src/cloth/cloth_systems.h"

// PENDING(cloth): not built yet; nothing is created.
void create_osage_param_store() {}
// PENDING(cloth): not built yet; nothing to destroy.
void destroy_osage_param_store() {}

// PENDING(cloth): not built yet; nothing is created.
void create_wind_task() {}
// PENDING(cloth): not built yet; nothing to destroy.
void destroy_wind_task() {}

#include "arcade/src/cloth/ctrl_debug.h"

// PENDING(cloth): the boot hook has no effect in the finished area either.
void init_task_rob_ctrl_debug() {}
