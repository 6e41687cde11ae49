// The screen fade task.
#include <gtest/gtest.h>

#include "port/fade.h"
#include "port/frame_timer.h"

namespace {

class Fade : public ::testing::Test {
protected:
    void SetUp() override
    {
        task_manager_create();
        ::testing::internal::CaptureStdout();
        frame_timer_init();
        ::testing::internal::GetCapturedStdout();
        frame_timer_begin();  // one step per frame
    }
    void TearDown() override
    {
        end_fade();
        ctrl_task();
        ctrl_task();
        task_manager_release();
    }
};

TEST_F(Fade, RunsOutAndEndsWithTheFinishFlag)
{
    start_fade(4, 44, true);
    TaskFadeScreen* t = get_fade_task();
    EXPECT_STREQ(t->name, "FADE_SCREEN");
    ctrl_task();  // init, then the first ctrl step
    EXPECT_EQ(t->step, 0);
    for (int i = 1; i < 44; ++i) {
        ctrl_task();
        EXPECT_EQ(t->step, i);
    }
    EXPECT_TRUE(is_task_running(t));
    ctrl_task();  // the 45th step: level 0 and finished
    EXPECT_EQ(t->step, 0);  // dest ran in the same step and reset the fields
    EXPECT_EQ(t->length, 2);
    EXPECT_TRUE(is_task_ending(t));
}

TEST_F(Fade, ShortLengthsCountAsTwoAndClearFlagStaysAlive)
{
    start_fade(1, 0, false);
    TaskFadeScreen* t = get_fade_task();
    EXPECT_EQ(t->length, 2);
    for (int i = 0; i < 6; ++i) ctrl_task();
    EXPECT_EQ(t->step, 2);
    EXPECT_TRUE(is_task_running(t));

    start_fade(3, 60, false);  // restart while running
    EXPECT_EQ(t->step, -1);
    EXPECT_EQ(t->length, 60);
    ctrl_task();
    EXPECT_EQ(t->step, 0);
}

TEST(SysFrameRateSource, FollowsTheGameSpeed)
{
    set_speed_scale(1.0f);
    frame_timer_begin();
    EXPECT_FLOAT_EQ(get_sys_frame_rate()->get_rate(), get_game_speed());
}

}  // namespace
