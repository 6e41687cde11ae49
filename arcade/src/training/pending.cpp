// Placeholders of the training mode until it exists.
#include "arcade/src/training/training_systems.h"

// PENDING(training): not built yet; nothing is created.
void create_tutorial_pause_task() {}
// PENDING(training): not built yet; nothing to destroy.
void destroy_tutorial_pause_task() {}

// PENDING(training): not built yet; nothing is created.
void create_tutorial_select_task() {}
// PENDING(training): not built yet; nothing to destroy.
void destroy_tutorial_select_task() {}

// PENDING(training): not built yet; nothing is created.
void create_tutorial_howto_task() {}
// PENDING(training): not built yet; nothing to destroy.
void destroy_tutorial_howto_task() {}

// PENDING(training): not built yet; nothing is created.
void create_tutorial_end_task() {}
// PENDING(training): not built yet; nothing to destroy.
void destroy_tutorial_end_task() {}
