/*
 * Drives the game mode and its sub-modes for character selection, match set-up, the match itself
 * and the game over. Each has an init, a ctrl that is polled while it runs and a dest. The
 * selection is copied into the game sequence, the set-up step turns it into match entries, and VS
 * starts the versus task and listens to its events. After a match the rules behind
 * vs_next_sub_mode choose what follows, asking and changing the game through the GameFlow
 * interface. The game sequence and its versus and game states are shared by these steps and
 * fetched anew on each call, since they may be absent.
 */
#include "arcade/src/main/game_mode.h"

#include <algorithm>

#include "arcade/src/card/bookkeeping.h"
#include "arcade/src/card/icrw.h"
#include "arcade/src/card/icrw_info.h"
#include "arcade/src/card/item_main.h"
#include "arcade/src/card/operator_settings.h"
#include "arcade/src/match/game_continue.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/match/game_vs.h"
#include "arcade/src/match/kotrial_status.h"
#include "arcade/src/match/match_bookkeeping.h"
#include "arcade/src/match/trace_recorder.h"
#include "arcade/src/rob/rob_load.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/score/game_score.h"
#include "arcade/src/select/main_menu.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/selector.h"
#include "arcade/src/select/wait_screen.h"
#include "arcade/src/sound/sound.h"
#include "arcade/prj/closing_service.h"
#include "cs/licence_challenge.h"
#include "cs/pause.h"
#include "cs/system_data.h"
#include "cs/term_replay.h"
#include "fw/prj/prj_assert.h"
#include "port/arcade_stubs.h"
#include "port/credit.h"
#include "port/cs_pad.h"
#include "port/cs_stubs.h"
#include "port/hook.h"
#include "port/information.h"
#include "port/mode.h"
#include "port/mode_steps.h"
#include "port/module_entry.h"
#include "port/platform_system.h"
#include "port/task.h"
#include "sl/qel_sl_shared_state.h"

namespace {

// Hook events of the versus task that VS listens to.
constexpr int32_t kHookJudge = 9;
constexpr int32_t kHookWinner = 15;
constexpr int32_t kHookGameOver = 16;

// Information strip kinds of the game.
constexpr int32_t kInfoInGame = 3;
constexpr int32_t kInfoGameOver = 4;

// Play modes the game mode tells apart.
constexpr int32_t kPlayModeScoreAttack = 1;
constexpr int32_t kPlayModeChallenge = 2;
constexpr int32_t kPlayModeTeamCourse = 3;
constexpr int32_t kPlayModeVersus = 4;

// State of the unit.
int32_t selector_done = 0;  // SELECTOR has copied the select results into the game
int32_t setup_stage = 0;    // MODE_SELECTOR: 1 after init, 2 once the start checks passed

// Side 2 stands for no side: 0 gives 1, 1 gives 0, and any other value gives 2, which is_side
// rejects.
int32_t other_side(int32_t side) { return side == 0 ? 1 : side == 1 ? 0 : 2; }

bool is_side(int32_t side) { return side == 0 || side == 1; }

void set_information_kind(int32_t kind) { set_task_kind(information_task(), kind); }

// The run's ending flag that the ending and the course score receive: the run was continued.
uint8_t run_ending_flag(const GameState* state) { return state->get_continue_count() != 0 ? 1 : 0; }

int32_t operator_setting(int32_t index)
{
    // The settings are an array of pointers indexed by setting. Without the array a setting reads
    // as 0, so a permission such as continuing counts as refused.
    WrapInterface** settings = get_operator_settings();
    return settings ? get_setting_value(settings + index) : 0;
}

void stop_game_sounds()
{
    stop_sound_ports_1_4();
    for (int32_t stream = 0; stream < 3; ++stream) stop_sound_stream(stream);
}

// Both flag words of player 0's pad record in the SDK state: both end bits in the first word
// and either in the second end a one-player run at once.
bool sdk_pad_ends_run()
{
    const qel::sl::shared_state* state = qel::sl::current_state();
    // The record's words may be read only after the state, the pad count and the pointer have been
    // checked.
    if (!state || state->pad_count == 0 || !state->pads) return false;
    const uint32_t* words = static_cast<const uint32_t*>(state->pads);
    // The two words are tested differently. With 0xC00 and 0x400 the run ends; with 0x800 and
    // 0xC00 it does not, because the first word lacks one of its two bits.
    return (words[0] & 0xC00u) == 0xC00u && (words[1] & 0xC00u) != 0;
}

// The human side's record entries of the run, by the run's game kind.
void record_course_entry(VersusState* versus, const GameState* state, int32_t kind)
{
    // The third bonus counter is used for each kind. Kind 0 records the sum of all three, so
    // counters 2, 1 and 4 are recorded as 7, whereas the other kinds would pass on only the 4.
    const int32_t counter3 = state->get_bonus_counter(2);
    if (kind == 0) {
        const int32_t counters = state->get_bonus_counter(0) + state->get_bonus_counter(1) + counter3;
        versus->record_course_score(state->get_total_score(), state->get_stage_reached(), state->get_continue_count(),
                                    counters);
    } else if (kind == 1) {
        versus->record_course_end(state->get_stage_reached(), counter3);
    } else {
        versus->record_course_time(counter3);
    }
}

void record_update(VersusState* versus, const GameState* state, int32_t kind)
{
    // The entries have to be written between the begin and commit hooks. The game kind decides
    // which entry record_course_entry writes.
    versus->hook_record_begin();
    record_course_entry(versus, state, kind);
    versus->hook_record_commit();
}

// The decisions over the game in progress (all three records present).
class LiveGameFlow final : public GameFlow {
public:
    // The three pointers are borrowed and used without null tests, so a flow may be built only
    // after get_game_records has returned true. Callers keep it on the stack for a single
    // decision.
    LiveGameFlow(GameSequence* game, VersusState* versus, GameState* state)
        : game_(game), versus_(versus), state_(state)
    {
    }

    int32_t match_kind() override { return versus_->get_match_kind(); }
    int32_t winner() override { return versus_->get_winner_side(); }
    int32_t entry_side() override { return game_->get_entry_side(); }
    // The range check comes first because other_side can hand in 2, which must read as not joined.
    bool is_joined(int32_t side) override { return is_side(side) && game_->is_entered(side); }
    int32_t game_kind() override { return state_->get_game_kind(); }
    int32_t play_mode() override { return get_play_mode(); }
    bool two_player_finish() override { return versus_->two_player_finish(); }
    bool is_final_stage() override { return state_->is_final_stage(); }
    bool is_run_cleared() override { return state_->is_course_complete(); }
    bool challenge_idle() override { return !lc_disp_verdict() && !lc_judge_active(); }

    void switch_entry_side() override { game_->switch_entry_side(); }
    void count_match() override { state_->count_win(); }
    void leave(int32_t side) override { game_->leave_player(side); }
    void set_end_kind(int32_t side, int32_t kind) override { bookkeep_set_end_kind(side, kind); }
    void book_run_end(int32_t side, bool with_time, int32_t stage_add, bool with_score) override
    {
        // The stage is booked as the current index plus stage_add; with index 4 and an addend of 1
        // the books show 5. Time and score are booked only when the caller asks for them.
        if (with_time) bookkeep_set_time(side, state_->get_total_time());
        bookkeep_set_end_kind(side, 0);
        bookkeep_set_stage_reached(side, state_->get_stage_index() + stage_add);
        if (with_score) bookkeep_set_score(side, state_->get_total_score());
    }
    // The leading :: is required: without it the call would find this member and recurse without
    // end.
    void start_vs_finish_ending() override { ::start_vs_finish_ending(); }
    void start_run_ending(uint8_t outcome, bool team_flags) override
    {
        uint8_t flag1 = 0;
        uint8_t flag2 = 0;
        // The two flags are read only for team-course endings; otherwise, and when there is no
        // status, both stay 0.
        const KoTrialStatus* status = team_flags ? get_kotrial_status() : nullptr;
        if (status) {
            flag1 = status->ending_flag_1();
            flag2 = status->ending_flag_2();
        }
        start_ending(state_->get_game_kind(), outcome, game_->get_entry_side(), run_ending_flag(state_), flag1, flag2);
    }
    void count_win(bool both_counter_sets) override
    {
        // The match score has to be added to the run before the next line clears it. The stage is
        // advanced last, after the match's events and counters have been merged.
        state_->add_score(versus_->get_match_score());
        versus_->clear_match_score();
        state_->merge_score_events(versus_);
        if (both_counter_sets) state_->merge_play_counters(versus_);
        state_->advance_stage();
    }
    void sync_records() override
    {
        versus_->sync_player_records(0);
        // With card data on an odd stage the platform would get a timer of 180 here.
    }
    void setup_match_entries() override { ::setup_match_entries(game_); }
    void set_team_menu_entry_state(int32_t state) override { ::set_team_menu_entry_state(state); }
    void restart_match() override
    {
        // The continue is counted before the new match is set up. From then on run_ending_flag
        // reports 1 for this run.
        state_->add_continue();
        ::setup_match_entries(game_);
        game_vs_reset();
    }

private:
    GameSequence* game_;
    VersusState* versus_;
    GameState* state_;
};

// The three records of the game in progress; false (and nulls) when any is missing.
struct GameRecords {
    GameSequence* game = nullptr;
    VersusState* versus = nullptr;
    GameState* state = nullptr;
};

bool get_game_records(GameRecords* out)
{
    // Each pointer is filled as far as its record exists, even when the result is false. A caller
    // that ignores the result can therefore still use the game alone, but must test each pointer.
    out->game = get_game_sequence();
    out->versus = out->game ? out->game->get_versus_state() : nullptr;
    out->state = out->game ? out->game->get_game_state() : nullptr;
    return out->game && out->versus && out->state;
}

// The single-player rule (match kind 0).
int32_t won_and_going_on(GameFlow& flow)
{
    // The records are brought up to date before the run moves on to its next match.
    flow.sync_records();
    return SUB_VS;
}

int32_t single_player_next(GameFlow& flow)
{
    // Decides after a one-player match. Game kinds other than 0 and 1 simply play another match;
    // kind 1 is the team course that setup_single_run sets up, and kind 0 the ordinary run.
    const int32_t kind = flow.game_kind();
    if (kind != 0 && kind != 1) return SUB_VS;
    const int32_t entry = flow.entry_side();
    const bool lost = flow.winner() != entry;

    if (kind == 1) {
        if (lost) {
            // The entry side is still joined after a loss when the player continued, or in the
            // team course, where on_vs_winner does not remove the loser.
            if (flow.is_joined(entry)) return SUB_VS;
            flow.start_run_ending(0, false);
            return SUB_GAMEOVER;
        }
        // The win has to be counted before the questions below, since counting advances the stage
        // that the run's completion is judged by.
        flow.count_win(true);
        // A joined opponent takes precedence over the run: both players go to the select screen
        // even if this win completed the course.
        if (flow.is_joined(other_side(entry))) return SUB_SELECTOR;
        if (!flow.is_run_cleared()) return won_and_going_on(flow);
        flow.leave(entry);
        flow.book_run_end(entry, false, 0, false);
        flow.start_run_ending(1, true);
        if (flow.play_mode() == kPlayModeTeamCourse) flow.set_team_menu_entry_state(2);
        return SUB_GAMEOVER;
    }

    if (lost) {
        // Before the final stage a loss needs no booking here: on_vs_winner has already booked the
        // end kind, score and stage. The run goes on only if the player is still joined.
        if (!flow.is_final_stage()) return flow.is_joined(entry) ? SUB_VS : SUB_GAMEOVER;
        // The lost stage has not been advanced, so 1 is added here. The winning path below books
        // with 0 because count_win has already advanced it.
        flow.book_run_end(entry, true, 1, false);
        flow.start_run_ending(0, false);
        return SUB_GAMEOVER;
    }
    flow.count_win(false);
    if (flow.is_joined(other_side(entry))) return SUB_SELECTOR;
    if (flow.is_run_cleared()) {
        const int32_t play_mode = flow.play_mode();
        // In score attack the player stays entered, because sub_gameover_dest offers the replay
        // choices only to an entered side.
        if (play_mode != kPlayModeScoreAttack) flow.leave(entry);
        flow.book_run_end(entry, true, 0, true);
        // The challenge mode gets no ending here; sub_gameover_init opens its result screen
        // instead.
        if (play_mode != kPlayModeChallenge) flow.start_run_ending(1, false);
        return SUB_GAMEOVER;
    }
    // An uncleared challenge run also ends as soon as no verdict is shown and no judgement is
    // active.
    if (flow.play_mode() == kPlayModeChallenge && flow.challenge_idle()) return SUB_GAMEOVER;
    return won_and_going_on(flow);
}

int32_t two_player_next(GameFlow& flow)
{
    const int32_t winner = flow.winner();
    // The winner carries the game on, so the entry side has to follow them before the match is
    // counted.
    if (winner != flow.entry_side()) flow.switch_entry_side();
    flow.count_match();
    if (flow.two_player_finish()) {
        flow.leave(winner);
        flow.set_end_kind(winner, 3);
        flow.start_vs_finish_ending();
        return SUB_GAMEOVER;
    }
    // The loser's side is joined again only if someone entered there after on_vs_winner removed
    // the loser; in that case both select anew.
    if (flow.is_joined(other_side(winner))) return SUB_SELECTOR;
    // A challenger who took the game over has reset the run: its game kind is none then.
    return flow.game_kind() != -1 ? SUB_VS : SUB_MODE_SELECTOR;
}

// VS after a finished match in play mode 4: the versus result screen decides.
void run_versus_result()
{
    // Called on each frame while the finished match waits in VS. The first call opens the screen,
    // later calls wait until it is done, and the call that finds it done takes the decision and
    // closes it.
    if (module_option_direct_start()) return;
    if (vs_result_is_open()) {
        if (vs_result_is_done()) {
            vs_result_decide();
            close_vs_result();
        }
        return;
    }
    // The recording is closed before the screen opens, and only on the frame that opens it.
    if (term_replay_recordable()) cs_trace::close_replay_data();
    open_vs_result();
}

// VS joins while the match runs: a challenger in the join window 1, a continuing player in 2
// and 3.
void take_joins(const GameRecords& r)
{
    const int32_t window = game_vs_get_join_window();
    if (window < 1 || window > 3) return;
    VersusState* versus = r.versus;
    const bool finishing = versus->two_player_finish();
    const bool decided = game_vs_is_match_decided();
    const bool one_player = versus->get_match_kind() == 0;
    const bool human_won = versus->get_winner_side() == versus->get_player_side();
    const bool final_match = r.state->is_last_stage();

    if (window == 1) {
        // A decided match normally shuts the door to challengers. The exception is a one-player
        // match the human won that was not the last one: the run goes on, so a challenger may
        // still enter.
        if (finishing || (decided && !(one_player && human_won && !final_match))) return;
        for (int32_t side = 0; side < 2; ++side) {
            if (!join_start_test(side, 0)) continue;
            r.game->enter_player(side, 1, 2);
            game_vs_request_join(1);
        }
        return;
    }
    // In window 3 a decided one-player match that the human lost, or the run's last match,
    // offers no continue here.
    if (window == 3 && decided && one_player && (!human_won || final_match)) return;
    ContinueHandle* handle = get_continue();
    // Continuing needs an open countdown. A two-player game that is finishing for good offers
    // none.
    if (finishing || !handle || !continue_waiting()) return;
    const int32_t side = continue_get_side(handle);
    // While the side's credit slot is locked the countdown is restarted, so the waiting does not
    // use up the player's time.
    if (credit_is_locked(get_credit_slot(side))) continue_restart(handle);
    if (!join_start_test(side, 1)) return;
    continue_accept(handle);
    // The kind was set by on_vs_winner when it offered the continue: 1 after a two-player match, 0
    // after a one-player match.
    if (continue_get_kind(handle) == 1) {
        // The loser of a two-player match comes back as a newcomer.
        r.game->enter_player(side, 1, 1);
        game_vs_request_join(1);
    } else {
        // The same player continues the run with the selection the countdown kept.
        r.game->enter_player(side, 0, 1);
        // The selection must come from the handle, which on_vs_winner filled from the losing side
        // before that side left the game.
        r.game->set_selection(side, continue_get_chara(handle), continue_get_costume(handle),
                              continue_get_color(handle), continue_get_option(handle));
        game_vs_request_join(2);
    }
}

bool setup_checks_busy(VersusState* versus, int32_t play_mode)
{
    // The checks stop at the first one that is busy, so a later check may not be called on that
    // frame. The challenge data matters only in challenge mode, and the trace file only when there
    // is a versus state.
    return game_start_check_player(0) || game_start_check_player(1) || game_start_check_a() || game_start_check_b() ||
           game_start_check_c() || (play_mode == kPlayModeChallenge && lc_data_busy()) ||
           (versus && trace_file_busy(versus));
}

// MODE_SELECTOR's single-player run: the game kind by the course and the run's start.
void setup_single_run(GameSequence* game, GameState* state)
{
    const int32_t entry = game->get_entry_side();
    const bool has_card = is_side(entry) && !icrw_is_guest(entry);
    ItemMain* items = get_item_main();
    if (is_team_course_mode()) {
        state->set_game_kind(1);
        if (KoTrialStatus* status = get_kotrial_status()) {
            // The status is reset before loading so that nothing of an earlier run remains.
            // Without item data the record passed in is null.
            status->reset();
            status->load_from_record(items ? items->get_player_record(entry) : nullptr, team_course_start_value(),
                                     team_course_id_a(), team_course_id_b());
        }
        state->set_kot_value_a(team_course_id_a());
        state->set_kot_value_b(team_course_id_b());
        bookkeep_set_course1(entry, team_course_id_a(), team_course_id_b(), 0);
    } else {
        state->set_game_kind(0);
        state->set_route(choose_single_route(entry));
        bookkeep_set_course0(entry);
    }
    // The rank is marked valid only for a real side that is not playing as a guest, whichever
    // course was booked above.
    if (has_card) bookkeep_set_rank_valid(entry);
}

}  // namespace

// A soft reset returns to the title, an accepted invitation to the menu; both are taken
// every frame, the soft reset first.
void take_console_interrupts()
{
    // Both calls are made on each frame, even when the soft reset applies. If both arrive
    // together, only the soft reset is acted on.
    const bool soft_reset = take_soft_reset();
    const bool invite = take_invite_accept();
    if (soft_reset) {
        request_mode(MODE_STARTUP);
        request_sub_mode(SUB_CS_TITLE);
        stop_game_sounds();
        soft_reset_note();
        prj::print("\n*** SOFT RESET ***\n");
    } else if (invite) {
        request_mode(MODE_MENU);
        stop_game_sounds();
        soft_reset_note();
        prj::print("\n*** INVITE ACCEPT ***\n");
    }
}


int32_t vs_next_sub_mode(GameFlow& flow)
{
    // Match kind 0 is a one-player match and 1 a two-player match. After kind 2 both sides leave
    // the game and it is over; unknown kinds play another match.
    int32_t next;
    switch (flow.match_kind()) {
    case 0: next = single_player_next(flow); break;
    case 1: next = two_player_next(flow); break;
    case 2:
        flow.leave(0);
        flow.leave(1);
        next = SUB_GAMEOVER;
        break;
    default: next = SUB_VS; break;
    }
    // Match entries are prepared only when VS follows directly. On the way through the mode
    // selector, sub_mode_selector_ctrl does its own set-up.
    if (next == SUB_VS) flow.setup_match_entries();
    return next;
}

int32_t vs_match_finished(GameFlow& flow)
{
    // Besides a sub-mode, two special results are possible: SUB_MODE_MAX means that nothing is to
    // be requested, and -1 that the versus result screen decides.
    const int32_t entry = flow.entry_side();
    // on_vs_winner takes the loser out of the game except in the team course, so a losing entry
    // side that is joined here has continued or is playing that course. The course is not
    // restarted from here.
    if (flow.match_kind() == 0 && flow.winner() != entry && flow.is_joined(entry)) {
        // The player continued: the re-match of the run starts in the same VS.
        if (flow.play_mode() != kPlayModeTeamCourse) flow.restart_match();
        return SUB_MODE_MAX;
    }
    if (flow.play_mode() == kPlayModeVersus) return -1;
    return vs_next_sub_mode(flow);
}

// ---- GAME --------------------------------------------------------------------------------

bool mode_game_init()
{
    set_information_kind(kInfoInGame);
    const int32_t play_mode = get_play_mode();
    // Leftovers of an earlier game are cleared before the loader and score tasks start.
    match_state_clear();
    TaskRobLoad::start();
    start_task(get_game_score_task(), "GAME SCORE");
    if (KoTrialStatus* status = get_kotrial_status()) status->reset();
    // The platform would get the timers 1800 and 1200 here.
    if (play_mode == kPlayModeChallenge) lc_reset_judge2();
    clear_end_menu_choice();
    set_interrupt_allowed(0);
    platform_set_presence(-1);
    return true;
}

bool mode_game_ctrl()
{
    // This step does not end the mode by itself; it is left through a mode request such as those
    // of take_console_interrupts.
    net_message_pump();
    take_console_interrupts();
    return false;
}

bool mode_game_dest()
{
    bookkeep_entry_end();
    destroy_game_sequence();
    if (KoTrialStatus* status = get_kotrial_status()) status->reset();
    kill_task(get_game_score_task());
    // The loader's outstanding requests are dropped before its task ends, the counterpart of the
    // start in mode_game_init.
    TaskRobLoad::reset_requests();
    TaskRobLoad::end();
    match_sets_release_all();
    close_wait_screen();
    reset_play_mode();
    keep_primary_pads();
    reset_player_pad_rows();
    lc_reset_judge();
    clear_unused_card(0);
    clear_unused_card(1);
    return true;
}

// ---- SELECTOR ----------------------------------------------------------------------------

bool sub_selector_init()
{
    set_interrupt_allowed(0);
    set_information_kind(kInfoInGame);
    TaskSelector::open();
    // Players who entered before the select screen opened are reported to it here; those who come
    // later are reported by sub_selector_ctrl.
    if (GameSequence* game = get_game_sequence()) {
        for (int32_t side = 0; side < 2; ++side)
            if (game->is_entered(side)) TaskSelector::player_entered(side);
    }
    selector_done = 0;
    return true;
}

bool sub_selector_ctrl()
{
    set_information_kind(kInfoInGame);
    GameSequence* game = get_game_sequence();
    // Until selector_done is set this block accepts late players and then copies the selection
    // once. After that the function only waits for the select task to end.
    if (!selector_done) {
        if (is_task_alive(get_selector_task()) && !TaskSelector::all_done()) {
            // Late players join the select screen.
            for (int32_t side = 0; game && side < 2; ++side) {
                if (!TaskSelector::can_enter(side) || !join_start_test(side, 0)) continue;
                game->enter_player(side, 1, 0);
                TaskSelector::player_entered(side);
            }
            return false;
        }
        // The selection is copied only while the select screen still runs; once it has ended
        // there is nothing valid to copy.
        if (game && is_task_alive(get_selector_task())) {
            for (int32_t side = 0; side < 2; ++side) {
                // The chosen index is used twice: it picks which of the side's values is passed on
                // and is itself passed as the next argument. With index 1, the second value and
                // the number 1 go into the selection.
                const int32_t index = TaskSelector::get_player_select(side);
                game->set_selection(side, TaskSelector::get_chara(side), TaskSelector::get_select_value(side, index),
                                    index, TaskSelector::get_select_extra(side));
            }
        }
        selector_done = 1;
    }
    // The task outlives the copied selection; the steps below must wait until it has ended.
    if (is_task_alive(get_selector_task())) return false;

    if (!module_option_home_console() && TaskSelector::get_result_flag()) {
        // The players left the select screen.
        stop_sound_stream(0);
        request_mode(MODE_MENU);
        return true;
    }
    // These checks come after the task's end and are repeated each frame, so the records below are
    // written only on the frame that leaves the sub-mode.
    if (vs_check_a() || vs_check_b()) return false;
    if (ItemMain* items = get_item_main()) {
        for (int32_t side = 0; side < 2; ++side) {
            PlayerRecord* record = items->get_player_record(side);
            // Players with a card are skipped. For the others both values are kept in the record,
            // not just the chosen one, each narrowed to a byte.
            if (!record || record->has_card) continue;
            record->colour_costume[0] = static_cast<uint8_t>(TaskSelector::get_select_value(side, 0));
            record->colour_costume[1] = static_cast<uint8_t>(TaskSelector::get_select_value(side, 1));
        }
        items->export_records_to_card();
    }
    // Each side with card data would go to the platform's record hook here.
    return true;
}

bool sub_selector_dest()
{
    TaskSelector::close();
    return true;
}

// ---- MODE_SELECTOR -----------------------------------------------------------------------

bool sub_mode_selector_init()
{
    setup_stage = 1;
    set_interrupt_allowed(0);
    return true;
}

bool sub_mode_selector_ctrl()
{
    GameRecords r;
    // The result is ignored on purpose: the steps below test each pointer themselves, and a game
    // without its states can still have its match entries set up.
    get_game_records(&r);
    if (setup_stage == 1) {
        if (selector_wait_query(0)) return false;
        if (setup_checks_busy(r.versus, get_play_mode())) return false;
        // The stage moves on once, so checks that have passed are not asked again in a later call.
        setup_stage = 2;
    }
    // From here each path returns true, so the stream is stopped once, on the frame that leaves.
    stop_sound_stream(0);
    if (!r.game) return true;

    // A loaded replay trace sets the match up; when it is refused the game's own set-up follows.
    if (const TraceRecorder* recorder = r.versus ? r.versus->get_trace_recorder() : nullptr) {
        const void* trace = trace_get_file_copy(recorder);
        // When the trace sets up the match, the ordinary set-up below must not run, or it would
        // replace the entries.
        if (trace && setup_match_entries_from_trace(r.game, trace, trace_get_file_copy_size(recorder), 1, -1))
            return true;
    }
    // Two entered players meet on the stage picked in the select screen. With fewer, the run of
    // the single player is prepared instead.
    if (r.game->is_entered(0) && r.game->is_entered(1)) {
        setup_versus_match(r.game, TaskSelector::get_stage(), 0);
        return true;
    }
    if (r.state) setup_single_run(r.game, r.state);
    setup_match_entries(r.game);
    return true;
}

bool sub_mode_selector_dest()
{
    game_vs_finish_setup();
    return true;
}

// ---- VS ----------------------------------------------------------------------------------

bool sub_vs_init()
{
    set_interrupt_allowed(0);
    // Neither early return has opened anything yet: the versus task, the listeners and the pause
    // are set up only once both waits are over.
    if (wait_screen_busy()) return false;
    set_information_kind(kInfoInGame);
    TaskRobLoad::reset_requests();
    if (vs_mode_init_block()) return false;
    GameSequence* game = get_game_sequence();
    if (game) {
        game->load_match_records();
        game->setup_kotrial_opponent();
    }
    // The playing sides' records would go to two platform record hooks here.
    bookkeep_match_selection();
    start_game_vs("GAME_VS", game ? game->get_versus_state() : nullptr);
    // These registrations must be matched in sub_vs_dest with the same events, functions and null
    // argument.
    hook_add(kHookJudge, on_vs_judge, nullptr, 0);
    hook_add(kHookWinner, on_vs_winner, nullptr, 0);
    hook_add(kHookGameOver, on_vs_game_over, nullptr, 0);
    if (!module_option_home_console()) open_pause();
    return true;
}

bool sub_vs_ctrl()
{
    // VS does not end by its return value, which is false on each path; it is left through a
    // requested mode or sub-mode.
    set_information_kind(kInfoInGame);
    GameRecords r;
    const bool live = get_game_records(&r);

    if (game_vs_is_finished()) {
        if (is_return_to_menu()) {
            menu_return_note();
            request_mode(MODE_MENU);
        } else if (is_auto_mode()) {
            // In auto mode both sides end up entered: a side already in the game only loses its
            // selection, and an empty side is entered. Both then return to the select screen.
            for (int32_t side = 0; r.game && side < 2; ++side) {
                if (r.game->is_entered(side)) r.game->clear_selection(side);
                else r.game->enter_player(side, 1, 1);
            }
            request_sub_mode(SUB_SELECTOR);
        } else if (live) {
            LiveGameFlow flow(r.game, r.versus, r.state);
            const int32_t next = vs_match_finished(flow);
            // With -1 no sub-mode is requested and this branch runs again on the next frame, which
            // is how run_versus_result is polled.
            if (next == -1) run_versus_result();
            else if (next != SUB_MODE_MAX) request_sub_mode(next);
        }
        return false;
    }
    if (game_vs_is_join_ending()) {
        // A join that interrupts an undecided match goes straight to the select screen. If the
        // match was already decided, the rules run first so that its win or loss is still counted.
        int32_t next = SUB_SELECTOR;
        if (live && game_vs_is_match_decided()) {
            LiveGameFlow flow(r.game, r.versus, r.state);
            next = vs_next_sub_mode(flow);
        }
        request_sub_mode(next);
        return false;
    }

    if (live) take_joins(r);
    const bool in_match = game_vs_is_in_match();
    // The interrupt is allowed only while the match is being played, and this is set anew on each
    // frame that gets this far.
    set_interrupt_allowed(in_match ? 1 : 0);
    if (live && in_match && r.versus->get_match_kind() == 0 && sdk_pad_ends_run()) {
        // The ending gets outcome 1, the value that cleared runs also pass, and zeros for the two
        // team flags.
        start_ending(r.state->get_game_kind(), 1, r.game->get_entry_side(), run_ending_flag(r.state), 0, 0);
        request_sub_mode(SUB_GAMEOVER);
    }
    return false;
}

bool sub_vs_dest()
{
    hook_remove(kHookJudge, on_vs_judge, nullptr);
    hook_remove(kHookWinner, on_vs_winner, nullptr);
    hook_remove(kHookGameOver, on_vs_game_over, nullptr);
    close_game_vs();
    // The strip already changes here when the game over follows, before sub_gameover_init sets the
    // same kind again.
    if (get_mode_state()->next_sub_mode == SUB_GAMEOVER) set_information_kind(kInfoGameOver);
    if (!module_option_home_console()) close_pause();
    // The result screen may still be open when VS is left by another request, so it is closed here
    // as well.
    close_vs_result();
    return true;
}

// ---- GAMEOVER ----------------------------------------------------------------------------

bool sub_gameover_init()
{
    set_information_kind(kInfoGameOver);
    if (get_play_mode() == kPlayModeChallenge) lc_result_open();
    return true;
}

bool sub_gameover_ctrl()
{
    set_information_kind(kInfoGameOver);
    // The game over stays up while the replay upload or one of the checks is busy, then until the
    // challenge result is both ready and done, and last until neither ending is running.
    if (replay_upload_is_alive() || vs_check_a() || vs_check_b() || vs_check_c()) return false;
    if (get_play_mode() == kPlayModeChallenge && (!lc_result_ready() || !lc_result_done())) return false;
    return !is_ending_running() && !is_vs_finish_ending_running();
}

bool sub_gameover_dest()
{
    // sub_gameover_ctrl waits for the endings, so this applies when the sub-mode is left earlier,
    // for instance by a soft reset.
    if (is_ending_running()) end_ending();
    lc_result_close();
    GameRecords r;
    get_game_records(&r);
    // Without a game the entry side becomes 2, which is_side rejects, so the replay choices are
    // skipped.
    const int32_t entry = r.game ? r.game->get_entry_side() : 2;
    if (get_play_mode() == kPlayModeScoreAttack && r.state && is_side(entry) && r.game->is_entered(entry)) {
        // The route is read before the game state is reset, because the replay in case 0 has to
        // set the same one again.
        const int32_t route = r.state->get_route();
        r.state->free_kotrial_data();
        r.state->reset();
        game_score_reset();
        switch (get_end_menu_choice()) {
        case 0:
            // The same player plays the route again.
            bookkeep_player_end(entry);
            // Ending and starting the player's books makes the replay count as a separate play.
            // This case returns early, so the unused cards are not cleared.
            bookkeep_player_start(entry);
            r.state->set_game_kind(0);
            r.state->set_route(route);
            setup_match_entries(r.game);
            request_sub_mode(SUB_VS);
            return true;
        case 1:
            bookkeep_player_end(entry);
            // Leaving and entering again lets the player go through the selection as a fresh
            // entry; the wait screen covers the way there.
            r.game->leave_player(entry);
            r.game->enter_player(entry, 0, 0);
            open_wait_screen();
            request_sub_mode(SUB_SELECTOR);
            break;
        default: r.game->leave_player(entry); break;
        }
    }
    clear_unused_card(0);
    clear_unused_card(1);
    return true;
}

// ---- match-phase listeners -----------------------------------------------------------------

void on_vs_judge(void*, void*)
{
    GameRecords r;
    if (!get_game_records(&r)) return;
    VersusState* versus = r.versus;
    GameState* state = r.state;
    // The part down to the match-decided test runs for each judged round; the rest runs only when
    // that round also decided the match.
    const int32_t match_kind = versus->get_match_kind();
    const int32_t game_kind = state->get_game_kind();
    const int32_t entry = r.game->get_entry_side();

    // Round statistics.
    if (match_kind == 1) {
        bookkeep_match_events();
    } else if (match_kind == 0 && (game_kind == 0 || game_kind == 1)) {
        RobManagement* robs = get_rob_management();
        if (const RobImpl* rob = robs ? robs->get_rob(other_side(entry)) : nullptr) {
            // Counters are taken in pairs from the opponent's fighter. Values 5, 2, 7 and 1 give a
            // = 7 from counters 0 and 2, and b = 2 from counters 1 and 3.
            const int32_t a = std::max(rob->get_combat_counter(0), rob->get_combat_counter(2));
            const int32_t b = std::max(rob->get_combat_counter(1), rob->get_combat_counter(3));
            versus->count_score_events_5_6(a, b);
        }
        const RoundState* round = versus->get_round_state();
        // Without a round state the winner is 2, which equals neither side, so the round counts as
        // not won by the player.
        const int32_t round_winner = round ? round->get_round_winner() : 2;
        if (round_winner != entry) {
            versus->count_score_event_3();
        } else {
            const int32_t finish = versus->get_round_result();
            if (finish == 3) award_play_mode_unlock(1, 0);
            if (finish == 1) award_play_mode_unlock(2, 0);
        }
    }

    if (!game_vs_is_match_decided()) return;
    const bool event = net_event_mode(nullptr) == 6;
    const int32_t human = versus->get_player_side();
    const bool won = versus->get_winner_side() == human;

    if (match_kind == 2) {
        versus->record_match_result();
        icrw_info_hide_unused();
    } else if (match_kind == 1) {
        if ((versus->side_has_card(human) && versus->two_player_finish()) || !won || event)
            record_update(versus, state, game_kind);
        // A lost two-player match ends the human side's streak.
        if (!won) game_score_clear_streak();
        versus->record_match_result();
        versus->sync_player_records(1);
        // An excluded result goes to a platform hook for both sides instead.
        if (!versus->is_result_excluded()) icrw_info_hide_unused();
    } else if (match_kind == 0) {
        // The frames are cleared straight after being added, so a later match of the run does not
        // count them a second time.
        state->add_play_time(versus->get_fight_frames());
        versus->clear_fight_frames();
        const int32_t play_mode = get_play_mode();
        if (play_mode == kPlayModeChallenge && won && lc_condition_met())
            lc_store_result(2, lc_current_index(), state->get_stage_index());
        const bool final_match = state->is_last_stage();
        // The records are written only when the run stops here, by a loss or by its last match; a
        // win in between leaves them to the later steps.
        if (!won || final_match) {
            if (play_mode == kPlayModeChallenge) {
                lc_record_result();
                lc_record_step();
                request_user_data_save();
            }
            ContinueHandle* handle = get_continue();
            // A countdown still waiting from before is settled now: its side's credit is used and
            // the handle closed, so that on_vs_winner can set up a new one.
            if (handle && continue_waiting()) {
                credit_use(get_credit_slot(continue_get_side(handle)), 0);
                continue_close(handle);
            }
            const bool has_card = versus->side_has_card(human);
            if (game_kind == 0) {
                if (has_card) {
                    versus->sync_player_records(0);
                    // A card player's run is recorded only at the final stage or in the event
                    // mode; a loss before that only syncs the records.
                    if (state->is_final_stage() || event) {
                        record_update(versus, state, 0);
                        versus->sync_player_records(1);
                    }
                }
            } else if (game_kind == 1) {
                // For the team course, losing the last match is not enough: it must be won, unless
                // the event mode is on.
                const bool course_record = has_card && ((won && final_match) || event);
                // record_update is not used here because the team result and the first sync have
                // to fall between the begin and commit hooks.
                if (course_record) versus->hook_record_begin();
                versus->record_team_result();
                versus->sync_player_records(0);
                if (course_record) {
                    record_course_entry(versus, state, 1);
                    versus->hook_record_commit();
                    versus->sync_player_records(1);
                }
                // With the status's hand-over flag the platform shows the result instead.
                const KoTrialStatus* status = get_kotrial_status();
                // A missing status counts as one without the hand-over flag.
                if (!status || !status->handover_flag()) icrw_info_hide_unused();
            }
        }
    }
    // The platform would get the timer 900 here.
}

void on_vs_winner(void*, void*)
{
    GameRecords r;
    if (!get_game_records(&r)) return;
    VersusState* versus = r.versus;
    GameState* state = r.state;
    const int32_t match_kind = versus->get_match_kind();
    const int32_t loser = versus->get_loser_side();
    ContinueHandle* handle = get_continue();
    // No continue is offered while the closing service has raised its notice or is busy closing.
    const bool closing_idle = !g_closing_service.notice_raised() && !g_closing_service.closing_busy();
    // The offer keeps the loser's selection in the handle for take_joins. The handle is used
    // without a null test, so callers check it first.
    auto offer_continue = [&](int32_t kind) {
        continue_setup(handle, loser, versus->get_chara(loser), versus->get_costume(loser), versus->get_color(loser),
                       versus->get_option(loser), kind);
    };

    if (match_kind == 1) {
        if (!versus->two_player_finish() && handle && closing_idle) offer_continue(1);
        // In versus mode the loser stays entered, since the result screen decides what both
        // players do next. In the other modes the side is freed, and take_joins can fill it again.
        if (get_play_mode() != kPlayModeVersus) r.game->leave_player(loser);
        bookkeep_match_end();
    } else if (match_kind == 0) {
        const int32_t human = versus->get_player_side();
        const int32_t game_kind = state->get_game_kind();
        if (versus->get_winner_side() != human) {
            // Only game kinds 0 and 1 can allow a continue, each by its own operator setting; kind
            // 0 also refuses it at the final stage.
            bool allowed = false;
            if (game_kind == 0)
                allowed = operator_setting(WRAP_ALLOW_CONTINUE_SINGLE_SA) != 0 && !state->is_final_stage();
            else if (game_kind == 1)
                allowed = operator_setting(WRAP_ALLOW_CONTINUE_SINGLE_KT) != 0;
            if (handle && closing_idle && allowed) offer_continue(0);
            // Removing the loser is what lets vs_match_finished recognise a continue: the side is
            // joined again only if take_joins has entered it.
            if (get_play_mode() != kPlayModeTeamCourse) r.game->leave_player(loser);
            if (game_kind == 0 || game_kind == 1) {
                bookkeep_set_end_kind(loser, 1);
                // The score is booked for the ordinary run only, while the end kind and stage are
                // booked for both kinds.
                if (game_kind == 0) bookkeep_set_score(loser, state->get_total_score());
                bookkeep_set_stage_reached(loser, state->get_stage_index());
            }
        } else if (versus->get_round_wins(human) == 0) {
            award_play_mode_unlock(0, 0);
        }
    }
}

void on_vs_game_over(void*, void*)
{
    GameRecords r;
    if (!get_game_records(&r)) return;
    VersusState* versus = r.versus;
    // Only a one-player match whose losing side is not a guest is recorded here.
    if (versus->get_match_kind() != 0 || icrw_is_guest(versus->get_loser_side())) return;
    record_update(versus, r.state, r.state->get_game_kind());
    versus->sync_player_records(1);
    // The losing side's record would go to the platform hooks here.
}
