// The licence challenge mode as the game flow drives it: its special judgement, its 2D display
// and its result screen, and the stage progress in the user data.
#pragma once

#include <cstdint>

// The judgement back to its reset state; the second name is the one used at GAME start.
void lc_reset_judge();
void lc_reset_judge2();
// The judgement is armed (a multi-fight kind).
bool lc_judge_active();
// The 2D display starts its winner step; false when refused.
bool lc_disp_start();
bool lc_disp_busy();
int32_t lc_current_index();
// The current challenge's steps: the type of a stage's step, the step count, and whether the
// current step has a parameter record.
int32_t lc_step_type(int32_t stage);
int32_t lc_step_count();
bool lc_step_exists();
// The special judgement kind and its counter.
bool lc_judge_is_kind(int32_t kind);
void lc_judge_count_up();
// The challenge mode value that the round judge sets and reads.
void lc_set_mode_value(int32_t value);
int32_t lc_mode_value();
// ORs progress bits into a step's byte of the user data.
void lc_store_result(int32_t bits, int32_t stage, int32_t step);
// Pays the points and updates the stage progress.
void lc_record_result();
void lc_record_step();
// The result screen "LICENCE CHALLENGE RESULT".
void lc_result_open();
void lc_result_close();
bool lc_result_alive();
int32_t lc_result_state();

// True in challenge play while a match runs and the current challenge step is of type 16.
bool lc_step_is_type16();
// The challenge's motion scale of a kind: 0.6 for kind 1, 0.7 for kind 2, else 0.5.
float lc_scale_factor(int32_t kind);
// True in challenge play while a match runs and the current challenge step is of type 15.
bool lc_step_is_type15();
// The flag of a fighter's challenge check record.
bool lc_fighter_flag(int32_t player);

// The challenge data file: release it, release it (second path), request it again, poll it and
// complete its loading.
void lc_data_destroy();
void lc_data_destroy2();
void lc_data_reload();
bool lc_data_is_busy();
void lc_data_complete();

// The challenge's 2D display as a match advances: its first and second path, the judgement
// checks of both paths, and its end.
void lc_disp_advance();
void lc_disp_advance2();
void lc_disp_judge_ready();
void lc_disp_judge_ready2();
void lc_close_disp();

// The challenge standing as the stage menu reads it: the current stage, each stage's steps and
// name, the user's progress block with its snapshot, cleared stages, the cleared count and the
// class it reaches.
void lc_set_current_index(int32_t stage);
int32_t lc_stage_step_count(int32_t stage);
int32_t lc_stage_name_id(int32_t stage);
void lc_load_progress();
const uint8_t* lc_progress_block();
bool lc_stage_cleared(int32_t stage, int32_t count);
bool lc_stage_unlocked(int32_t stage);
int32_t lc_cleared_count(const uint8_t* block);
int32_t lc_class_of_count(int32_t count);
int32_t lc_class_value(int32_t count);
int32_t lc_next_class_threshold();
