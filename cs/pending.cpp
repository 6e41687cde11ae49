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
// PENDING(cs): replay play finishes at once.
KOVRA_PENDING_STEPS(sub_cs_term_replay_play)
// PENDING(cs): last play finishes at once.
KOVRA_PENDING_STEPS(sub_cs_term_last_play)
// PENDING(cs): clip play finishes at once.
KOVRA_PENDING_STEPS(sub_cs_term_clip_play)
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






#include "cs/term_replay.h"

// PENDING(cs): no replay buffer yet; there is nothing to empty.
void term_replay_reset() {}


#include "cs/licence_challenge.h"

// PENDING(cs): no challenge play yet; never a type-16 step.
bool lc_step_is_type16() { return false; }
// PENDING(cs): no challenge play yet; the scale of kind 0 for every kind.
float lc_scale_factor(int32_t) { return 0.5f; }
// PENDING(cs): no challenge play yet; never a type-15 step.
bool lc_step_is_type15() { return false; }
// PENDING(cs): no challenge play yet; no fighter check is flagged.
bool lc_fighter_flag(int32_t) { return false; }
// PENDING(cs): no challenge judgement yet.
void lc_reset_judge() {}
// PENDING(cs): no challenge judgement yet.
void lc_reset_judge2() {}
// PENDING(cs): no challenge judgement yet; never armed.
bool lc_judge_active() { return false; }
// PENDING(cs): no challenge display yet; refused.
bool lc_disp_start() { return false; }
// PENDING(cs): no challenge display yet; idle.
bool lc_disp_busy() { return false; }
// PENDING(cs): no challenge progress yet; the first challenge.
int32_t lc_current_index() { return 0; }
// PENDING(cs): no challenge progress yet; nothing is stored.
void lc_store_result(int32_t, int32_t, int32_t) {}
// PENDING(cs): no challenge progress yet.
void lc_record_result() {}
// PENDING(cs): no challenge progress yet.
void lc_record_step() {}
// PENDING(cs): no challenge result screen yet; nothing starts.
void lc_result_open() {}
// PENDING(cs): no challenge result screen yet.
void lc_result_close() {}
// PENDING(cs): no challenge result screen yet; never alive.
bool lc_result_alive() { return false; }
// PENDING(cs): no challenge result screen yet.
int32_t lc_result_state() { return 0; }

#include "cs/pause.h"

// PENDING(cs): no pause menu yet; nothing starts.
void open_pause() {}
// PENDING(cs): no pause menu yet.
void close_pause() {}

#include "cs/term_replay.h"

// PENDING(cs): no terminal replay buffer yet; nothing is kept.
bool term_replay_recordable() { return false; }
// PENDING(cs): no terminal replay buffer yet; nothing is copied.
bool cs_trace::close_replay_data() { return false; }


// PENDING(cs): nothing constructed at load yet; to build: the data selector's PagerTest object, whose construction runs its self-test.
void static_objects_data_select() {}
// PENDING(cs): nothing constructed at load yet; to build: the challenge data with its File request, the special judgement and the two versus-analysis records.
void static_objects_licence_challenge() {}

#include "cs/cs_state.h"

// PENDING(cs): no online rooms yet; never ranked.
bool is_ranked_online_match() { return false; }
// PENDING(cs): no challenge yet; no step type.
int32_t lc_step_type(int32_t) { return -1; }
// PENDING(cs): no challenge yet; the step count of an ordinary course.
int32_t lc_step_count() { return 8; }
// PENDING(cs): no challenge yet; no parameter record.
bool lc_step_exists() { return false; }
// PENDING(cs): no challenge yet; no special judgement.
bool lc_judge_is_kind(int32_t) { return false; }
// PENDING(cs): no challenge yet; nothing is counted.
void lc_judge_count_up() {}
// PENDING(cs): no challenge yet; the value is not kept.
void lc_set_mode_value(int32_t) {}
// PENDING(cs): no challenge yet; no value.
int32_t lc_mode_value() { return 0; }

#include "cs/cs_state.h"

// PENDING(cs): no training displays yet.
void reset_training_displays() {}
// PENDING(cs): no training displays yet.
void open_replay_displays() {}

#include "cs/system_data.h"


#include "cs/licence_challenge.h"

// PENDING(cs): no challenge data yet.
void lc_data_destroy() {}
// PENDING(cs): no challenge data yet.
void lc_data_destroy2() {}
// PENDING(cs): no challenge data yet.
void lc_data_reload() {}
// PENDING(cs): no challenge data yet; nothing loads.
bool lc_data_is_busy() { return false; }
// PENDING(cs): no challenge data yet.
void lc_data_complete() {}

// PENDING(cs): no challenge display yet.
void lc_disp_advance() {}
// PENDING(cs): no challenge display yet.
void lc_disp_advance2() {}
// PENDING(cs): no challenge display yet.
void lc_disp_judge_ready() {}
// PENDING(cs): no challenge display yet.
void lc_disp_judge_ready2() {}
// PENDING(cs): no challenge display yet.
void lc_close_disp() {}


#include "cs/sync_io.h"

// PENDING(cs): the lock-step exchange is not built yet; it never runs.
bool sync_io_alive() { return false; }
bool sync_io_is_active() { return false; }
int32_t sync_io_get_input(int32_t) { return 0; }
#include "cs/data_selector.h"

// PENDING(cs): no customize-card selector yet; nothing opens.
void open_data_selector(int32_t, int32_t, int32_t) {}
// PENDING(cs): no customize-card selector yet; it answers cancelled.
int32_t data_selector_result(int32_t) { return 1; }
// PENDING(cs): no customize-card selector yet; no choice.
int32_t data_selector_choice(int32_t) { return -1; }
// PENDING(cs): no option menus yet; none is open.
bool option_menu_is_open(int32_t) { return false; }
// PENDING(cs): no option menus yet; nothing opens.
void open_option_menu(int32_t, int32_t, int32_t) {}

#include "cs/data_selector.h"

// PENDING(cs): no card selector yet; it does not start.
Task* open_card_selector(int32_t) { return nullptr; }
// PENDING(cs): no card selector yet; never decided.
int32_t card_selector_result() { return 1; }
// PENDING(cs): no card selector yet; no card.
int32_t card_selector_choice() { return -1; }
// PENDING(cs): no card selector yet; nothing to clear.
void reset_card_selector_decided() {}

// PENDING(cs): no terminal replay buffer yet; it is empty.
bool term_replay_available() { return false; }
// PENDING(cs): no terminal replay buffer yet; nothing is read.
void term_replay_read() {}
// PENDING(cs): no terminal replay buffer yet; the read has ended.
bool term_replay_load() { return false; }

// PENDING(cs): no challenge data yet; nothing is kept.
void lc_set_current_index(int32_t) {}
// PENDING(cs): no challenge data yet; no steps.
int32_t lc_stage_step_count(int32_t) { return 0; }
// PENDING(cs): no challenge data yet; no name.
int32_t lc_stage_name_id(int32_t) { return 23052; }
// PENDING(cs): no challenge progress yet; no snapshot is taken.
void lc_load_progress() {}
// PENDING(cs): no challenge progress yet; no snapshot.
const uint8_t* lc_progress_block() { return nullptr; }
// PENDING(cs): no challenge progress yet; nothing is cleared.
bool lc_stage_cleared(int32_t, int32_t) { return false; }
// PENDING(cs): no challenge progress yet; only stage 0 is open.
bool lc_stage_unlocked(int32_t stage) { return stage == 0; }
// PENDING(cs): no challenge progress yet; nothing cleared.
int32_t lc_cleared_count(const uint8_t*) { return 0; }
// PENDING(cs): no challenge classes yet; class 0.
int32_t lc_class_of_count(int32_t) { return 0; }
// PENDING(cs): no challenge classes yet; no icon.
int32_t lc_class_value(int32_t) { return 0; }
// PENDING(cs): no challenge classes yet; no next class.
int32_t lc_next_class_threshold() { return -1; }
