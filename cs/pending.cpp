// Placeholders of the console system data until it exists.
#include "cs/system_data.h"
#include "port/mode_steps.h"
#include "cs/cs_systems.h"

#define KOVRA_PENDING_STEPS(name) \
    bool name##_init() { return true; } \
    bool name##_ctrl() { return true; } \
    bool name##_dest() { return true; }

// PENDING(cs): the online mode finishes at once.
KOVRA_PENDING_STEPS(mode_online)
// PENDING(cs): online start-up finishes at once.
KOVRA_PENDING_STEPS(sub_online_startup)
// PENDING(cs): the online selector finishes at once.
KOVRA_PENDING_STEPS(sub_online_selector)
// PENDING(cs): the online menu finishes at once.
KOVRA_PENDING_STEPS(sub_online_menu)
// PENDING(cs): matching finishes at once.
KOVRA_PENDING_STEPS(sub_online_matching)
// PENDING(cs): the online game finishes at once.
KOVRA_PENDING_STEPS(sub_online_game)
// PENDING(cs): the online result finishes at once.
KOVRA_PENDING_STEPS(sub_online_over)

// PENDING(cs): not built yet; nothing is created.
void create_sync_io_task() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_sync_io_task() {}

// PENDING(cs): not built yet; nothing is created.
void create_online_error_window() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_online_error_window() {}

// PENDING(cs): not built yet; nothing is created.
void create_multi_bg_task() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_multi_bg_task() {}

// PENDING(cs): not built yet; nothing is created.
void create_multi_warning_task() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_multi_warning_task() {}

// PENDING(cs): not built yet; nothing is created.
void create_multi_menu_task() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_multi_menu_task() {}

// PENDING(cs): not built yet; nothing is created.
void create_multi_sel_chara_task() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_multi_sel_chara_task() {}

// PENDING(cs): not built yet; nothing is created.
void create_multi_observer_task() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_multi_observer_task() {}

// PENDING(cs): not built yet; nothing is created.
void create_multi_rnkchg_task() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_multi_rnkchg_task() {}

// PENDING(cs): not built yet; nothing is created.
void create_multi_result_task() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_multi_result_task() {}


#include "cs/sync_io.h"

// PENDING(cs): no online input exchange yet.
void sync_io_input_hook() {}

#include "cs/cs_state.h"

// PENDING(cs): no online rooms yet; never ranked.
bool is_ranked_online_match() { return false; }
#include "cs/system_data.h"


#include "cs/licence_challenge.h"

#include "cs/sync_io.h"

// PENDING(cs): the lock-step exchange is not built yet; it never runs.
bool sync_io_alive() { return false; }
bool sync_io_is_active() { return false; }
int32_t sync_io_get_input(int32_t) { return 0; }

#include "cs/cs_state.h"

// PENDING(cs): no online rooms yet; there is no rank line to print.
void disp_online_rank_info(int32_t, float, float, int32_t, float) {}
