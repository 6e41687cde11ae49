// The licence challenge mode as the game flow drives it: the challenge data and the current
// stage, the special judgement, the fighter rules of kinds 15 and 16, the 2D display, the result
// screen, and the stage progress in the user data.
#pragma once

#include <cstdint>

namespace lc::DB {
struct SParameter;
}

// ---- data and the current stage ------------------------------------------------------------

// The data file: request it again, poll it, parse it, release it.
void lc_data_reload();
bool lc_data_is_loading();
void lc_data_parse();
void lc_data_destroy();
// The stage (0 to 49) of the run being played; the stage menu sets it.
void lc_set_current_index(int32_t n);
int32_t lc_current_index();
// The built-in stage tables: challenge id, step count and title string of stage n (0 past 49).
int32_t lc_challenge_id(int32_t n);
int32_t lc_stage_step_count(int32_t n);
int32_t lc_stage_name_id(int32_t n);
// Step i of the current stage's challenge; the default step when there is none.
lc::DB::SParameter lc_step_param(int32_t i);
// Parsed steps of the current stage's challenge; 0 when missing or not parsed.
int32_t lc_step_count();
// One word of step i.
int32_t lc_step_opponent(int32_t i);
int32_t lc_step_request_value(int32_t i);
int32_t lc_step_request_byte1(int32_t i);
int32_t lc_step_request_byte2(int32_t i);
int32_t lc_step_type(int32_t i);
int32_t lc_step_target(int32_t i);
int32_t lc_step_ai_level(int32_t i);
int32_t lc_step_value8(int32_t i);
int32_t lc_step_win_points(int32_t i);
int32_t lc_step_condition_points(int32_t i);
bool lc_is_none(int32_t v);
bool lc_step_has_condition(int32_t i);
bool lc_step_has_target(int32_t i);
// The step being fought (the running game's stage index; 0 without a game) and whether it has
// a condition.
int32_t lc_fought_step();
bool lc_step_exists();

// ---- progress in the user data -------------------------------------------------------------

constexpr int32_t kLcProgressSize = 1104;
// A progress block at its reset state (byte 0 = 2, the rest 0).
void lc_progress_reset(uint8_t* block);
// The active area's expert flag of the user data.
bool lc_expert_flag();
// ORs the bits into the active area's byte of the step.
void lc_store_result(int32_t bits, int32_t stage, int32_t step);
// Pays the current stage's points of won steps and met conditions, once each.
void lc_record_result();
// Opens the next stage, sets the final flag and awards unlocks by the cleared stages.
void lc_record_step();
void lc_record_stage_progress(int32_t stage, int32_t step_count);
// The snapshot taken by the stage menu.
void lc_load_progress();
const uint8_t* lc_progress_block();
// The user data's block.
uint8_t* lc_user_progress();
bool lc_stage_cleared(int32_t stage, int32_t count);
bool lc_stage_cleared_in(int32_t stage, const uint8_t* block);
int32_t lc_stage_cleared_now(int32_t stage);
bool lc_stage_unlocked(int32_t stage);
int32_t lc_cleared_count(const uint8_t* block);
int32_t lc_class_of_count(int32_t c);
int32_t lc_class_threshold(int32_t cls);
int32_t lc_class_value(int32_t c);
int32_t lc_next_class_threshold();

// ---- the special judgement -----------------------------------------------------------------

// The judgement back to its reset state; the second name is the one used at GAME start.
void lc_reset_judge();
void lc_reset_judge2();
void lc_judge_arm(int32_t kind, int32_t limit);
void lc_judge_count_up();
void lc_judge_finish();
bool lc_judge_is_kind(int32_t kind);
bool lc_judge_is(int32_t kind);
// Armed (kind 8 or 20); armed and below its limit; armed and at its limit.
bool lc_judge_active();
bool lc_judge_running();
bool lc_judge_reached();
int32_t lc_judge_count();
int32_t lc_judge_limit();
// The life carried from round to round while kind 8 is armed.
void lc_set_mode_value(int32_t value);
int32_t lc_mode_value();
// The display's latest verdict, or an armed judgement with the player the match winner.
bool lc_condition_met();

// ---- fighter rules -------------------------------------------------------------------------

// True in challenge play while a match runs and the step being fought is of type 16 (15).
bool lc_step_is_type16();
bool lc_step_is_type15();
// The challenge's motion scale of a kind: 0.6 for kind 1, 0.7 for kind 2, else 0.5.
float lc_scale_factor(int32_t kind);
// The chain record of a side: the rule set its recover frame on the last check.
bool lc_fighter_flag(int32_t side);

// ---- 2D display ----------------------------------------------------------------------------

// "LICENCE CHALLENGE 2D" and the versus task's requests; each answers whether it acted.
void lc_disp_open();
void lc_close_disp();
bool lc_disp_verdict();
bool lc_disp_show_head();
bool lc_disp_round_start();
bool lc_disp_advance();
bool lc_disp_winner();

// ---- result screen -------------------------------------------------------------------------

// "LICENCE CHALLENGE RESULT".
void lc_result_open();
void lc_result_close();
bool lc_result_ready();
bool lc_result_done();
