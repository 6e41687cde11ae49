// The frame timer: steps per frame from the speed factor, pause mode, counters and pacing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "port/frame_timer.h"

namespace {

class FrameTimer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::testing::internal::CaptureStdout();
        frame_timer_init();
        init_log_ = ::testing::internal::GetCapturedStdout();
    }
    std::vector<uint32_t> steps(float scale, int frames)
    {
        set_speed_scale(scale);
        std::vector<uint32_t> out;
        for (int i = 0; i < frames; ++i) {
            frame_timer_begin();
            out.push_back(get_frame_steps());
            frame_timer_end();
        }
        return out;
    }
    std::string init_log_;
};

TEST_F(FrameTimer, InitAnnouncesTheBreakSwitch)
{
    EXPECT_EQ(init_log_, "DEBUGGER\n");  // the framework's break switch is on from its first read
    EXPECT_EQ(get_pause_mode(), 2);
    EXPECT_EQ(get_frame_count(), 0u);
    EXPECT_FLOAT_EQ(get_frame_rate(), 60.0f);
}

TEST_F(FrameTimer, StepsFollowTheSpeedScale)
{
    using V = std::vector<uint32_t>;
    EXPECT_EQ(steps(1.0f, 4), (V{1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(get_step_fraction(), 0.0f);
    frame_timer_init();
    EXPECT_EQ(steps(0.5f, 6), (V{0, 1, 0, 1, 0, 1}));
    frame_timer_init();
    EXPECT_EQ(steps(0.3f, 7), (V{0, 0, 0, 1, 0, 0, 1}));
    frame_timer_init();
    EXPECT_EQ(steps(0.0f, 3), (V{0, 0, 0}));
    frame_timer_init();
    EXPECT_EQ(steps(2.0f, 2), (V{2, 2}));
    // Boost at the nominal rate leaves the factor at 1.
    boost_on();
    EXPECT_EQ(steps(1.0f, 2), (V{1, 1}));
    EXPECT_FLOAT_EQ(get_game_speed(), 1.0f);
    EXPECT_EQ(get_boost(), 1);
    boost_off();
}

TEST_F(FrameTimer, DebugPauseKeepsThePreviousStepCount)
{
    steps(2.0f, 1);
    frame_timer_pause_on();
    EXPECT_EQ(steps(1.0f, 1), std::vector<uint32_t>{2});
    frame_timer_pause_off();
    EXPECT_EQ(steps(1.0f, 1), std::vector<uint32_t>{1});
}

TEST_F(FrameTimer, PauseModeAndExitRequest)
{
    set_pause_mode(1);
    EXPECT_EQ(get_pause_mode(), 1);
    set_pause_mode(5);
    EXPECT_EQ(get_pause_mode(), 0);
    EXPECT_FALSE(is_exit_requested());
    request_exit();
    EXPECT_TRUE(is_exit_requested());
    EXPECT_FALSE(is_debug_paused());
    EXPECT_FALSE(is_debug_step());
}

TEST_F(FrameTimer, CountsFramesAndRestartsMaximaEvery120)
{
    steps(1.0f, 120);
    EXPECT_EQ(get_frame_count(), 120u);
    frame_timer_stats();  // frame 120: the maxima restart
    EXPECT_EQ(get_frame_time(true), 0u);
    EXPECT_EQ(get_ctrl_time(true), 0u);
}

TEST_F(FrameTimer, PacingWithoutMeasuredTimesDoesNotWait)
{
    // Counted without a measured time, each frame would wait its whole share of the expected
    // lead, a sixtieth of a second more every frame (about half a minute over these 60): a
    // bound of a second tells that from not waiting on a machine however busy.
    set_pacing(1);
    const auto t0 = std::chrono::steady_clock::now();
    steps(1.0f, 60);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    set_pacing(0);
}

}  // namespace
