// The console states CS_TERM and CS_TRAINING: their set-up, the score task of the replay kinds,
// the soft reset and invitation they take, and the training sub-mode's end.
#include <gtest/gtest.h>

#include <string>

#include "arcade/src/match/game_sequence.h"
#include "arcade/src/score/game_score.h"
#include "arcade/src/training/training_start.h"
#include "cs/cs_state.h"
#include "cs/system_data.h"
#include "port/mode.h"
#include "port/module_entry.h"
#include "port/task.h"
#include "tests/motion/motion_root.h"

namespace {

class ConsoleStates : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.start());
        CsSystemData& data = *get_system_data();
        data.interrupt_allowed = 1;
        data.soft_reset_pending = data.invite_pending = 0;
        current_frame_record = &frame_;
        *get_mode_state() = ModeState{};
    }
    void TearDown() override
    {
        change_mode(MODE_MENU, SUB_MODE_MAX);
        for (int i = 0; i < 5; ++i) step();
        kill_all_tasks();
        for (int i = 0; i < 3; ++i) ctrl_task();
        current_frame_record = nullptr;
    }
    static void step()
    {
        ctrl_mode();
        ctrl_task();
    }
    MotionRoot root_;
    FrameRecord frame_{};
    const ModeState& s = *get_mode_state();
};

TEST_F(ConsoleStates, TerminalReplayKindsRunTheReplayScore)
{
    change_mode(MODE_CS_TERM, SUB_CS_TERM_CUSTOMIZE);
    step();
    EXPECT_TRUE(is_cs_term_state());
    EXPECT_FALSE(interrupt_allowed());
    EXPECT_FALSE(is_task_registered(get_game_score_task()));
    // Customize runs until its menus close: the mode stays.
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(s.mode, MODE_CS_TERM);

    change_mode(MODE_CS_TERM, SUB_CS_TERM_REPLAY_PLAY);
    ctrl_mode();  // the mode's init: the game in progress and, for a replay, the score task
    EXPECT_NE(get_game_sequence(), nullptr);
    if (Task* score = get_game_score_task()) {  // null until the score area exists
        EXPECT_TRUE(is_task_registered(score));
        EXPECT_STREQ(get_task_name(score), "REPLAY_SCORE");
    }
    // The replay sub-modes (still placeholders) end at once; the mode's dest kills the task.
    for (int i = 0; i < 60 && s.mode == MODE_CS_TERM; ++i) step();
    EXPECT_EQ(s.mode, MODE_MENU);
    for (int i = 0; i < 3; ++i) ctrl_task();
    EXPECT_EQ(get_game_sequence(), nullptr);
    EXPECT_FALSE(is_task_alive(get_game_score_task()));
}

TEST_F(ConsoleStates, SoftResetWaitsForTheSwitchAndBeatsAnInvitation)
{
    change_mode(MODE_CS_TRAINING, SUB_CS_TRAINING);
    step();
    get_system_data()->soft_reset_pending = 1;
    get_system_data()->invite_pending = 1;
    MotionRoot::output();
    step();
    EXPECT_EQ(s.mode_change_pending, 0);  // held: the init held the requests
    EXPECT_EQ(get_system_data()->soft_reset_pending, 1);
    set_interrupt_allowed(1);
    step();
    EXPECT_EQ(get_system_data()->soft_reset_pending, 0);
    EXPECT_EQ(get_system_data()->invite_pending, 0);  // taken in the same frame, and lost
    EXPECT_NE(MotionRoot::output().find("\n*** SOFT RESET ***\n"), std::string::npos);
    for (int i = 0; i < 5 && s.mode != MODE_STARTUP; ++i) step();
    EXPECT_EQ(s.mode, MODE_STARTUP);
    EXPECT_EQ(s.sub_mode, SUB_CS_TITLE);
}

// The sub-mode waits while the training runs and ends once its task has gone; the menu follows.
TEST_F(ConsoleStates, TrainingEndsWhenItsTaskIsGone)
{
    change_mode(MODE_CS_TRAINING, SUB_CS_TRAINING);
    for (int i = 0; i < 3; ++i) step();
    EXPECT_EQ(s.mode, MODE_CS_TRAINING);
    EXPECT_TRUE(is_training_running());
    cs_training_close();
    for (int i = 0; i < 30 && s.mode == MODE_CS_TRAINING; ++i) step();
    EXPECT_EQ(s.mode, MODE_MENU);
    EXPECT_EQ(s.prev_mode, MODE_CS_TRAINING);
}

}  // namespace
