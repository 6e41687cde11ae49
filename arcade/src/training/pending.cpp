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

// PENDING(training): nothing constructed at load yet; to build: the TaskInputHist, TaskTrnCmn2d, TaskTrnMng and TaskTrnImpl tasks and the per-player training state list.
void static_objects_training() {}

#include "arcade/src/training/trn_cmd_pause.h"

// PENDING(training): the command-training pause actions are not built yet; each one closes the
// menu (-1, taken as the closing state).
int32_t TaskTrnCmdPause::trn_cmd_pause_item_none() { return -1; }
int32_t TaskTrnCmdPause::trn_cmd_pause_open_list() { return -1; }
int32_t TaskTrnCmdPause::trn_cmd_pause_reset() { return -1; }
int32_t TaskTrnCmdPause::trn_cmd_pause_open_disp() { return -1; }
int32_t TaskTrnCmdPause::trn_cmd_pause_open_pos() { return -1; }
int32_t TaskTrnCmdPause::trn_cmd_pause_item_none2() { return -1; }
int32_t TaskTrnCmdPause::trn_cmd_pause_end_confirm2() { return -1; }
int32_t TaskTrnCmdPause::trn_cmd_pause_end_confirm() { return -1; }

#include "arcade/src/training/trn_free_pause.h"

// PENDING(training): the free-training pause actions are not built yet; each one closes the
// menu (state 23).
int32_t TaskTrnFreePause::trn_free_pause_item_none() { return 23; }
int32_t TaskTrnFreePause::trn_free_pause_open_cpu() { return 23; }
int32_t TaskTrnFreePause::trn_free_pause_open_rec() { return 23; }
int32_t TaskTrnFreePause::trn_free_pause_open_list() { return 23; }
int32_t TaskTrnFreePause::trn_free_pause_open_disp() { return 23; }
int32_t TaskTrnFreePause::trn_free_pause_open_pos() { return 23; }
int32_t TaskTrnFreePause::trn_free_pause_item_none2() { return 23; }
int32_t TaskTrnFreePause::trn_free_pause_selconf() { return 23; }
int32_t TaskTrnFreePause::trn_free_pause_selconf2() { return 23; }
int32_t TaskTrnFreePause::trn_free_pause_end_confirm() { return 23; }

#include "arcade/src/training/trn_ai.h"

// PENDING(training): no training dummy yet; its steps do nothing.
void trn_ai_init() {}
void trn_ai_bind(int32_t, RobImpl*) {}
void trn_ai_update() {}
void trn_ai_dest() {}
// PENDING(training): no training command files yet; nothing is requested.
void request_trncmd_file_pair(int32_t, int32_t) {}

#include "arcade/src/training/trn_ai.h"

// PENDING(training): the training dummy is not built yet; it drives no player.
bool trn_ai_active(int32_t) { return false; }
bool trn_ai_get_command(int32_t, int32_t*, uint8_t*, uint8_t*) { return false; }
uint32_t trn_ai_get_input_bits(int32_t) { return 0; }
// PENDING(training): no training dummy yet; it never disables the stance extras.
int32_t trn_ai_query2(int32_t) { return 0; }
// PENDING(training): no training dummy yet; it never asks for a counter hit.
int32_t trn_ai_query(int32_t) { return 0; }

#include "arcade/src/training/training_start.h"

// PENDING(training): the training task is not built yet; nothing starts.
void start_training_impl(int32_t, int32_t) {}
// PENDING(training): the training task is not built yet; it is never alive.
bool cs_training_task_alive() { return false; }
