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
