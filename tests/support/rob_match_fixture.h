// The module started in-process on a motion root with the sample files, its tasks cleared, and
// the fighter manager at hand: the fixture of the tests that run the fighters' task chain.
#pragma once

#include <gtest/gtest.h>

#include "arcade/src/rob/rob_load.h"
#include "arcade/src/rob/rob_management.h"
#include "port/frame_timer.h"
#include "port/task.h"
#include "tests/motion/motion_root.h"

class RobMatchFixture : public ::testing::Test {
protected:
    // Files a test puts before the start (the sample files are put first).
    virtual void put_files() {}
    void SetUp() override
    {
        root_.put_sample_files();
        put_files();
        ASSERT_TRUE(root_.start());
        kill_all_tasks();
        for (int i = 0; i < 3; ++i) ctrl_task();
        robs_ = get_rob_management();
        ASSERT_NE(robs_, nullptr);
    }
    void TearDown() override
    {
        robs_->close_rob_tasks();
        for (int i = 0; i < 4; ++i) ctrl_task();
    }
    // Frames of one control step each, the file requests settled after each.
    static void run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            frame_timer_begin();
            ctrl_task();
            frame_timer_end();
            MotionRoot::settle_files();
        }
    }
    // Enters characters 1 and 2 and runs until the loader is done and the chain runs.
    void start_versus()
    {
        RobStartPos entry;
        entry.kind = 0;
        EXPECT_EQ(robs_->entry_rob(1, &entry, 0), 0);
        EXPECT_EQ(robs_->entry_rob(2, &entry, 0), 1);
        run(3);
        for (int i = 0; i < 40 && TaskRobLoad::is_busy(); ++i) run(1);
        run(8);
    }
    MotionRoot root_;
    RobManagement* robs_ = nullptr;
};
