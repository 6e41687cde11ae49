// The information strip: display kinds, the blinking title prompt and the inert prompts.
#include <gtest/gtest.h>

#include "port/information.h"
#include "port/mode.h"
#include "tests/support/in_process_module.h"

namespace {

// The tests drive the information task directly, setting its kind, frame count and the global
// mode, then reading back visibility, the title prompt and the prompt states. The fixture starts
// the module, saves the mode state and initialises the task; set_mode then changes the global
// state, which tear-down puts back so that no mode leaks into the next test.
class InformationStrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The arcade presentation, whatever option word an earlier start left behind.
        module_.start("/root", 0);
        // Taken after the module's start, so tear-down restores the state that the start produced.
        saved_ = *get_mode_state();
        task_ = information_task();
        task_->init();
    }
    void TearDown() override { *get_mode_state() = saved_; }

    void set_mode(int32_t mode, int32_t sub_mode)
    {
        get_mode_state()->mode = mode;
        get_mode_state()->sub_mode = sub_mode;
    }

    InProcessModule module_;
    ModeState saved_{};
    TaskInformation* task_ = nullptr;
};

TEST_F(InformationStrip, KindsAreSetAndTheTitleKindsShowTheStrip)
{
    EXPECT_EQ(task_->display_kind, 0);
    EXPECT_EQ(task_->visible, 1);
    EXPECT_EQ(task_->flag2, 1);
    const struct {
        int32_t kind;
        uint8_t visible;
    } cases[] = {{1, 1}, {2, 1}, {3, 0}, {4, 0}, {8, 0}, {0, 0}};
    for (const auto& c : cases) {
        // Cleared each round, so a 1 can only come from set_task_kind.
        task_->visible = 0;
        // The answer is the kind less one: kind 1 gives 0 and kind 0 gives -1.
        EXPECT_EQ(set_task_kind(task_, c.kind), c.kind - 1);
        EXPECT_EQ(task_->display_kind, c.kind);
        EXPECT_EQ(task_->visible, c.visible) << c.kind;
    }
}

TEST_F(InformationStrip, TheTitlePromptBlinksEveryThirtyFrames)
{
    set_mode(MODE_STARTUP, SUB_TITLE);
    // For kinds 1 and 2 the prompt shows while frames / 30 is odd: 29 / 30 = 0 hides it, 30 and 59
    // give 1 and show it, 60 gives 2 and hides it, 90 gives 3. Kinds 3, 4 and 0 are tried at 30,
    // where kind 1 would show.
    const struct {
        int32_t kind;
        int32_t frames;
        bool shown;
    } cases[] = {
        {1, 0, false}, {1, 29, false}, {1, 30, true}, {1, 59, true},
        {1, 60, false}, {1, 90, true}, {2, 30, true}, {3, 30, false}, {4, 30, false}, {0, 30, false},
    };
    for (const auto& c : cases) {
        set_task_kind(task_, c.kind);
        task_->frames = c.frames;
        const char* prompt = information_title_prompt();
        EXPECT_EQ(prompt != nullptr, c.shown) << c.kind << " " << c.frames;
        if (prompt) {
            EXPECT_STREQ(prompt, "PRESS START BUTTON");
        }
    }
    // The attract mode's logo and rating screens keep it hidden; its other screens do not.
    set_task_kind(task_, 1);
    // Frame 30 lies in the shown half, so a null below is due to the mode and not to the blink.
    task_->frames = 30;
    set_mode(MODE_ADVERTISE, SUB_LOGO);
    EXPECT_EQ(information_title_prompt(), nullptr);
    set_mode(MODE_ADVERTISE, SUB_RATING);
    EXPECT_EQ(information_title_prompt(), nullptr);
    set_mode(MODE_ADVERTISE, SUB_DEMO);
    EXPECT_NE(information_title_prompt(), nullptr);
}

TEST_F(InformationStrip, FramesCountInTheSecondPassAndDriveTheBlinkBit)
{
    // The count starts at 0 after init. The blink bit turns over every 60 passes, half the pace of
    // the prompt's 30-frame phases: 59 / 60 = 0, 60 / 60 = 1, and 120 / 60 = 2 brings it back to
    // 0.
    for (int i = 0; i < 59; ++i) task_->disp2();
    EXPECT_EQ(task_->frames, 59);
    EXPECT_EQ(task_->blink, 0);
    task_->disp2();
    EXPECT_EQ(task_->blink, 1);
    for (int i = 0; i < 60; ++i) task_->disp2();
    EXPECT_EQ(task_->frames, 120);
    EXPECT_EQ(task_->blink, 0);
}

TEST_F(InformationStrip, WithInertCreditAndClosingServicesNoPromptOrNoticeIsRaised)
{
    for (int32_t kind : {1, 3, 4, 7, 9}) {
        set_task_kind(task_, kind);
        EXPECT_FALSE(task_->ctrl());  // never finishes
        task_->disp();
        EXPECT_EQ(information_prompt_state(0), 2);
        EXPECT_EQ(information_prompt_state(1), 2);
        EXPECT_EQ(information_closing_state(), 0);
    }
    // Setting the values raises no player flag, as the queries after it show.
    information_set_player_values(5, 7);
    EXPECT_EQ(information_get_player_flag(0), 0);
    EXPECT_EQ(information_get_player_flag(1), 0);
    EXPECT_EQ(information_get_player_flag(2), 0);
    EXPECT_FALSE(information_has_notice());
    EXPECT_FALSE(information_is_busy());
    EXPECT_TRUE(task_->dest());
}

}  // namespace
