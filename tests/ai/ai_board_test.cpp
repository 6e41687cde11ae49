// The instruction board (directives, instructions, levels and marks) and the learning monitor
// (status, percentages, the peak hold and views whose selectors are out of range).
#include <gtest/gtest.h>

#include "arcade/src/ai/ai_board.h"
#include "arcade/src/ai/ai_choice.h"
#include "arcade/src/ai/ai_learn.h"
#include "tests/ai/ai_fixture.h"

namespace {

// Timers count down one per frame from 240, so 40 frames leave 200. Starting directive 1 while
// directive 0 runs cuts the older timer from 200 to 120, makes directive 1 the active one and
// replaces its levels.
TEST(AiInstructBoard, DirectivesSetTheFirstTwoLevels)
{
    AiInstructBoard board;
    board.clear();
    ASSERT_TRUE(ai_board_start_directive(&board, 0));
    for (int i = 0; i < 40; ++i) ai_board_frame(&board);
    EXPECT_EQ(board.directive_timers[0], 200);
    EXPECT_EQ(board.levels[1], 50);
    EXPECT_FALSE(ai_board_start_directive(&board, 0));  // still running
    ASSERT_TRUE(ai_board_start_directive(&board, 1));
    EXPECT_EQ(board.directive_timers[0], 120);
    EXPECT_EQ(board.directive_timers[1], 240);
    ai_board_mark(&board, 1);
    EXPECT_EQ(ai_board_take_mark(&board, 1), 1);
    EXPECT_EQ(ai_board_take_mark(&board, 1), 0);
    ai_board_frame(&board);
    EXPECT_EQ(board.levels[0], -50);
    EXPECT_EQ(board.levels[1], -50);
    // A stored level of 50 is full scale, so -50 reads back as -1.0.
    EXPECT_FLOAT_EQ(ai_board_level(&board, 1), -1.0f);
    // One frame has already run since directive 1 started, so 118 more take timer 0 from 119 to 1
    // and timer 1 from 239 to 121. The levels hold until the next frame brings timer 0 to 0.
    for (int i = 0; i < 118; ++i) ai_board_frame(&board);
    EXPECT_EQ(board.active_directive, 1);
    ai_board_frame(&board);  // 120 frames later it stops being active
    EXPECT_EQ(board.active_directive, -1);
    EXPECT_EQ(board.levels[0], 0);
    EXPECT_EQ(board.levels[1], 0);
    bool ended = false;
    EXPECT_FLOAT_EQ(ai_board_directive_phase(&board, 0, &ended), 1.0f);
    EXPECT_TRUE(ended);  // directive 0 ran out on this frame
    EXPECT_FLOAT_EQ(ai_board_directive_phase(&board, 1, &ended), 0.0f);
    EXPECT_FALSE(ended);
}

// An instruction ends with its last use. Passing -1 spends a use of whichever instruction is
// current, while a number spends one only if it matches.
TEST(AiInstructBoard, InstructionUsesLevelsAndHighlights)
{
    AiInstructBoard board;
    board.clear();
    board.instruction = 2;
    board.uses = 4;
    // No frame is run in this test, so the lifetime can reach 0 only through the last use, not by
    // running down.
    board.lifetime = 9999;
    for (int i = 0; i < 3; ++i) ai_board_use(&board, -1);
    EXPECT_EQ(ai_board_peek(&board), 2);
    ai_board_use(&board, 5);  // not the current one
    EXPECT_EQ(board.uses, 1);
    ai_board_use(&board, 2);
    EXPECT_EQ(ai_board_peek(&board), -1);
    EXPECT_EQ(board.lifetime, 0);

    // A single -1 below takes level 4 straight to -50, and three +1 calls leave level 2 at 50:
    // repeated calls do not add up past that size.
    ai_board_set_level(&board, 2, 1);
    ai_board_set_level(&board, 2, 1);
    ai_board_set_level(&board, 2, 1);
    EXPECT_EQ(board.levels[2], 50);
    EXPECT_EQ(ai_board_level_class(&board, 2), 2);
    ai_board_set_level(&board, 4, -1);
    EXPECT_EQ(board.levels[4], -50);
    EXPECT_EQ(ai_board_level_class(&board, 4), -1);
    ai_board_set_level(&board, 1, 1);  // not editable this way
    EXPECT_EQ(board.levels[1], 0);
    ai_board_set_height(&board, 4);
    EXPECT_EQ(ai_board_height(&board), 0);
    ai_board_highlight(&board, 3, 1);
    ai_board_highlight(&board, 3, 0);
    // Both calls address the timer pair of row 3, at 2 * 3 = 6 and 7, and just one of the pair is
    // lit afterwards.
    EXPECT_EQ(board.highlight_timers[6], 15);
    EXPECT_EQ(board.highlight_timers[7], 0);
    EXPECT_FLOAT_EQ(ai_board_level(&board, 7), 0.0f);
}

using AiMonitorPair = AiPair;

TEST_F(AiMonitorPair, StatusPercentagesAndThePeakHold)
{
    AiBrain& w = brain(1);
    AiMonitor& m = *get_combo_record(1);
    round_start();
    w.set(27);
    w.set(28);
    // A percentage is the first count over the sum of both, cut to a whole number: crouch {1, 2}
    // gives 100 * 1 / 3 = 33. An empty pair must give 0 rather than divide by zero.
    w.learn.guards.stand = {0, 0};
    w.learn.guards.crouch = {1, 2};
    w.learn.escapes.yes[5] = 3;
    ai_learn_update();
    EXPECT_EQ(m.status_code, 6);  // learning, a stand sample armed
    EXPECT_EQ(m.stand_guard_percent, 0);  // 0/0 prints 0 per cent
    EXPECT_EQ(m.crouch_guard_percent, 33);
    EXPECT_EQ(m.escape_percent[5], 100);
    EXPECT_STREQ(m.filled_texts[0], "");

    m.learn_time_peak = 5;
    // The hold is used up by 60 updates that keep the peak, and the 61st drops it.
    m.learn_time_hold = 60;
    for (int i = 0; i < 60; ++i) ai_monitor_update(&w);
    EXPECT_EQ(m.learn_time_peak, 5);
    ai_monitor_update(&w);
    EXPECT_EQ(m.learn_time_peak, 0);

    w.clear(0);
    ai_monitor_update(&w);
    EXPECT_EQ(m.status_code, 0);
}

TEST_F(AiMonitorPair, ViewsOutOfRangeShowTheDefaults)
{
    AiBrain& w = brain(1);
    AiMonitor& m = *get_combo_record(1);
    round_start();
    w.set(0);
    // Selector 1 shows the far list of the stance in view, so entry 3 and its count 40 land in
    // attack_shown[0] and [1].
    w.learn.lists.far[2] = {{3, 40}};
    m.view_stance = 2;
    m.attack_selector = 1;
    ai_monitor_view(&w);
    EXPECT_EQ(m.attack_shown[0], 3);
    EXPECT_EQ(m.attack_shown[1], 40);
    EXPECT_NE(m.defence_counts, nullptr);

    // The third row takes the first character, flag and slot past their ends (20, 9 and 15), and
    // the fourth goes below zero. The last row picks the valid far[2] list filled above, but
    // position 5 has no entry there.
    struct Case {
        int32_t stance, cls, bucket, list, position, chara, flag, slot;
    } cases[] = {
        {7, 0, 0, 0, 0, 0, 0, 0}, {-1, 0, 0, 1, 0, 0, 0, 0}, {0, 4, 9, 0, 0, 21, 10, 16},
        {0, 0, -3, 10, 0, -1, -1, -1}, {2, 0, 0, 1, 5, 99, 99, 99},
    };
    for (const Case& c : cases) {
        m.view_stance = c.stance;
        m.view_class = c.cls;
        m.view_bucket = c.bucket;
        m.attack_selector = c.list;
        m.attack_position = c.position;
        m.combo_chara = c.chara;
        m.combo_flag = c.flag;
        m.move_pair_selector = c.slot;
        // This selector is out of range in each row, so the combo view must point at the monitor's
        // own default and never be null.
        m.combo_selector = 7;
        ai_monitor_view(&w);
        EXPECT_EQ(m.attack_shown[0], kAiNoEntry) << c.stance << " " << c.list;
        EXPECT_EQ(m.combo_view, &m.default_combo);
        // The texts are compared only where their selector is out of range, since a valid one may
        // show a real name.
        if (c.chara > 20 || c.chara < 0) {
            EXPECT_STREQ(m.combo_texts[0], "");
        }
        if (c.flag > 9 || c.flag < 0) {
            EXPECT_STREQ(m.combo_texts[1], "");
        }
        if (c.slot > 15 || c.slot < 0) {
            EXPECT_STREQ(m.move_pair_name, "");
        }
    }
}

}  // namespace
