// The game mode GAME: the character select (SELECTOR), the match set-up (MODE_SELECTOR), the
// versus match (VS) and the end of the run (GAMEOVER), and the three match-phase listeners
// that VS registers to carry each match's result into the players' records.
#pragma once

#include <cstdint>

// What the decisions after a finished match read and do. The game mode runs them on the game
// in progress; the reads are asked at the moment the decision needs them, because the actions
// before change what they answer (a winning challenger takes the game over and resets the run,
// a won match advances the run's stage).
class GameFlow {
public:
    virtual ~GameFlow() = default;

    // Reads.
    virtual int32_t match_kind() = 0;  // 0 one player, 1 two players, 2 end of a two-player game
    virtual int32_t winner() = 0;      // 0, 1; 2 undecided
    virtual int32_t entry_side() = 0;  // 2 none
    virtual bool is_joined(int32_t side) = 0;
    virtual int32_t game_kind() = 0;   // 0 ordinary run, 1 team battle; -1 none
    virtual int32_t play_mode() = 0;
    virtual bool two_player_finish() = 0;
    virtual bool is_final_stage() = 0;
    virtual bool is_run_cleared() = 0;
    virtual bool challenge_idle() = 0;  // the challenge display and its judge are idle

    // Actions.
    virtual void switch_entry_side() = 0;
    virtual void count_match() = 0;
    virtual void leave(int32_t side) = 0;
    virtual void set_end_kind(int32_t side, int32_t kind) = 0;
    // Stores the run's end into the side's bookkeeping: its total time (with_time), its
    // current stage plus stage_add and its total score (with_score).
    virtual void book_run_end(int32_t side, bool with_time, int32_t stage_add, bool with_score) = 0;
    virtual void start_vs_finish_ending() = 0;
    // The run's ending with outcome 1 cleared or 0 lost; team_flags takes its two further
    // flags from the team-battle status.
    virtual void start_run_ending(uint8_t outcome, bool team_flags) = 0;
    // Adds a won match to the run: score, match score cleared, counters (both sets or only the
    // first), stage advanced.
    virtual void count_win(bool both_counter_sets) = 0;
    virtual void sync_records() = 0;
    virtual void setup_match_entries() = 0;
    virtual void set_team_menu_entry_state(int32_t state) = 0;
    // The run's match state and entries set up again and the versus task reset.
    virtual void restart_match() = 0;
};

// The sub-mode after a finished match, carrying out what that decision does on the way.
int32_t vs_next_sub_mode(GameFlow& flow);
// VS once the versus task has finished (outside play mode 4): the sub-mode to request, or 48
// when none is requested (a lost one-player match played again in the same VS).
int32_t vs_match_finished(GameFlow& flow);

// The match-phase listeners, registered by VS on the hooks 9 (judge), 15 (winner) and 16
// (game over) with no object.
void on_vs_judge(void* object, void* argument);
void on_vs_winner(void* object, void* argument);
void on_vs_game_over(void* object, void* argument);

// A pending soft reset returns to the title, a pending invitation to the menu (both taken every
// frame, the soft reset first, so an invitation pending with it is dropped): sounds stopped and
// the message printed. The ctrl step of the GAME, CS_TERM and CS_TRAINING modes.
void take_console_interrupts();
