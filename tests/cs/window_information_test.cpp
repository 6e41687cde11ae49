// The message window: its size by the text, the notice and the yes/no question, the pads it
// reads and what it prints, run through the task manager on the sample console scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cs/string_array.h"
#include "cs/window_information.h"
#include "tests/support/console_screen.h"

namespace {

class InformationWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(screen.start()); }
    void TearDown() override
    {
        kill_task(&window);
        screen.frames(3);
    }
    // Starts the window and runs frames until its message frame is open.
    void open_window()
    {
        ASSERT_TRUE(start_task(&window, "INFO"));
        for (int i = 0; i < 100 && !window.message_window.is_open(); ++i) screen.frame();
        ASSERT_TRUE(window.message_window.is_open());
    }
    int count(const std::string& cue) const { return screen.sounded(cue); }
    ConsoleScreen screen;
    TaskWindowInformation window;
};

// The frame follows the text's height (one or two lines small, three medium, more large), a
// question takes the next row, and a layout forces a size.
TEST_F(InformationWindow, TheFrameFitsTheText)
{
    struct Case {
        const char* text;
        int32_t yes_no;
        int32_t layout;
        int32_t size_index;
        uint32_t row;
    } cases[] = {
        {"A", 0, 0, 0, 1},          {"A\nB", 0, 0, 0, 1},         {"A\nB", 1, 0, 1, 2},
        {"A\nB\nC", 0, 0, 2, 4},    {"A\nB\nC", 1, 0, 3, 5},      {"A\nB\nC\nD", 0, 0, 4, 7},
        {"A\nB\nC\nD\nE", 1, 0, 5, 8}, {"A", 0, 3, 4, 7},          {"A\nB\nC\nD", 1, 1, 1, 2},
        {nullptr, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        window.setup();
        window.text = c.text;
        window.layout = c.layout;
        if (c.yes_no) window.set_yes_no(0);
        ASSERT_TRUE(start_task(&window, "INFO"));
        screen.frame();
        EXPECT_EQ(window.size_index, c.size_index) << (c.text ? c.text : "null") << " layout " << c.layout;
        EXPECT_EQ(window.message_window.frame, c.row);
        EXPECT_EQ(window.text_width, 800.0f);
        kill_task(&window);
        screen.frames(2);
        ASSERT_FALSE(is_task_registered(&window));
    }
}

// A question defaulting to no: down does nothing (no wrap), up moves to yes with the cursor
// sound, cancel is inert, and decide answers yes once the window has closed and its task is gone.
TEST_F(InformationWindow, AQuestionDefaultsToNoAndAnswersAfterItsTaskIsGone)
{
    window.setup();
    window.text = "QUESTION";
    window.set_yes_no(1);
    open_window();
    screen.frame();
    ASSERT_EQ(screen.printed("jp 268 no").size(), 1u);
    EXPECT_EQ(screen.printed("jp 268 no")[0].color, kCsColorSelected);
    EXPECT_EQ(screen.printed("jp 267 yes")[0].color, kCsColorNormal);
    EXPECT_EQ(screen.printed("jp 268 no")[0].y, screen.printed("jp 267 yes")[0].y + 36.0f);
    EXPECT_EQ(screen.printed("QUESTION").size(), 1u);
    EXPECT_EQ(screen.printed("QUESTION")[0].priority, 23);
    EXPECT_EQ(screen.printed("jp 49").size(), 1u);  // the guide: id 0 with confirm and cancel unswapped
    EXPECT_EQ(screen.printed("jp 49")[0].flags, app::kPrintRight);

    screen.frame(kHostDown);
    EXPECT_EQ(window.answer, 1);
    EXPECT_EQ(count("button02_09"), 0);
    screen.frame(kHostCancel);
    EXPECT_EQ(window.decided, 0);
    screen.frame(kHostUp | kHostDecide);  // a move takes the frame
    EXPECT_EQ(window.answer, 0);
    EXPECT_EQ(count("button02_09"), 1);
    EXPECT_EQ(window.decided, 0);
    screen.frame();
    screen.frame(kHostDecide);
    EXPECT_EQ(window.decided, 1);
    EXPECT_EQ(count("button05_04"), 1);
    int frames = 0;
    while (window.get_answer() < 0 && frames < 100) {
        EXPECT_TRUE(is_task_registered(&window) || !window.decided);
        screen.frame();
        ++frames;
    }
    EXPECT_GT(frames, 2);  // the close animation
    EXPECT_EQ(window.get_answer(), 0);
}

TEST_F(InformationWindow, ANoticeIgnoresDecideWhileOpeningAndAnswersZero)
{
    window.setup();
    window.text = "NOTICE";
    ASSERT_TRUE(start_task(&window, "INFO"));
    screen.frame(kHostDecide);
    screen.frame(kHostDecide);
    EXPECT_EQ(window.decided, 0);
    EXPECT_EQ(window.message_window.state, CS_WINDOW_OPENING);
    for (int i = 0; i < 100 && !window.message_window.is_open(); ++i) screen.frame();
    screen.frame();
    ASSERT_EQ(screen.printed("jp 271 ok").size(), 1u);
    EXPECT_EQ(screen.printed("jp 271 ok")[0].color, kCsColorSelected);
    EXPECT_EQ(window.get_answer(), -1);
    screen.frame(kHostDecide);
    EXPECT_EQ(window.decided, 1);
    EXPECT_EQ(window.get_answer(), -1);
    for (int i = 0; i < 100 && is_task_registered(&window); ++i) screen.frame();
    EXPECT_EQ(window.get_answer(), 0);
}

// Only the pads of `pads` answer, and both pads are enabled again when the step returns; no
// guide frame or text without `show_guide`.
TEST_F(InformationWindow, PadZeroOnlyAndNoGuide)
{
    window.setup();
    window.text = "NOTICE";
    window.pads = 0;
    window.show_guide = 0;
    open_window();
    screen.frame();
    EXPECT_TRUE(window.guide_window.is_closed());
    EXPECT_TRUE(screen.printed("jp 49").empty());
    screen.frame(0, kHostDecide);
    EXPECT_EQ(window.decided, 0);
    screen.frame(kHostDecide, 0);
    EXPECT_EQ(window.decided, 1);
}

}  // namespace
