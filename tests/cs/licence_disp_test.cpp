// "LICENCE CHALLENGE 2D": its states through a match as the versus task requests them, the
// requests refused when there is nothing to show, the progress text, and the end message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cs/cs_systems.h"
#include "cs/licence/lc_data.h"
#include "cs/licence/lc_disp.h"
#include "cs/licence/lc_judge.h"
#include "cs/licence_challenge.h"
#include "cs/string_array.h"
#include "port/task.h"
#include "tests/motion/motion_root.h"
#include "tests/cs/licence_support.h"

namespace {

using namespace licence_test;

class LicenceDisp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.start());
        use_facts();
        lc_reset_judge();
        lc_set_current_index(0);
        create_lc_disp_task();
        const datagen::Bytes strings = datagen::sample_string_array_member("en");
        ASSERT_TRUE(string_array_adopt(strings.data(), strings.size(), "string_array_en.bin"));
    }
    void TearDown() override
    {
        lc_close_disp();
        for (int i = 0; i < 3; ++i) ctrl_task();
        kill_all_tasks();
        for (int i = 0; i < 3; ++i) ctrl_task();
        destroy_lc_disp_task();
        lc::va::set_match_facts_source(nullptr);
        lc_reset_judge();
        lc_data_destroy();
        string_array_free();
    }
    static lc::a2d::CDispTask& disp() { return *lc::a2d::get_disp_task(); }
    // One frame of the task manager; the display's state after it.
    static int32_t frame()
    {
        ctrl_task();
        return disp().state;
    }
    // A match as the versus task drives it: open, the entry's head, rounds, the winner and after.
    static std::vector<int32_t> match(int32_t rounds, bool* refused = nullptr)
    {
        std::vector<int32_t> states;
        // The init's state 0 becomes 2 in the same frame.
        lc_disp_open();
        states.push_back(frame());
        bool accepted = lc_disp_show_head();
        states.push_back(disp().state);
        states.push_back(frame());
        for (int r = 0; r < rounds; ++r) {
            accepted = lc_disp_round_start() && accepted;
            states.push_back(disp().state);
            states.push_back(frame());
            for (int f = 0; f < 3; ++f) frame();  // the fight
            accepted = lc_disp_advance() && accepted;
            states.push_back(disp().state);
            states.push_back(frame());
        }
        accepted = lc_disp_winner() && accepted;
        states.push_back(disp().state);
        states.push_back(frame());
        accepted = lc_disp_advance() && accepted;
        states.push_back(disp().state);
        frame();
        if (refused) *refused = !accepted;
        return states;
    }
    MotionRoot root_;
};

TEST_F(LicenceDisp, AMatchRunsThroughTheStates)
{
    one_step(21, 1);
    facts.winner = 1;  // the player loses the match
    counts[0][90] = 1;
    bool refused = true;
    EXPECT_EQ(match(2, &refused), (std::vector<int32_t>{2, 3, 4, 6, 7, 8, 2, 6, 7, 8, 2, 9, 10, 11}));
    EXPECT_FALSE(refused);
    // Kind 21 needs no win: the verdict holds and the end message is the success one.
    EXPECT_TRUE(lc_disp_verdict());
    EXPECT_TRUE(lc_condition_met());
    EXPECT_EQ(disp().end.success, 1);
    EXPECT_TRUE(disp().end.started);
    frame();
    EXPECT_FALSE(is_task_alive(&disp().end));  // killed once the message is done
    lc_close_disp();
    ctrl_task();
    EXPECT_EQ(disp().analysis, nullptr);
}

TEST_F(LicenceDisp, NothingToShowRefusesEveryRequest)
{
    one_step(-1, -1);
    facts.winner = 0;
    bool refused = false;
    const std::vector<int32_t> states = match(1, &refused);
    for (int32_t s : states) EXPECT_EQ(s, 1);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(lc_disp_verdict());
    EXPECT_FALSE(is_task_registered(&disp().start));
}

TEST_F(LicenceDisp, KindTenShowsOneOverOneOnceReached)
{
    one_step(10, 2);
    facts.winner = 0;
    lc_disp_open();
    frame();
    frame();
    lc_disp_round_start();
    frame();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(disp().game.progress, " : 0/1");
    counts[0][76] = 2;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(disp().game.progress, " : 1/1");
    EXPECT_TRUE(lc_disp_verdict());
}

// Kind 8 over a run: a won match below the limit shows no message; the one that reaches the
// limit shows success and disarms the judgement.
TEST_F(LicenceDisp, AMultiFightRunShowsItsMessageAtTheLimit)
{
    one_step(8, 2);
    facts.winner = 0;
    match(1);
    EXPECT_FALSE(disp().end.object != 0 || disp().end.started);
    EXPECT_TRUE(lc_judge_running());
    lc_judge_count_up();
    one_step(-1, -1);  // the next step has no condition of its own
    match(1);
    EXPECT_TRUE(lc_judge_running());
    lc_judge_count_up();
    match(1);
    EXPECT_EQ(disp().end.success, 1);
    EXPECT_TRUE(disp().end.started);
    EXPECT_FALSE(lc_judge_active());
}

TEST(LicenceDispText, TheTargetIsTakenOnlyByOneIntegerConversion)
{
    using lc::a2d::format_with_value;
    EXPECT_EQ(format_with_value("hit %d times", 3, true), "hit 3 times");
    EXPECT_EQ(format_with_value("hit %d times", 3, false), "hit %d times");
    EXPECT_EQ(format_with_value("100%% by %02d", 7, true), "100% by 07");
    EXPECT_EQ(format_with_value("%s and %d", 3, true), "%s and %d");
    EXPECT_EQ(format_with_value("%d and %d", 3, true), "%d and %d");
    EXPECT_EQ(format_with_value("plain", 3, true), "plain");
    EXPECT_EQ(format_with_value(nullptr, 3, true), "");
    EXPECT_EQ(lc::a2d::condition_text(-1).head, 23004);
    EXPECT_EQ(lc::a2d::condition_text(25).label, 23036);
}

}  // namespace
