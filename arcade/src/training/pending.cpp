// Placeholders of the training mode until it exists.
#include "arcade/src/training/training_systems.h"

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

// PENDING(training): the training tasks are not constructed at load yet; to build: TaskTrnMng and
// TaskTrnImpl.
void static_objects_training_tasks() {}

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


#include "arcade/src/training/trn_input_hist.h"
#include "arcade/src/training/trn_frame_disp.h"

// PENDING(training): the display settings menu is not built yet; it keeps no player.
void trn_disp_menu_store_player(TrnDispMenu*, int32_t) {}
// PENDING(training): the display settings menu is not built yet; its defaults apply: nothing shown,
// hit history on.
void trn_disp_menu_apply(TrnDispMenu*)
{
    for (int32_t player = 0; player < 2; ++player) {
        set_trn_hud_player(player, false, false);
        set_frame_disp_player(player, false);
    }
    set_hit_hist_enabled(true);
}

#include "arcade/src/training/training_start.h"

// PENDING(training): the training task is not built yet; nothing starts.
void start_training_impl(int32_t, int32_t) {}
// PENDING(training): the training task is not built yet; it is never alive.
bool cs_training_task_alive() { return false; }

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
