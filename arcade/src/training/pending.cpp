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

#include "arcade/src/training/training_start.h"

// PENDING(training): no tutorial select yet; it does not start.
bool open_tutorial_select(int32_t) { return false; }
// PENDING(training): no tutorial select yet.
Task* get_tutorial_select() { return nullptr; }
// PENDING(training): no tutorial select yet; nothing to reset.
void tutorial_select_refresh() {}
// PENDING(training): no tutorial select yet; the flag is not kept.
void set_tutorial_select_flag(int32_t) {}
// PENDING(training): no tutorial select yet; never set.
int32_t tutorial_select_flag() { return 0; }
// PENDING(training): no tutorial select yet; no kind.
int32_t tutorial_kind() { return 0; }
