// The select-screen sequencer "SELECTOR" run through the task manager on the sample 2D data with
// scripted pads: the state path of each way through it, the stage choice without the stage
// select, the cancel question's states, and the entries it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "arcade/src/match/game_sequence.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/sel_common.h"
#include "arcade/src/select/sel_stage.h"
#include "arcade/src/select/selector.h"
#include "arcade/src/aet/aet_mgr.h"
#include "port/task.h"
#include "tests/motion/motion_root.h"
#include "tests/support/console_screen.h"

namespace {

class Selector : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.start());
        selector = get_selector_task();
        ASSERT_NE(selector, nullptr);
    }
    void TearDown() override
    {
        TaskSelector::close();
        screen.frames(30);
        destroy_game_sequence();
        reset_play_mode();
    }
    // Starts the play mode (its game in progress) and the sequencer with the sides entered.
    void open(int32_t play_mode, uint8_t stage_select, bool both)
    {
        PlayModeRequest request;
        request.set(200, 200, 30, 1);
        if (play_mode == 4) start_play_mode_reset(4, request, stage_select);
        else start_play_mode(play_mode, request, 0, false);
        TaskSelector::open();
        ASSERT_TRUE(TaskSelector::player_entered(0));
        if (both) {
            ASSERT_TRUE(TaskSelector::player_entered(1));
        }
    }
    // Runs frames with the pads, keeping every state the sequencer passes through.
    void run(int frames, uint32_t pad0 = 0, uint32_t pad1 = 0)
    {
        for (int i = 0; i < frames; ++i) {
            screen.frame(pad0, pad1);
            note();
            pump();
            screen.frame();
            note();
        }
    }
    // The frames of the screen, with the file layer's reads let through between them (the
    // sequencer waits for its sets).
    void pump()
    {
        MotionRoot::settle([] {
            for (uint32_t set : {274u, 275u, 277u, 301u, 304u})
                if (aet_is_set_loading(set)) return true;
            return false;
        });
    }
    void note()
    {
        if (path.empty() || path.back() != selector->state) path.push_back(selector->state);
        stage_started = stage_started || is_task_registered(&selector->stage);
    }
    bool passed(const std::vector<int32_t>& states) const
    {
        return std::search(path.begin(), path.end(), states.begin(), states.end()) != path.end();
    }
    ConsoleScreen screen;
    TaskSelector* selector = nullptr;
    std::vector<int32_t> path;
    bool stage_started = false;
};

// Both sides' characters already chosen: no character select, the stage select follows.
TEST_F(Selector, PresetBothGoesStraightToTheStageSelect)
{
    open(4, 1, true);
    GameSequence* game = get_game_sequence();
    ASSERT_NE(game, nullptr);
    game->set_selection(0, 3, 0, 0, 0);
    game->set_selection(1, 5, 0, 0, 0);
    run(60);
    // Sampled at the ends of frames: 2, 5 and 6 pass in one frame, 19, 7 and 8 in the next.
    EXPECT_TRUE(passed({0, 5, 19, 8, 9})) << ::testing::PrintToString(path);
    EXPECT_EQ(selector->preset_both, 1);
    EXPECT_TRUE(stage_started);
    EXPECT_EQ(std::count(path.begin(), path.end(), 3), 0);  // no character select
}

// One player: the character is decided, the sequencer goes on through 12 and 17 and never
// starts the stage select; no side enters after the character phase.
TEST_F(Selector, OnePlayerEndsThroughTwelveAndSeventeen)
{
    open(0, 0, false);
    run(40);
    ASSERT_TRUE(passed({0, 3, 4})) << ::testing::PrintToString(path);
    run(3, kHostDecide);
    run(60);
    // 12 ends a frame; 17 passes on into 18 in the next.
    EXPECT_TRUE(passed({4, 12, 18})) << ::testing::PrintToString(path);
    EXPECT_FALSE(stage_started);
    EXPECT_FALSE(TaskSelector::player_entered(1));
}

// Versus without the stage select: the pre-picked stage is the stage, and no stage select runs.
TEST_F(Selector, WithoutTheStageSelectThePrePickIsTheStage)
{
    open(4, 0, true);
    run(40);
    run(3, kHostDecide, kHostDecide);
    run(80);
    EXPECT_FALSE(stage_started) << ::testing::PrintToString(path);
    EXPECT_TRUE(std::count(path.begin(), path.end(), 18) == 1) << ::testing::PrintToString(path);
    EXPECT_EQ(TaskSelector::get_stage(), selector->stage.selection);
    EXPECT_GE(TaskSelector::get_stage(), 0);
}

// The cancel question is taken in the character select (state 4): yes leaves the select screens
// with the result flag set.
TEST_F(Selector, CancelConfirmedInTheCharacterSelectLeaves)
{
    open(0, 0, false);
    run(40);
    ASSERT_EQ(selector->state, 4);
    run(1, kHostCancel);
    run(20);
    run(1, kHostUp);
    run(1, kHostDecide);
    run(60);
    EXPECT_TRUE(TaskSelector::get_result_flag()) << ::testing::PrintToString(path);
    EXPECT_TRUE(passed({4, 17})) << ::testing::PrintToString(path);
}

// The home console counts the select time down: at 0 the undecided cursor decides where it stands
// (character 18 for side 0) and the frame record gets the character report with flag 0x100.
TEST(SelectorHome, AtTimeZeroTheCursorDecidesAndTheHostHearsTheCharacter)
{
    ConsoleScreen screen(true, 0x0000010000000000ull);
    ASSERT_TRUE(screen.start());
    PlayModeRequest request;
    request.set(200, 200, 30, 1);
    start_play_mode(0, request, 0, false);
    TaskSelector::open();
    ASSERT_TRUE(TaskSelector::player_entered(0));
    TaskSelector* selector = get_selector_task();
    auto pump = [] {
        MotionRoot::settle([] {
            for (uint32_t set : {274u, 275u, 277u, 301u, 304u})
                if (aet_is_set_loading(set)) return true;
            return false;
        });
    };
    for (int i = 0; i < 100 && selector->state != 4; ++i) {
        screen.frame();
        pump();
    }
    ASSERT_EQ(selector->state, 4);
    ASSERT_NE(get_sel_common(), nullptr);
    get_sel_common()->set_time(0);
    bool reported = false;
    for (int i = 0; i < 30 && !reported; ++i) {
        screen.record.flags = 0;
        screen.frame();
        reported = (screen.record.flags & FRAME_FLAG_CHARA_CHOSEN) != 0;
    }
    EXPECT_TRUE(reported);
    EXPECT_EQ(selector->chara.sides[0].chara, 18);
    // The report carries the game's side-0 character, which the GAME mode fills from the select
    // only after the sequencer has ended.
    EXPECT_EQ(screen.record.report_chara, uint8_t(get_game_sequence()->get_chara(0)));
    TaskSelector::close();
    screen.frames(30);
    destroy_game_sequence();
    reset_play_mode();
}

}  // namespace
