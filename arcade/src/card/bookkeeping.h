// The arcade play bookkeeping: one slot per side from the start of a play to its end. Every
// setter ignores a side other than 0 and 1 and a slot that has not started.
#pragma once

#include <cstdint>

void bookkeep_player_start(int32_t side);
// Ends the side's play and saves the backup records.
void bookkeep_player_end(int32_t side);
// Course 0 (an ordinary run) and course 1 (a team battle with its three values).
void bookkeep_set_course0(int32_t side);
void bookkeep_set_course1(int32_t side, int32_t value_a, int32_t value_b, int32_t flag_c);
void bookkeep_set_stage_reached(int32_t side, int32_t stage);
void bookkeep_set_score(int32_t side, int32_t score);
void bookkeep_set_time(int32_t side, int32_t frames);
void bookkeep_set_end_kind(int32_t side, int32_t kind);
// Marks the side's play as one with card data.
void bookkeep_set_card_mark(int32_t side);
// A continue of the side's play, and the start of a versus game.
void bookkeep_player_continue(int32_t side);
void bookkeep_game_vs_start();
// The versus game record.
void bookkeep_player_selection(int32_t side, int32_t chara, int32_t costume, const char* name);
void bookkeep_player_stats(int32_t side, int32_t a, int32_t b, int32_t c, int32_t d);
void bookkeep_add_event(int32_t result_kind, int32_t frames);
void bookkeep_set_streak(int32_t side, int32_t streak);
void bookkeep_mark_item_match();
void bookkeep_mark_rank_change_a();
void bookkeep_mark_rank_change_b();
void bookkeep_mark_sudden_death();
void bookkeep_mark_excluded();
void bookkeep_set_match_result(int32_t winner_chara, int32_t loser_chara, int32_t winner_streak);
void bookkeep_set_stage(int32_t stage, int32_t value);
// Closes the game record; prints "Error: %s: mismatch.\n" when none is open.
void bookkeep_game_vs_end();
void save_backup_records();
