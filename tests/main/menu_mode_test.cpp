// The menu mode: its loading step, the requests it holds until its sets have loaded, and the
// soft reset and invitation that leave it.
#include <gtest/gtest.h>

#include "cs/system_data.h"
#include "port/mode.h"
#include "port/task.h"

namespace {

// Console requests allowed, none pending.
void reset_requests()
{
    CsSystemData& data = *get_system_data();
    data.interrupt_allowed = 1;
    data.soft_reset_pending = data.invite_pending = 0;
}

class MenuMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        task_manager_create();
        reset_requests();
        *get_mode_state() = ModeState{};
        change_mode(MODE_MENU, SUB_MODE_MAX);
    }
    void TearDown() override
    {
        reset_requests();
        task_manager_release();
    }
    const ModeState& s = *get_mode_state();
};

TEST_F(MenuMode, LoadsItsSetsThenRunsTheMainMenu)
{
    ctrl_mode();
    EXPECT_EQ(s.mode_step, 1);  // sets requested, not yet waited for
    EXPECT_EQ(s.mode_phase, 0);
    EXPECT_EQ(s.sub_phase, 0);  // the sub-mode waits for the mode's init
    ctrl_mode();
    EXPECT_EQ(s.mode_phase, 1);
    EXPECT_EQ(s.sub_mode, SUB_MENU_MAIN);
    EXPECT_EQ(s.sub_phase, 1);
    for (int i = 0; i < 10; ++i) ctrl_mode();
    // Neither the mode nor its only sub-mode ends by itself.
    EXPECT_EQ(s.mode, MODE_MENU);
    EXPECT_EQ(s.mode_phase, 1);
    EXPECT_EQ(s.sub_phase, 1);
    EXPECT_EQ(s.mode_change_pending, 0);
}

TEST_F(MenuMode, SoftResetHeldUntilTheSetsHaveLoadedThenReturnsToTheTitle)
{
    // The screen before the menu held the requests; a soft reset came meanwhile.
    set_interrupt_allowed(0);
    get_system_data()->soft_reset_pending = 1;
    ctrl_mode();
    ctrl_mode();
    EXPECT_TRUE(interrupt_allowed());
    EXPECT_EQ(get_system_data()->soft_reset_pending, 1);  // not taken before the menu runs
    for (int i = 0; i < 5 && s.mode == MODE_MENU; ++i) ctrl_mode();
    EXPECT_EQ(get_system_data()->soft_reset_pending, 0);
    EXPECT_EQ(s.mode, MODE_STARTUP);
    EXPECT_EQ(s.sub_mode, SUB_CS_TITLE);
    EXPECT_EQ(s.prev_mode, MODE_MENU);
}

TEST_F(MenuMode, InvitationLeavesAndEntersTheMenuAfresh)
{
    for (int i = 0; i < 5; ++i) ctrl_mode();
    get_system_data()->invite_pending = 1;
    ctrl_mode();  // taken: MENU_MAIN's dest
    EXPECT_EQ(get_system_data()->invite_pending, 0);
    EXPECT_EQ(s.mode_change_pending, 1);
    ctrl_mode();  // MENU's dest releases the sets
    EXPECT_EQ(s.mode_dest_done, 1);
    ctrl_mode();  // entered afresh: the loading step starts over
    EXPECT_EQ(s.mode, MODE_MENU);
    EXPECT_EQ(s.prev_mode, MODE_MENU);
    EXPECT_EQ(s.mode_phase, 0);
    EXPECT_EQ(s.mode_step, 1);
    EXPECT_EQ(s.sub_mode, SUB_MENU_MAIN);
    ctrl_mode();
    EXPECT_EQ(s.mode_phase, 1);
    EXPECT_EQ(s.sub_phase, 1);
}

}  // namespace
