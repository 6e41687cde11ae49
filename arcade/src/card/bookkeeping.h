// The arcade play bookkeeping: one slot per side from the start of a play to its end, and one
// versus game record, whose results go into the statistics of the MiscData record. Every
// setter ignores a side other than 0 and 1 and a slot that has not started.
#pragma once

#include <cstdint>

struct BestEntry;
struct CharacterRecord;
struct LengthStats;

// The versus game being played (working record, not saved).
struct VersusGame {
    uint8_t active;
    int64_t start_time;
    int32_t winner_chara;
    int32_t loser_chara;
    uint32_t winner_streak;
    int32_t stage;
    uint8_t stage_byte;
    uint8_t flags[4];  // A to D
    uint8_t sudden_death;
    int32_t tag;
    int32_t event_count;
    struct {
        int32_t result_kind;
        int32_t frames;
    } events[10];
};

// The seconds clock of the bookkeeping (the system clock unless a test sets its own).
using BookkeepClock = int64_t (*)();
void bookkeep_set_clock(BookkeepClock clock);

void bookkeep_player_start(int32_t side);
// Character, costume and the player record's name (a null name keeps the slot's name).
void bookkeep_player_selection(int32_t side, int32_t chara, int32_t costume, const char* name);
// The name entered on the result screen.
void bookkeep_player_name(int32_t side, const char* name);
// Course 0 (an ordinary run) and course 1 (a team battle with its three values).
void bookkeep_set_course0(int32_t side);
void bookkeep_set_course1(int32_t side, int32_t value_a, int32_t value_b, int32_t flag_c);
void bookkeep_set_rank(int32_t side, int32_t rank);
// Marks the side's play as one whose player record came from a card.
void bookkeep_set_rank_valid(int32_t side);
void bookkeep_set_stage_reached(int32_t side, int32_t stage);
void bookkeep_set_score(int32_t side, int32_t score);
void bookkeep_set_time(int32_t side, int32_t frames);
void bookkeep_set_consecutive_wins(int32_t side, int32_t wins);
void bookkeep_set_end_kind(int32_t side, int32_t kind);
// Raises the slot's four fighter values to the given ones.
void bookkeep_set_fighter_maxima(int32_t side, int32_t a, int32_t b, int32_t c, int32_t d);
// A continue: the play so far is counted, the slot stays active; saves the backup records.
void bookkeep_player_continue(int32_t side);
// The final end of the side's play: statistics, best tables, slot reset, backup save (its result).
int32_t bookkeep_player_end(int32_t side);
// The statistics of one play (final: the end of the play itself).
void bookkeep_player_end_internal(int32_t side, bool final);
bool bookkeep_is_active(int32_t side);
// The two byte flags of a slot that no step reads: set (non-zero value) or cleared on an active
// slot, cleared with the slot; bookkeep_slot_flags gives them as bits 0 and 1.
void bookkeep_set_slot_flag_a(int32_t side, int32_t value);
void bookkeep_set_slot_flag_b(int32_t side, int32_t value);
uint32_t bookkeep_slot_flags(int32_t side);

void bookkeep_game_vs_start();
// One final round's result kind and length; at most ten are kept.
void bookkeep_add_event(int32_t result_kind, int32_t frames);
void bookkeep_set_match_result(int32_t winner_chara, int32_t loser_chara, int32_t winner_streak);
void bookkeep_set_stage(int32_t stage, int32_t value);
void bookkeep_mark_match_type2();
void bookkeep_mark_rank_change_a();
void bookkeep_mark_rank_change_b();
void bookkeep_mark_excluded();
void bookkeep_mark_sudden_death();
// Closes the game record into the versus statistics; prints "Error: %s: mismatch.\n" when none is open.
void bookkeep_game_vs_end();
// The record while a versus game is open, else null.
VersusGame* bookkeep_get_game_vs();
VersusGame* bookkeep_game_vs_tag(int32_t value);

// The clocks of the operating and play seconds.
void bookkeep_start_play_clock();
void bookkeep_update_clocks();
void bookkeep_restart_operating_clock();
void bookkeep_update_operating_clock();

// Statistics maintenance.
void reset_statistics();
void reset_statistics_and_notify();
void reset_player_slot(int32_t side);
void reset_character_record(int32_t chara);
void reset_best_tables();

// The update steps, each on its own.
void count_length_bucket(uint32_t* buckets, uint32_t seconds);
void add_length_sample(LengthStats* stats, uint32_t seconds);
void merge_length_stats(LengthStats* into, const LengthStats* from);
void count_decade_bucket(uint32_t* counters, uint32_t value);
void count_versus_result(int32_t winner_chara, int32_t loser_chara, uint32_t winner_streak);
void record_best_time(CharacterRecord* record, int32_t frames, const char* name);
void record_best_score(CharacterRecord* record, int32_t score, const char* name);
void record_fighter_maxima(CharacterRecord* record, const int32_t* values);
void count_score_bucket(CharacterRecord* record, int32_t score);
// Offers a value to a best table (its tenth entry, then a stable sort).
void offer_best_wins(int32_t chara, uint32_t wins, const char* name);
void offer_best_score(int32_t chara, int32_t score, const char* name);
void offer_best_time(int32_t chara, uint32_t frames, const char* name);
// The best tables of a side's final end.
void update_best_tables(int32_t side);
