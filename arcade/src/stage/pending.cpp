// Placeholders of the stage until it exists.
#include "arcade/src/stage/stage_systems.h"

// PENDING(stage): not built yet; nothing is created.
void create_task_stage() {}
// PENDING(stage): not built yet; nothing to destroy.
void destroy_task_stage() {}
