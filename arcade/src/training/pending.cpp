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
