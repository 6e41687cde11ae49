// The application objects and the GLUT-style registration.
#include <gtest/gtest.h>

#include "port/app.h"

namespace {

int g_idle = 0;
int g_display = 0;
void idle_once() { ++g_idle; }
// Counts the call before it unregisters itself, so a poll that runs it raises g_idle once and then
// finds no idle callback left.
void idle_ends_game()
{
    ++g_idle;
    set_idle_func(nullptr);
}
void display() { ++g_display; }

class AppRules : public ::testing::Test {
protected:
    // The callbacks are registered through free functions and outlive app_, so counters and
    // registrations are cleared both before and after a test; an idle callback left behind would
    // make the next test's first poll return true.
    void SetUp() override
    {
        g_idle = g_display = 0;
        set_idle_func(nullptr);
        set_display_func(nullptr);
    }
    void TearDown() override { SetUp(); }
    KOVRAAppModule app_;
};

TEST_F(AppRules, PollFollowsTheIdleCallback)
{
    EXPECT_FALSE(app_.poll());  // none registered
    EXPECT_EQ(g_idle, 0);

    set_idle_func(idle_once);
    EXPECT_TRUE(app_.poll());
    EXPECT_EQ(g_idle, 1);

    set_idle_func(idle_ends_game);  // unregisters itself: the same poll ends the game
    EXPECT_FALSE(app_.poll());
    EXPECT_EQ(g_idle, 2);
    EXPECT_FALSE(app_.poll());
    EXPECT_EQ(g_idle, 2);
}

TEST_F(AppRules, DrawCallsTheDisplayCallback)
{
    app_.begin_frame();
    app_.draw();
    app_.end_frame();
    EXPECT_EQ(g_display, 0);

    set_display_func(display);
    app_.begin_frame();
    app_.draw();
    app_.end_frame();
    EXPECT_EQ(g_display, 1);
}

TEST_F(AppRules, DriversReportTheGameEnd)
{
    // With no idle callback the driver gives -1 for the ended game; with one it gives 0 after
    // running both callbacks once.
    EXPECT_EQ(app_run_frame(&app_), -1);
    set_idle_func(idle_once);
    set_display_func(display);
    EXPECT_EQ(app_run_frame(&app_), 0);
    EXPECT_EQ(g_idle, 1);
    EXPECT_EQ(g_display, 1);
    EXPECT_EQ(app_shutdown(&app_), 0);
}

TEST(AppWindow, QueriesAndFixedAnswers)
{
    EXPECT_EQ(get_window_value(101), 0);
    EXPECT_EQ(get_modifiers(), 0);
    request_redisplay();
    enter_main_loop();  // returns at once
}

}  // namespace
