// The game mode: the decisions after a match, and the sub-mode flow through the mode manager.
#include <gtest/gtest.h>

#include <string>

#include "arcade/src/main/game_mode.h"
#include "cs/system_data.h"
#include "port/hook.h"
#include "port/information.h"
#include "port/mode.h"
#include "port/task.h"
#include "tests/support/parked_card_requests.h"

namespace {

// A game in progress of plain values; every action is written to the log. Its run behaves as
// the real one where the order matters: a winner who is not the entry side takes the game
// over and resets the run (game kind none), and a won match may clear the run.
class FakeFlow : public GameFlow {
public:
    int32_t kind = 0;
    int32_t win = 0;
    int32_t entry = 0;
    bool joined[2] = {true, false};
    int32_t game = 0;
    int32_t mode = 0;
    bool finish = false;
    bool final_stage = false;
    bool clears_on_win = false;
    bool idle = false;
    std::string log;

    int32_t match_kind() override { return kind; }
    int32_t winner() override { return win; }
    int32_t entry_side() override { return entry; }
    bool is_joined(int32_t side) override { return (side == 0 || side == 1) && joined[side]; }
    int32_t game_kind() override { return game; }
    int32_t play_mode() override { return mode; }
    bool two_player_finish() override { return finish; }
    bool is_final_stage() override { return final_stage; }
    bool is_run_cleared() override { return cleared_; }
    bool challenge_idle() override { return idle; }

    void switch_entry_side() override
    {
        log += "swap ";
        entry = 1 - entry;
        game = -1;
    }
    void count_match() override { log += "count "; }
    void leave(int32_t side) override
    {
        log += "leave" + std::to_string(side) + " ";
        if (side == 0 || side == 1) joined[side] = false;
    }
    void set_end_kind(int32_t side, int32_t k) override
    {
        log += "end" + std::to_string(side) + "=" + std::to_string(k) + " ";
    }
    void book_run_end(int32_t side, bool with_time, int32_t stage_add, bool with_score) override
    {
        log += "book" + std::to_string(side) + "(" + (with_time ? "t" : "-") + ",+" + std::to_string(stage_add) + "," +
               (with_score ? "s" : "-") + ") ";
    }
    void start_vs_finish_ending() override { log += "vsfin "; }
    void start_run_ending(uint8_t outcome, bool team_flags) override
    {
        log += "ending(" + std::to_string(outcome) + (team_flags ? ",team" : "") + ") ";
    }
    void count_win(bool both) override
    {
        log += both ? "win(both) " : "win(first) ";
        cleared_ = clears_on_win;
    }
    void sync_records() override { log += "sync "; }
    void setup_match_entries() override { log += "setup "; }
    void set_team_menu_entry_state(int32_t state) override { log += "team" + std::to_string(state) + " "; }
    void restart_match() override { log += "restart "; }

private:
    bool cleared_ = false;
};

struct DecisionCase {
    const char* name;
    void (*set)(FakeFlow&);
    int32_t next;
    const char* log;
};

TEST(GameModeDecision, NextSubModeAfterAMatch)
{
    const DecisionCase cases[] = {
        // Two players: the loser has left at the winner phase unless it joined again.
        {"2p loser joined again", [](FakeFlow& f) { f.kind = 1, f.joined[1] = true; }, SUB_SELECTOR, "count "},
        {"2p entry side won, loser gone", [](FakeFlow& f) { f.kind = 1; }, SUB_VS, "count setup "},
        {"2p run without game kind", [](FakeFlow& f) { f.kind = 1, f.game = -1; }, SUB_MODE_SELECTOR, "count "},
        {"2p challenger won: run reset", [](FakeFlow& f) { f.kind = 1, f.win = 1, f.joined[1] = true, f.joined[0] = false; },
         SUB_MODE_SELECTOR, "swap count "},
        {"2p game ends with the match", [](FakeFlow& f) { f.kind = 1, f.win = 1, f.joined[1] = true, f.finish = true; },
         SUB_GAMEOVER, "swap count leave1 end1=3 vsfin "},
        {"end of a two-player game", [](FakeFlow& f) { f.kind = 2, f.joined[1] = true; }, SUB_GAMEOVER, "leave0 leave1 "},
        {"other match kind", [](FakeFlow& f) { f.kind = 5; }, SUB_VS, "setup "},
        // Team battle.
        {"team lost, still joined", [](FakeFlow& f) { f.game = 1, f.win = 1; }, SUB_VS, "setup "},
        {"team lost, gone", [](FakeFlow& f) { f.game = 1, f.win = 1, f.joined[0] = false; }, SUB_GAMEOVER, "ending(0) "},
        {"team won, challenger waiting", [](FakeFlow& f) { f.game = 1, f.joined[1] = true; }, SUB_SELECTOR, "win(both) "},
        {"team won, going on", [](FakeFlow& f) { f.game = 1; }, SUB_VS, "win(both) sync setup "},
        {"team won, course cleared", [](FakeFlow& f) { f.game = 1, f.mode = 3, f.clears_on_win = true; }, SUB_GAMEOVER,
         "win(both) leave0 book0(-,+0,-) ending(1,team) team2 "},
        // Ordinary run.
        {"run lost before the final stage, joined", [](FakeFlow& f) { f.win = 1; }, SUB_VS, "setup "},
        {"run lost before the final stage, gone", [](FakeFlow& f) { f.win = 1, f.joined[0] = false; }, SUB_GAMEOVER, ""},
        {"run lost at the final stage", [](FakeFlow& f) { f.win = 1, f.final_stage = true; }, SUB_GAMEOVER,
         "book0(t,+1,-) ending(0) "},
        {"run won, challenger waiting", [](FakeFlow& f) { f.joined[1] = true; }, SUB_SELECTOR, "win(first) "},
        {"run won, going on", [](FakeFlow&) {}, SUB_VS, "win(first) sync setup "},
        {"run cleared", [](FakeFlow& f) { f.clears_on_win = true; }, SUB_GAMEOVER,
         "win(first) leave0 book0(t,+0,s) ending(1) "},
        {"run cleared in score attack: the player stays", [](FakeFlow& f) { f.mode = 1, f.clears_on_win = true; },
         SUB_GAMEOVER, "win(first) book0(t,+0,s) ending(1) "},
        {"run cleared in the challenge: no ending", [](FakeFlow& f) { f.mode = 2, f.clears_on_win = true; },
         SUB_GAMEOVER, "win(first) leave0 book0(t,+0,s) "},
        {"challenge won, display and judge idle", [](FakeFlow& f) { f.mode = 2, f.idle = true; }, SUB_GAMEOVER,
         "win(first) "},
        {"challenge won, display busy", [](FakeFlow& f) { f.mode = 2; }, SUB_VS, "win(first) sync setup "},
        {"other game kind", [](FakeFlow& f) { f.game = 2, f.win = 1; }, SUB_VS, "setup "},
    };
    for (const DecisionCase& c : cases) {
        FakeFlow flow;
        c.set(flow);
        EXPECT_EQ(vs_next_sub_mode(flow), c.next) << c.name;
        EXPECT_EQ(flow.log, c.log) << c.name;
    }
}

TEST(GameModeDecision, FinishedMatchRematchAndResultScreen)
{
    const DecisionCase cases[] = {
        // The player continued after losing: the run's match is played again in the same VS.
        {"continued loss", [](FakeFlow& f) { f.win = 1; }, SUB_MODE_MAX, "restart "},
        {"continued loss, team course", [](FakeFlow& f) { f.win = 1, f.mode = 3; }, SUB_MODE_MAX, ""},
        {"loss, player gone", [](FakeFlow& f) { f.win = 1, f.joined[0] = false; }, SUB_GAMEOVER, ""},
        {"versus play mode: the result screen decides", [](FakeFlow& f) { f.kind = 1, f.mode = 4; }, -1, ""},
        {"won", [](FakeFlow&) {}, SUB_VS, "win(first) sync setup "},
    };
    for (const DecisionCase& c : cases) {
        FakeFlow flow;
        c.set(flow);
        EXPECT_EQ(vs_match_finished(flow), c.next) << c.name;
        EXPECT_EQ(flow.log, c.log) << c.name;
    }
}

// GAME driven through the mode manager with the neighbours as they stand (no game in
// progress, no select screen, no versus task).
class GameModeFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        *get_mode_state() = ModeState{};
        task_manager_create();
        hook_init();
        set_interrupt_allowed(0);
        get_system_data()->soft_reset_pending = 0;
        get_system_data()->invite_pending = 0;
        information_task()->display_kind = 0;
    }
    void TearDown() override
    {
        hook_term();
        task_manager_release();
        set_interrupt_allowed(0);
        get_system_data()->soft_reset_pending = 0;
        get_system_data()->invite_pending = 0;
    }
    static const ModeState& state() { return *get_mode_state(); }
    static bool vs_hooks_registered()
    {
        return hook_is_enabled(9, on_vs_judge, nullptr) && hook_is_enabled(15, on_vs_winner, nullptr) &&
               hook_is_enabled(16, on_vs_game_over, nullptr);
    }
    static bool any_vs_hook_registered()
    {
        return hook_is_enabled(9, on_vs_judge, nullptr) || hook_is_enabled(15, on_vs_winner, nullptr) ||
               hook_is_enabled(16, on_vs_game_over, nullptr);
    }
    // Enters GAME and runs frames until VS has run its init; the sub-modes passed on the way.
    std::string enter_game_up_to_vs()
    {
        change_mode(MODE_GAME, SUB_MODE_MAX);
        std::string visited = get_cur_sub_mode_name();
        int32_t last = state().sub_mode;
        for (int i = 0; i < 20 && !(state().sub_mode == SUB_VS && state().sub_phase == 1); ++i) {
            ctrl_mode();
            if (state().sub_mode != last) visited += std::string(" ") + get_cur_sub_mode_name();
            last = state().sub_mode;
        }
        return visited;
    }
    static std::string frame_output()
    {
        ::testing::internal::CaptureStdout();
        ctrl_mode();
        return ::testing::internal::GetCapturedStdout();
    }
};

// GAME's dest gives up the card of a waiting card task that has no card inserted: its lamp
// off, its card data not loaded and its pending request dropped; an inserted card keeps all.
TEST_F(GameModeFlow, TheDestGivesUpTheCardsThatAreNotInserted)
{
    for (const bool present : {false, true}) {
        park_card_requests(1, present);
        ASSERT_TRUE(get_mode_entry(MODE_GAME)->dest());
        for (int32_t side = 0; side < 2; ++side) {
            const TaskIcrw* task = get_icrw_task(side);
            EXPECT_EQ(task->request != kIcrwNone, present) << side;
            EXPECT_EQ(task->lamp, present ? 1 : 0);
            EXPECT_EQ(task->card_loaded, present ? 1 : 0);
            get_icrw_task(side)->request = kIcrwNone;
        }
    }
}

TEST_F(GameModeFlow, SelectorAndSetUpLeadIntoVsWhichRestsWithItsListeners)
{
    EXPECT_FALSE(any_vs_hook_registered());
    EXPECT_EQ(enter_game_up_to_vs(), "SELECTOR MODE_SELECTOR VS");
    EXPECT_TRUE(vs_hooks_registered());
    EXPECT_EQ(information_task()->display_kind, 3);

    // No versus task finishes, so VS neither ends nor requests anything.
    for (int i = 0; i < 30; ++i) ctrl_mode();
    EXPECT_EQ(state().mode, MODE_GAME);
    EXPECT_EQ(state().sub_mode, SUB_VS);
    EXPECT_EQ(state().sub_phase, 1);
    EXPECT_EQ(state().sub_mode_change_pending, 0);
    EXPECT_EQ(state().mode_change_pending, 0);
    EXPECT_TRUE(vs_hooks_registered());
}

TEST_F(GameModeFlow, SoftResetIsHeldOutsideAMatchThenReturnsToTheTitle)
{
    enter_game_up_to_vs();
    // VS allows interrupts only while a match runs, and none runs.
    get_system_data()->soft_reset_pending = 1;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(frame_output(), "");
    EXPECT_EQ(state().sub_mode, SUB_VS);
    EXPECT_EQ(get_system_data()->soft_reset_pending, 1);

    set_interrupt_allowed(1);
    EXPECT_EQ(frame_output(), "\n*** SOFT RESET ***\n");
    EXPECT_EQ(state().mode, MODE_GAME);
    EXPECT_FALSE(any_vs_hook_registered());  // VS's dest ran in the same frame
    EXPECT_EQ(state().sub_mode_finished, 1);
    ctrl_mode();
    EXPECT_EQ(state().mode, MODE_GAME);
    EXPECT_EQ(state().mode_dest_done, 1);  // then GAME's dest
    ctrl_mode();
    EXPECT_EQ(state().mode, MODE_STARTUP);
    EXPECT_EQ(state().prev_mode, MODE_GAME);
    EXPECT_EQ(state().sub_mode, SUB_CS_TITLE);
}

TEST_F(GameModeFlow, InviteGoesToTheMenuAndLosesToASoftReset)
{
    enter_game_up_to_vs();
    set_interrupt_allowed(1);
    get_system_data()->invite_pending = 1;
    EXPECT_EQ(frame_output(), "\n*** INVITE ACCEPT ***\n");
    for (int i = 0; i < 3; ++i) ctrl_mode();
    EXPECT_EQ(state().mode, MODE_MENU);
    EXPECT_EQ(state().prev_mode, MODE_GAME);

    // Both pending: both are taken, the soft reset wins.
    *get_mode_state() = ModeState{};
    enter_game_up_to_vs();
    set_interrupt_allowed(1);
    get_system_data()->soft_reset_pending = 1;
    get_system_data()->invite_pending = 1;
    EXPECT_EQ(frame_output(), "\n*** SOFT RESET ***\n");
    EXPECT_EQ(get_system_data()->invite_pending, 0);
    EXPECT_EQ(state().next_mode, MODE_STARTUP);
}

TEST_F(GameModeFlow, GameOverShowsItsStripAndEndsInTheMenu)
{
    enter_game_up_to_vs();
    request_sub_mode(SUB_GAMEOVER);
    ctrl_mode();  // VS's dest: the strip turns to game over
    EXPECT_EQ(information_task()->display_kind, 4);
    ctrl_mode();
    EXPECT_EQ(state().sub_mode, SUB_GAMEOVER);
    // No ending and no upload run, so GAMEOVER finishes; GAME then follows on to MENU.
    for (int i = 0; i < 6 && state().mode == MODE_GAME; ++i) ctrl_mode();
    EXPECT_EQ(state().mode, MODE_MENU);
    EXPECT_EQ(state().prev_mode, MODE_GAME);
}

}  // namespace
