// Placeholders of the training mode until it exists.
#include "arcade/src/training/training_systems.h"

// PENDING(training): not built yet; nothing is created.
void create_hit_hist_task() {}
// PENDING(training): not built yet; nothing to destroy.
void destroy_hit_hist_task() {}

// PENDING(training): not built yet; nothing is created.
void create_frame_disp_task() {}
// PENDING(training): not built yet; nothing to destroy.
void destroy_frame_disp_task() {}

// PENDING(training): not built yet; nothing is created.
void create_trn_ai_map() {}
// PENDING(training): not built yet; nothing to destroy.
void destroy_trn_ai_map() {}

// PENDING(training): not built yet; nothing is created.
void create_trncmd_file_map() {}
// PENDING(training): not built yet; nothing to destroy.
void destroy_trncmd_file_map() {}

// PENDING(training): not built yet; nothing is created.
void create_trncmd_chara_map2() {}
// PENDING(training): not built yet; nothing to destroy.
void destroy_trncmd_chara_map2() {}

// PENDING(training): not built yet; nothing is created.
void create_trncmd_chara_map() {}
// PENDING(training): not built yet; nothing to destroy.
void destroy_trncmd_chara_map() {}

// PENDING(training): not built yet; nothing is created.
void create_trn_cmd_pause_task() {}
// PENDING(training): not built yet; nothing to destroy.
void destroy_trn_cmd_pause_task() {}

// PENDING(training): not built yet; nothing is created.
void create_trn_free_pause_task() {}
// PENDING(training): not built yet; nothing to destroy.
void destroy_trn_free_pause_task() {}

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

// PENDING(training): not built yet; nothing is created.
void create_trn_vs_task() {}
// PENDING(training): not built yet; nothing to destroy.
void destroy_trn_vs_task() {}
