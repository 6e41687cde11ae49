// Placeholders of the CPU fighter control scripts until it exists.
#include "arcade/src/ctrl/ctrl_systems.h"

// PENDING(ctrl): not built yet; nothing is created.
void create_combo_store() {}
// PENDING(ctrl): not built yet; nothing to destroy.
void destroy_combo_store() {}

// PENDING(ctrl): not built yet; nothing is created.
void create_ctrl_file_list() {}
// PENDING(ctrl): not built yet; nothing to destroy.
void destroy_ctrl_file_list() {}

// PENDING(ctrl): not built yet; nothing is created.
void create_ctrl_file_map() {}
// PENDING(ctrl): not built yet; nothing to destroy.
void destroy_ctrl_file_map() {}

// PENDING(ctrl): nothing constructed at load yet; to build: the two TaskRobCtrl tasks ("ROB_CONTROL"), the control word and its flag.
void static_objects_rob_ctrl() {}
