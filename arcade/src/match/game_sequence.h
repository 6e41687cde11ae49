// The game in progress: who has joined it and what they chose.
#pragma once

#include <cstdint>

class GameState;
class VersusState;

class GameSequence {
public:
    // Whether side 0 or 1 has joined the game.
    bool is_entered(int32_t side) const;
    // Side of the player who started the game; 2 when none.
    int32_t get_entry_side() const;
    // Joins a side (mode 1: a challenger; kind 0 entry, 1 continue, 2 join in a match); false
    // when the side is not 0 or 1, has joined already or may not start.
    bool enter_player(int32_t side, int32_t mode, int32_t kind);
    // Removes a side and resets its selection; false when it had not joined.
    bool leave_player(int32_t side);
    void set_selection(int32_t side, int32_t chara, int32_t costume, int32_t color, int32_t option);
    // Character 21 and -1 values.
    void clear_selection(int32_t side);
    // Applies the selection to the match entries of the versus state.
    void commit_selection();
    // The other side becomes the entry side; the run state is reset.
    void switch_entry_side();
    GameState* get_game_state();
    VersusState* get_versus_state();
};

// The game in progress; null when no game runs.
GameSequence* get_game_sequence();
// Frees an ordinary game in progress; false when there is none.
bool destroy_game_sequence();

class PlayerRecord;
class RoundState;
class TraceRecorder;

// The single-player run of the game in progress.
class GameState {
public:
    // 0 ordinary run, 1 team battle, other kinds; -1 none.
    int32_t get_game_kind() const;
    void set_game_kind(int32_t kind);
    int32_t get_route() const;
    void set_route(int32_t route);
    // The two team-battle values of the course set-up.
    void set_kot_value_a(int32_t value);
    void set_kot_value_b(int32_t value);
    int32_t get_stage_index() const;
    int32_t get_stage_reached() const;
    int32_t get_total_time() const;
    int32_t get_total_score() const;
    int32_t get_continue_count() const;
    // One of the three bonus counters of the run (0 to 2).
    int32_t get_bonus_counter(int32_t index) const;
    bool is_final_stage() const;
    // The current match is the run's last one.
    bool is_last_stage() const;
    bool is_course_complete() const;
    void add_play_time(int32_t frames);
    void add_score(int32_t points);
    // Adds the match's score-event counters (the first set) and its play counters (the second).
    void merge_score_events(const VersusState* versus);
    void merge_play_counters(const VersusState* versus);
    void advance_stage();
    // The run's match count + 1, at most 999.
    void count_match();
    // Resets the run's state for a re-match after a continue.
    void reset_match_state();
    void free_kotrial_data();
    void reset();
};

// The match being played.
class VersusState {
public:
    // 0 one player against the computer, 1 two players, 2 the end of a finished two-player game.
    int32_t get_match_kind() const;
    // 0 or 1; 2 undecided.
    int32_t get_winner_side() const;
    int32_t get_loser_side() const;
    // The human side of a one-player match.
    int32_t get_player_side() const;
    int32_t get_chara(int32_t side) const;
    int32_t get_costume(int32_t side) const;
    int32_t get_color(int32_t side) const;
    int32_t get_option(int32_t side) const;
    int32_t get_round_wins(int32_t side) const;
    // The result kind of the last round (1 perfect, 3 ring out).
    int32_t get_round_result() const;
    const RoundState* get_round_state() const;
    int32_t get_fight_frames() const;
    void clear_fight_frames();
    int32_t get_match_score() const;
    void clear_match_score();
    bool side_has_card(int32_t side) const;
    // A two-player match after which the two-player game ends.
    bool two_player_finish() const;
    bool is_result_excluded() const;
    // The match's statistic counters (fifth +1 when a is above 4, sixth when b is at least 60)
    // and the counter of rounds the entry side did not win.
    void count_score_events_5_6(int32_t a, int32_t b);
    void count_score_event_3();
    TraceRecorder* get_trace_recorder();
    // Record updates of the player side's record.
    void record_match_result();
    void record_team_result();
    void record_course_end(int32_t stage_reached, int32_t counter);
    void record_course_score(int32_t score, int32_t stage_reached, int32_t continues, int32_t counter);
    void record_course_time(int32_t counter);
    void hook_record_begin();
    void hook_record_commit();
    // Copies both player records into the item system and lets it write the card records.
    void sync_player_records(int32_t value);
};

class RoundState {
public:
    // Winner of the last round: 0, 1; 2 for a draw or none.
    int32_t get_round_winner() const;
};

// The per-player record of the game in progress.
class PlayerRecord {
public:
    // Card data present.
    bool has_card() const;
    // The two selection bytes of a record without card data.
    void set_select_values(uint8_t value0, uint8_t value1);
};
