// The tutorial's lesson select, how-to pages and after-lesson menu on the sample console scenes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "arcade/src/training/training_start.h"
#include "arcade/src/training/trn_ope_lesson.h"
#include "arcade/src/training/trn_ope_menu.h"
#include "cs/string_array.h"
#include "tests/support/console_screen.h"

namespace {

// Runs the tutorial's three menu tasks frame by frame with pad input and checks their fields,
// their results and the text they print. The tests open a task, wait until it is ready, press
// buttons, then wait until it is no longer registered before reading the final result. The task
// objects come from getters and are opened again within a test, so what one opening leaves can
// show in the next.
class TrnOpeMenus : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(screen.start()); }
    void TearDown() override
    {
        close_tutorial_select();
        close_tutorial_howto();
        close_tutorial_end();
        screen.frames(60);
    }
    // The limit of 100 frames keeps a menu that never opens from hanging the test. A failed ASSERT
    // leaves only this helper, so the calling test goes on.
    void wait_open(const TrnMenuBase* m)
    {
        for (int i = 0; i < 100 && m->state != 2; ++i) screen.frame();
        ASSERT_EQ(m->state, 2);
        screen.frame();
    }
    // The empty second frame releases the button, so repeated calls count as separate presses.
    void press(uint32_t pad0)
    {
        screen.frame(pad0);
        screen.frame();
    }
    void run_out(const Task* m)
    {
        for (int i = 0; i < 100 && is_task_registered(m); ++i) screen.frame();
        ASSERT_FALSE(is_task_registered(m));
    }
    static std::string text(int32_t id) { return string_array_get(id); }
    // Builds the row text as the screen prints it: ids count from 0 but the number from 1, so
    // lesson 11 starts with "12.".
    static std::string line(int32_t lesson)
    {
        char number[16];
        std::snprintf(number, sizeof number, "%02d.", lesson + 1);
        return number + text(tutorial_lesson_title(lesson));
    }

    ConsoleScreen screen;
};

TEST_F(TrnOpeMenus, TheLessonSelectScrollsRowByRowAndADecidedLessonGivesKind4)
{
    TaskTrnOpeSelect* s = get_tutorial_select_task();
    ASSERT_NE(s, nullptr);
    tutorial_select_refresh();
    ASSERT_TRUE(open_tutorial_select(1));
    EXPECT_EQ(s->explain_framed, 0);
    EXPECT_EQ(tutorial_kind(), 0);
    wait_open(s);
    EXPECT_FALSE(s->scroll_arrows.left_shown);  // up: nothing hidden above
    EXPECT_TRUE(s->scroll_arrows.right_shown);

    // Eight rows fit, so the list moves only when the cursor would leave them: row 7 is still the
    // eighth line, and row 8 makes the first row 8 - 7 = 1.
    const struct {
        uint32_t move;
        int32_t row, first;
        bool up, down;
    } steps[] = {
        {kHostDown, 1, 0, false, true},  {kHostDown, 2, 0, false, true},  {kHostDown, 3, 0, false, true},
        {kHostDown, 4, 0, false, true},  {kHostDown, 5, 0, false, true},  {kHostDown, 6, 0, false, true},
        {kHostDown, 7, 0, false, true},  {kHostDown, 8, 1, true, true},   {kHostDown, 9, 2, true, true},
    };
    for (const auto& c : steps) {
        press(c.move);
        EXPECT_EQ(s->row, c.row);
        EXPECT_EQ(s->first_row, c.first) << c.row;
        EXPECT_EQ(s->scroll_arrows.left_shown != 0, c.up) << c.row;
        EXPECT_EQ(s->scroll_arrows.right_shown != 0, c.down) << c.row;
    }
    // Ten presses go from row 9 to 19 and the last two do nothing; the first row stops at 19 - 7 =
    // 12.
    for (int i = 0; i < 12; ++i) press(kHostDown);
    EXPECT_EQ(s->row, 19);
    EXPECT_EQ(s->first_row, 12);
    EXPECT_FALSE(s->scroll_arrows.right_shown);
    // Rows 18 to 12 are still in view; only the eighth press, to row 11, pulls the first row up.
    for (int i = 0; i < 8; ++i) press(kHostUp);
    EXPECT_EQ(s->row, 11);
    EXPECT_EQ(s->first_row, 11);
    // Eight rows from the first shown, the cursor row in the selection colour.
    screen.frame();
    ASSERT_EQ(screen.printed(line(11)).size(), 1u);
    EXPECT_EQ(screen.printed(line(11))[0].color & 0xFFFFFF, kCsColorSelected & 0xFFFFFF);
    EXPECT_EQ(screen.printed(line(18)).size(), 1u);
    EXPECT_TRUE(screen.printed(line(19)).empty());
    EXPECT_TRUE(screen.printed(line(10)).empty());
    EXPECT_EQ(screen.printed(text(535)).size(), 1u);

    screen.frame(kHostDecide);
    run_out(s);
    EXPECT_EQ(tutorial_kind(), 4);
    EXPECT_EQ(tutorial_current_lesson(), 11);

    // Left by cancel: kind 1; the row of the lesson is kept.
    ASSERT_TRUE(open_tutorial_select(0));
    EXPECT_EQ(s->explain_framed, 1);
    wait_open(s);
    EXPECT_EQ(s->first_row, 11);
    // Moves the cursor to row 12 before the cancel, so an unchanged lesson 11 shows that cancel
    // drops the move.
    press(kHostDown);
    screen.frame(kHostCancel);
    run_out(s);
    EXPECT_EQ(tutorial_kind(), 1);
    EXPECT_EQ(tutorial_current_lesson(), 11);

    // The training menu's flag; a refresh goes back to lesson 0.
    set_tutorial_select_flag(1);
    EXPECT_EQ(tutorial_select_flag(), 1);
    tutorial_select_refresh();
    EXPECT_EQ(tutorial_current_lesson(), 0);
    EXPECT_EQ(s->first_row, 0);
    select_tutorial_lesson(17);
    // Twenty rows less the eight in view leave 12 as the highest first row, so lesson 17 can't
    // stand at the top.
    EXPECT_EQ(s->first_row, 12);
    select_tutorial_lesson(20);  // not a lesson
    EXPECT_EQ(tutorial_current_lesson(), 17);
}

TEST_F(TrnOpeMenus, HowToPagesTurnOnDecideAndCancelSkipsTheRest)
{
    TaskTrnOpHowto* h = get_tutorial_howto_task();
    ASSERT_NE(h, nullptr);
    open_tutorial_howto(0);
    EXPECT_FALSE(is_tutorial_howto_done());
    for (int i = 0; i < 100 && !h->text_window.is_open(); ++i) screen.frame();
    screen.frame();
    EXPECT_EQ(h->page_count, 3);
    EXPECT_EQ(screen.printed(text(22849)).size(), 1u);
    EXPECT_EQ(screen.printed(text(29)).size(), 1u);  // more pages follow
    EXPECT_EQ(screen.printed(line(0)).size(), 1u);
    press(kHostDecide);
    EXPECT_EQ(h->page, 1);
    for (int i = 0; i < 100 && !h->text_window.is_open(); ++i) screen.frame();
    screen.frame();
    EXPECT_EQ(screen.printed(text(22850)).size(), 1u);
    // Cancel skips the third page: the how-to ends.
    screen.frame(kHostCancel);
    EXPECT_EQ(h->done, 1);
    run_out(h);
    EXPECT_EQ(h->page, 1);
    EXPECT_TRUE(is_tutorial_howto_done());

    // A lesson of one page: its guide is the last page's.
    open_tutorial_howto(15);
    for (int i = 0; i < 100 && !h->text_window.is_open(); ++i) screen.frame();
    screen.frame();
    EXPECT_EQ(screen.printed(text(22931)).size(), 1u);
    EXPECT_EQ(screen.printed(text(8)).size(), 1u);
    press(kHostDecide);
    run_out(h);
    // Deciding on the last page still counts up, here to 1, one past the only page 0; the cancel
    // above left the page as it was.
    EXPECT_EQ(h->page, 1);
}

TEST_F(TrnOpeMenus, TheAfterLessonMenuStartsByTheOutcomeAndCannotBeCancelled)
{
    TaskTrnOpeEnd* e = get_tutorial_end_task();
    ASSERT_NE(e, nullptr);
    // Success starts on row 0, failure on row 1. After the last lesson row 0 is disabled, so
    // success starts on row 2.
    const struct {
        bool succeeded, last;
        int32_t row;
    } cases[] = {{true, false, 0}, {false, false, 1}, {true, true, 2}, {false, true, 1}};
    for (const auto& c : cases) {
        open_tutorial_end(c.succeeded, c.last);
        wait_open(e);
        EXPECT_EQ(e->row, c.row) << c.succeeded << c.last;
        EXPECT_EQ(e->is_item_disabled(0), c.last);
        EXPECT_EQ(tutorial_end_choice(), 0);
        if (c.last) {
            // The greyed next row is stepped over and still drawn.
            press(kHostUp);
            press(kHostUp);
            // From row 2 the first press reaches row 1 and the second finds only the disabled row
            // 0 above; from row 1 neither press moves.
            EXPECT_EQ(e->row, 1);
            screen.frame();
            EXPECT_EQ(screen.printed(text(542)).size(), 1u);
        }
        screen.frame(kHostCancel);
        EXPECT_EQ(e->state, 2);
        screen.frame(kHostDecide);
        run_out(e);
        const int32_t want[3] = {2, 1, 3};
        EXPECT_EQ(tutorial_end_choice(), want[e->row]) << c.succeeded << c.last;
    }
    // Opened again: nothing chosen until its decide.
    reopen_tutorial_end();
    // The loop's final case left 1 here, so 0 shows that opening again clears it.
    EXPECT_EQ(tutorial_end_choice(), 0);
    wait_open(e);
    EXPECT_EQ(e->choice, 0);
}

}  // namespace
