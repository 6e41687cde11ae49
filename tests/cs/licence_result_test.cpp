// "LICENCE CHALLENGE RESULT": what a run's first clear shows, by the cleared counts before and
// after it.
#include <gtest/gtest.h>

#include <vector>

#include "cs/cs_systems.h"
#include "cs/licence/lc_result.h"
#include "cs/licence_challenge.h"
#include "cs/system_data.h"
#include "port/task.h"
#include "tests/motion/motion_root.h"

namespace {

class LicenceResult : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.start());
        user_data_reset(&get_system_data()->users[0]);
        create_lc_result_task();
    }
    void TearDown() override
    {
        lc_result_close();
        for (int i = 0; i < 3; ++i) ctrl_task();
        kill_all_tasks();
        for (int i = 0; i < 3; ++i) ctrl_task();
        destroy_lc_result_task();
        user_data_reset(&get_system_data()->users[0]);
        lc_set_current_index(0);
    }
    // Stages 0 .. count - 1 cleared in an area (4 area A, 504 area B).
    static void clear_stages(int32_t area, int32_t count)
    {
        uint8_t* block = lc_user_progress();
        for (int32_t n = 0; n < count; ++n)
            for (int32_t i = 0; i < lc_stage_step_count(n); ++i) block[area + 10 * n + i] = 3;
    }
    static void clear_stage(int32_t n)
    {
        for (int32_t i = 0; i < lc_stage_step_count(n); ++i) lc_store_result(3, n, i);
    }
    // The states the screen passes through until it is done (the init's state 0 becomes 1 in the
    // same frame); the windows are decided as soon as they are up.
    static std::vector<int32_t> run()
    {
        lc::CLicenceChallengeResultTask& t = *lc::get_result_task();
        std::vector<int32_t> states;
        lc_result_open();
        for (int f = 0; f < 60 && !lc_result_done(); ++f) {
            ctrl_task();
            if (states.empty() || states.back() != t.state) states.push_back(t.state);
            if (t.state == 5 && is_task_alive(&t.class_up) && !t.class_up.closing) t.class_up.on_decide(0);
            if (t.state == 7 && is_task_alive(&t.info) && !t.info.closing) t.info.on_decide(0);
        }
        EXPECT_TRUE(lc_result_ready());
        EXPECT_TRUE(lc_result_done());
        return states;
    }
    MotionRoot root_;
};

TEST_F(LicenceResult, WhatAFirstClearShows)
{
    struct Case {
        const char* what;
        int32_t before_a, before_b;  // stages cleared in each area before the run
        int32_t stage;       // the run's stage
        bool already;        // the stage was cleared before the run
        uint8_t expert;
        std::vector<int32_t> states;
    } cases[] = {
        {"cleared again", 3, 0, 1, true, 0, {1, 8}},
        {"3 to 4, both class 2", 3, 0, 10, false, 0, {1, 2, 3, 8}},
        {"0 to 1, class up", 0, 0, 10, false, 0, {1, 2, 3, 4, 5, 8}},
        {"49 to 50, class 11 and the notice", 49, 0, 49, false, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"59 to 60 without the expert flag", 49, 10, 49, false, 0, {1, 2, 3, 8}},
        {"59 to 60 with it", 49, 10, 10, false, 1, {1, 2, 3, 4, 5, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        user_data_reset(&get_system_data()->users[0]);
        clear_stages(4, c.before_a);
        clear_stages(504, c.before_b);
        if (c.already) clear_stage(c.stage);
        lc_user_progress()[1] = c.expert;
        lc_set_current_index(c.stage);
        lc_load_progress();
        clear_stage(c.stage);
        EXPECT_EQ(run(), c.states);
        lc_result_close();
        for (int i = 0; i < 3; ++i) ctrl_task();
    }
}

}  // namespace
