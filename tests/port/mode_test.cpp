// The mode and sub-mode manager.
#include <gtest/gtest.h>

#include "port/mode.h"
#include "port/task.h"

namespace {

// A task that stays in its dest phase until released.
class SlowEndingTask : public Task {
public:
    // Returning false keeps the task ending, so any_task_ending stays true until a test sets
    // released.
    bool dest() override { return released; }
    bool released = false;
};

// The mode state is one global object, so it is reset before each test. The task manager is
// created as well because a mode change looks at tasks that are still ending.
class Modes : public ::testing::Test {
protected:
    void SetUp() override
    {
        *get_mode_state() = ModeState{};
        task_manager_create();
    }
    void TearDown() override { task_manager_release(); }
    // Runs the mode manager only. Tasks do not advance here; a test that needs them calls
    // ctrl_task itself.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) ctrl_mode();
    }
};

TEST_F(Modes, StartValues)
{
    // With -1 both start values become their MAX markers, while the run itself still begins in
    // STARTUP with MENU queued.
    start_mode_manager(-1, -1);
    const ModeState& s = *get_mode_state();
    EXPECT_EQ(s.start_mode, MODE_MAX);
    EXPECT_EQ(s.start_sub_mode, SUB_MODE_MAX);
    EXPECT_EQ(s.mode, MODE_STARTUP);
    EXPECT_EQ(s.sub_mode, SUB_DATA_INITIALIZE);
    EXPECT_EQ(s.next_sub_mode, SUB_SYSTEM_STARTUP);
    EXPECT_EQ(s.next_mode, MODE_MENU);
    EXPECT_STREQ(get_cur_mode_name(), "STARTUP");
    EXPECT_STREQ(get_cur_sub_mode_name(), "DATA_INITIALIZE");

    start_mode_manager(MODE_MENU, 5);  // past MENU's end marker: position 5 holds 0
    EXPECT_EQ(s.start_mode, MODE_MENU);
    EXPECT_EQ(s.start_sub_mode, 0);
    // The second argument is a position in the mode's own list, not a sub-mode number: position 2
    // of GAME is SUB_VS.
    start_mode_manager(MODE_GAME, 2);
    EXPECT_EQ(s.start_sub_mode, SUB_VS);
}

TEST_F(Modes, AdvertiseEndsInMenuWithNoSubMode)
{
    change_mode(MODE_ADVERTISE, SUB_MODE_MAX);
    const ModeState& s = *get_mode_state();
    EXPECT_TRUE(is_advertise_mode());
    // Three frames finish the sub-mode and the mode's own ending, but the switch itself comes in
    // the fourth.
    frames(3);
    EXPECT_EQ(s.mode, MODE_ADVERTISE);
    EXPECT_EQ(s.sub_mode, SUB_LOGO);
    EXPECT_EQ(s.sub_mode_finished, 1);
    EXPECT_EQ(s.mode_dest_done, 1);
    frames(1);
    EXPECT_EQ(s.mode, MODE_MENU);
    EXPECT_EQ(s.prev_mode, MODE_ADVERTISE);
    EXPECT_EQ(s.sub_mode, SUB_MODE_MAX);  // RATING is not on MENU's list
    EXPECT_STREQ(get_cur_sub_mode_name(), "MAX");
    EXPECT_EQ(sub_mode_stops_on_pause(), 1);
}

TEST_F(Modes, RequestedModeAndSubMode)
{
    const ModeState& s = *get_mode_state();
    change_mode(MODE_ADVERTISE, SUB_MODE_MAX);
    request_mode(MODE_GAME);
    request_sub_mode(SUB_VS);
    // With a mode requested, the switch is done by the third frame, one sooner than when ADVERTISE
    // ends by itself.
    frames(3);
    EXPECT_EQ(s.mode, MODE_GAME);
    EXPECT_EQ(s.sub_mode, SUB_VS);
    EXPECT_EQ(s.next_sub_mode, SUB_GAMEOVER);

    change_mode(MODE_ADVERTISE, SUB_MODE_MAX);
    request_mode(MODE_GAME);
    request_sub_mode(SUB_MENU_MAIN);
    frames(3);
    EXPECT_EQ(s.mode, MODE_GAME);
    // A requested sub-mode that is not on the new mode's list leaves no sub-mode; it does not fall
    // back to the list's first.
    EXPECT_EQ(s.sub_mode, SUB_MODE_MAX);

    // A later request_mode clears the sub-mode request: the new mode starts at its first.
    change_mode(MODE_ADVERTISE, SUB_MODE_MAX);
    request_sub_mode(SUB_VS);
    request_mode(MODE_GAME);
    frames(3);
    EXPECT_EQ(s.mode, MODE_GAME);
    EXPECT_EQ(s.sub_mode, SUB_SELECTOR);
}

// A mode that is done may not hand over while a task is still ending. The frame counter keeps
// rising during the wait, which shows that the manager runs and holds the change back.
TEST_F(Modes, ChangeWaitsForEndingTasks)
{
    const ModeState& s = *get_mode_state();
    SlowEndingTask task;
    start_task(&task, "SLOW");
    ctrl_task();
    kill_task(&task);
    ASSERT_TRUE(any_task_ending());

    change_mode(MODE_ADVERTISE, SUB_MODE_MAX);
    frames(3);
    const int32_t counted = s.mode_frames;
    frames(2);
    EXPECT_EQ(s.mode, MODE_ADVERTISE);
    EXPECT_EQ(s.mode_frames, counted + 2);

    task.released = true;
    ctrl_task();
    ctrl_task();
    ASSERT_FALSE(any_task_ending());
    // The end of the task changes no mode by itself; the switch is made by the next ctrl_mode
    // call.
    frames(1);
    EXPECT_EQ(s.mode, MODE_MENU);
}

// The mode's init never reports that it is done, so its phase stays 0 and the request for MENU is
// not acted on.
TEST_F(Modes, DataTestNeverLeavesItsInit)
{
    const ModeState& s = *get_mode_state();
    change_mode(MODE_DATA_TEST, SUB_MODE_MAX);
    request_mode(MODE_MENU);
    frames(10);
    EXPECT_EQ(s.mode, MODE_DATA_TEST);
    EXPECT_EQ(s.mode_phase, 0);
    EXPECT_EQ(s.sub_mode_frames, 0);  // the sub-mode never runs under an unfinished init
    EXPECT_EQ(s.mode_frames, 10);
}

TEST_F(Modes, PauseRowsAndNames)
{
    struct Case {
        int32_t sub;
        uint8_t stops;
    } cases[] = {{SUB_CS_TITLE, 0},      {SUB_CS_SIGNIN, 0},     {SUB_CS_AUTOLOAD, 0},       {SUB_CS_DEMO, 0},
                 {SUB_DATA_TEST_OBJ, 0}, {SUB_DATA_TEST_CHR, 0}, {SUB_DATA_TEST_KOTSP_SS, 0}, {SUB_VS, 1},
                 {SUB_MENU_MAIN, 1},     {SUB_WARNING, 1}};
    for (const Case& c : cases) {
        // The answer depends on the current sub-mode in the global state, so writing the field is
        // enough and no mode change has to run.
        get_mode_state()->sub_mode = c.sub;
        EXPECT_EQ(sub_mode_stops_on_pause(), c.stops) << c.sub;
    }
    EXPECT_STREQ(get_mode_name(MODE_ONLINE), "ONLINE");
    EXPECT_STREQ(get_mode_name(MODE_MAX), "MAX");
}

}  // namespace
