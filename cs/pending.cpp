// Placeholders of the console system data until it exists.
#include "cs/system_data.h"
#include "port/mode_steps.h"
#include "cs/cs_systems.h"

namespace {
UserSettings g_placeholder_settings{};
}

// PENDING(cs): the settings block of no user, all volumes 0, until the system data exists.
UserSettings* get_user_settings() { return &g_placeholder_settings; }
// PENDING(cs): keeps the values; no sound level is applied until the sound layer exists.
void set_user_sound_settings(const int32_t* volumes)
{
    for (int i = 0; i < 3; ++i) g_placeholder_settings.volume[i] = volumes[i];
}
// PENDING(cs): no users and no listeners yet.
void system_data_init_users() {}
// PENDING(cs): no platform or user handling yet.
void system_data_poll() {}
// PENDING(cs): no listeners yet.
void system_data_unregister_events() {}

#define KOVRA_PENDING_STEPS(name) \
    bool name##_init() { return true; } \
    bool name##_ctrl() { return true; } \
    bool name##_dest() { return true; }

// PENDING(cs): the terminal mode finishes at once.
KOVRA_PENDING_STEPS(mode_cs_term)
// PENDING(cs): the training mode finishes at once.
KOVRA_PENDING_STEPS(mode_cs_training)
// PENDING(cs): the online mode finishes at once.
KOVRA_PENDING_STEPS(mode_online)
// PENDING(cs): customize finishes at once.
KOVRA_PENDING_STEPS(sub_cs_term_customize)
// PENDING(cs): replay play finishes at once.
KOVRA_PENDING_STEPS(sub_cs_term_replay_play)
// PENDING(cs): last play finishes at once.
KOVRA_PENDING_STEPS(sub_cs_term_last_play)
// PENDING(cs): clip play finishes at once.
KOVRA_PENDING_STEPS(sub_cs_term_clip_play)
// PENDING(cs): training finishes at once.
KOVRA_PENDING_STEPS(sub_cs_training)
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
void create_option_task() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_option_task() {}

// PENDING(cs): not built yet; nothing is created.
void create_option_control_task() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_option_control_task() {}

// PENDING(cs): not built yet; nothing is created.
void create_sync_io_task() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_sync_io_task() {}

// PENDING(cs): not built yet; nothing is created.
void create_system_data() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_system_data() {}

// PENDING(cs): not built yet; nothing is created.
void create_replay_window_task() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_replay_window_task() {}

// PENDING(cs): not built yet; nothing is created.
void create_term_replay_buffer() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_term_replay_buffer() {}

// PENDING(cs): not built yet; nothing is created.
void create_card_selector_task() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_card_selector_task() {}

// PENDING(cs): not built yet; nothing is created.
void create_data_selector_task() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_data_selector_task() {}

// PENDING(cs): not built yet; nothing is created.
void create_data_selector_pair() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_data_selector_pair() {}

// PENDING(cs): not built yet; nothing is created.
void create_lc_result_task() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_lc_result_task() {}

// PENDING(cs): not built yet; nothing is created.
void create_lc_disp_task() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_lc_disp_task() {}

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

// PENDING(cs): not built yet; nothing is created.
void create_pause_task() {}
// PENDING(cs): not built yet; nothing to destroy.
void destroy_pause_task() {}

#include "cs/sync_io.h"

// PENDING(cs): no online input exchange yet.
void sync_io_input_hook() {}
