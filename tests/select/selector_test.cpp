// The select-screen sequencer "SELECTOR" run through the task manager on the sample 2D data with
// scripted pads: the state path of each way through it, the stage choice without the stage
// select, the cancel question's states, and the entries it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "arcade/src/item/customize_card.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/select/play_mode.h"
#include "arcade/src/select/sel_common.h"
#include "arcade/src/select/sel_chara.h"
#include "arcade/src/select/sel_stage.h"
#include "arcade/src/select/selector.h"
#include "arcade/src/aet/aet_mgr.h"
#include "cs/data_select/data_select_task.h"
#include "cs/online/online.h"
#include "cs/system_data.h"
#include "cs/string_array.h"
#include "port/cs_stubs.h"
#include "port/input.h"
#include "port/platform_system.h"
#include "port/port_stubs.h"
#include "port/random_stream.h"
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
    // The costume icon carries the labels `item_text_id` gives the main and the sub colour; it
    // has none, so neither label picture is drawn.
    const AetObj* icon = nullptr;
    for (const auto& [id, object] : get_aet_mgr()->objects)
        if (object.layer && std::string(aet_name(object.layer->name)) == "col_1p_iconmove") icon = &object;
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(item_text_id(0, 0), kNoItemText);
    ASSERT_EQ(item_text_id(1, 1), kNoItemText);
    EXPECT_EQ(icon->sprite_by_name.count("col_txt_main_1p_pt_c"), 0u);
    EXPECT_EQ(icon->sprite_by_name.count("col_txt_sub_1p_pt_c"), 0u);
    // While the debug costume task runs the labels are its two pictures.
    DbgSpecialCostumeCtrl* debug = get_debug_costume_task();
    ASSERT_NE(debug, nullptr);
    ASSERT_TRUE(start_task(debug, "DbgSpecialCostumeCtrl"));
    run(2);
    for (const auto& [id, object] : get_aet_mgr()->objects)
        if (object.layer && std::string(aet_name(object.layer->name)) == "col_1p_iconmove") icon = &object;
    EXPECT_EQ(icon->sprite_by_name.count("col_txt_main_1p_pt_c") ? icon->sprite_by_name.at("col_txt_main_1p_pt_c") : 0,
              kDebugCostumeMain);
    EXPECT_EQ(icon->sprite_by_name.count("col_txt_sub_1p_pt_c") ? icon->sprite_by_name.at("col_txt_sub_1p_pt_c") : 0,
              kDebugCostumeSub);
    kill_task(debug);
    run(2);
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

// The frame counts the platform was handed, in order.
std::vector<std::string> frame_hooks(const LoopbackSession& session)
{
    std::vector<std::string> out;
    for (const std::string& call : session.calls)
        if (call.rfind("frames_hook", 0) == 0) out.push_back(call);
    return out;
}

// The online warning window of the multi-player menu is closed as the select screens come up.
TEST_F(Selector, TheOnlineWarningClosesOnceTheSetsAreIn)
{
    open_multi_warning();
    screen.frame();
    ASSERT_FALSE(multi_warning_done());
    open(0, 0, false);
    int frames = 0;
    for (; frames < 60 && selector->state < 2; ++frames) run(1);
    ASSERT_GE(selector->state, 2);
    run(2);  // a killed task ends on the manager's next pass
    EXPECT_TRUE(multi_warning_done()) << "after " << frames + 2 << " frames";
}

// The end of the character phase hands the platform its frame counts: 1800 when both sides go
// on to the stage (or straight to the end), then 900 with the records reset; one side: 900 only.
TEST_F(Selector, TheEndOfTheCharacterPhaseGivesThePlatformItsFrameCounts)
{
    LoopbackSession session;
    session_install(&session);
    open(4, 0, true);
    run(40);
    run(3, kHostDecide, kHostDecide);
    run(80);
    session_install(nullptr);
    ASSERT_TRUE(passed({4, 17})) << ::testing::PrintToString(path);
    EXPECT_EQ(frame_hooks(session), (std::vector<std::string>{"frames_hook_a 1800", "frames_hook_b 900"}));
}

TEST_F(Selector, OnePlayerGivesThePlatformOnlyTheRecordsFrameCount)
{
    LoopbackSession session;
    session_install(&session);
    open(0, 0, false);
    run(40);
    run(3, kHostDecide);
    run(60);
    session_install(nullptr);
    ASSERT_TRUE(passed({4, 12})) << ::testing::PrintToString(path);
    EXPECT_EQ(frame_hooks(session), (std::vector<std::string>{"frames_hook_b 900"}));
}

// A customize card taken from the side's card list fixes the side with the card's costume and
// leaves the list undecided, so that its choice is not read again.
TEST_F(Selector, ACustomizeCardFromTheListIsTakenOnce)
{
    platform_user_store_install(true);
    system_data_poll();
    customize_card_store_clear(customize_card_store());
    const int32_t slot = customize_card_free_slot();
    customize_card_create(slot, 18);
    customize_card_store()->cards[slot].costume = 3;
    open(0, 0, false);
    run(40);
    ASSERT_EQ(selector->state, 4);
    run(1, 1u << 2);  // pad bit 0x8: the card list
    TaskDataSelector* list = get_side_data_selector(0);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 60 && !list->window.is_open(); ++i) run(1);
    ASSERT_TRUE(list->window.is_open());
    run(1, kHostDecide);
    for (int i = 0; i < 60 && is_task_registered(list); ++i) run(1);
    run(2);
    EXPECT_EQ(selector->chara.sides[0].fixed, 1);
    EXPECT_EQ(get_sel_costume_choice(0)->costume_main, 3);
    EXPECT_EQ(data_selector_result(0), 1);
    platform_user_store_install(false);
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

// The random cell: the large graphic shows its "rnd" segment until the side decides, and the
// decided character is the side's roll, a regular character (never 20).
TEST_F(Selector, TheRandomCellDecidesOnTheSidesRoll)
{
    for (const uint32_t seed : {7u, 1234u}) {
        random_seed(seed, 0);
        open(0, 0, false);
        run(40);
        ASSERT_EQ(selector->state, 4);
        TaskSelChara& chara = selector->chara;
        const int32_t roll = chara.sides[0].random_pick;
        EXPECT_GE(roll, 0);
        EXPECT_LE(roll, 18);
        // From character 18 (row 0, column 0): left wraps to column 6, down twice to the cell.
        // The select screens read directions from the game input, which this screen leaves
        // to the test.
        int32_t held = 0;
        screen.after_pads = [&] {
            get_input(0)->held = ActionSet{};
            if (held) get_input(0)->held.set(held);
        };
        constexpr int32_t kLeft = 5, kDown = 4;  // the game input's direction actions
        for (const int32_t move : {kLeft, kDown, kDown}) {
            held = move;
            screen.frame();
            held = 0;
            run(10);
        }
        screen.after_pads = nullptr;
        ASSERT_EQ(chara.cursor.get_value(0), 19);
        ASSERT_NE(chara.sides[0].graph_start, nullptr);
        EXPECT_STREQ(chara.sides[0].graph_start, "rnd");
        EXPECT_EQ(get_sel_common()->shown_chara[0][0], 19);
        run(1, kHostDecide);
        run(3);
        EXPECT_EQ(chara.sides[0].chara, roll) << seed;
        EXPECT_EQ(get_sel_costume_choice(0)->chara, roll);
        EXPECT_EQ(get_sel_common()->shown_chara[0][0], roll);
        EXPECT_STRNE(chara.sides[0].graph_start, "rnd");
        TaskSelector::close();
        screen.frames(30);
        destroy_game_sequence();
        reset_play_mode();
        path.clear();
    }
}

// The operation guide under the title, outside the home console: one player's at the guide
// window's right edge with the option and pad set-up keys, both players' centred under the title.
TEST_F(Selector, TheOperationGuideFollowsTheSidesTakingPart)
{
    // The button glyph, the option and pad set-up keys (string ids below 49 follow the confirm
    // button's setting).
    const std::string keys = "\xEE\x80\x83:jp 418/jp 838:jp 754";
    const std::string setup = std::string("/") + string_array_get(6) + "/" + string_array_get(0);
    struct Case {
        int32_t play_mode;
        bool both;
        float x;
        uint32_t flags;
        std::string text;
    } cases[] = {
        {4, true, 640.0f, 4, keys},
        {0, false, 1200.0f, 2, keys + setup},
    };
    for (const Case& c : cases) {
        open(c.play_mode, 0, c.both);
        run(40);
        ASSERT_EQ(selector->state, 4) << c.play_mode;
        run(1);
        const std::vector<CsPrintRecord> guide = screen.printed(c.text);
        ASSERT_EQ(guide.size(), 1u) << c.play_mode;
        EXPECT_EQ(guide[0].x, c.x);
        EXPECT_EQ(guide[0].y, 650.0f);
        EXPECT_EQ(guide[0].flags, c.flags);
        EXPECT_EQ(guide[0].color, 0xFFD0C8C6u);
        EXPECT_EQ(guide[0].priority, 13);
        if (!c.both) {
            // The cancel question hides it.
            run(1, kHostCancel);
            run(5);
            EXPECT_TRUE(screen.printed(c.text).empty());
        }
        TaskSelector::close();
        screen.frames(30);
        destroy_game_sequence();
        reset_play_mode();
        path.clear();
    }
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
    // No operation guide on the home console.
    screen.frame();
    for (const CsPrintRecord& p : screen.prints) EXPECT_EQ(p.text.find("jp 838"), std::string::npos) << p.text;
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
    // The report carries side 0's pick, which the game takes from the select screen only after
    // the report (its own record still holds no character then).
    EXPECT_EQ(get_game_sequence()->get_chara(0), 21);
    EXPECT_EQ(screen.record.report_chara, 18);
    TaskSelector::close();
    screen.frames(30);
    destroy_game_sequence();
    reset_play_mode();
}

}  // namespace

namespace {

// The fixed answers of the removed course module and its hooks, whatever they are given.
TEST(SelectorFixedAnswers, EachGivesItsValue)
{
    for (int32_t side : {0, 1, 7}) EXPECT_FALSE(selector_wait_query(side));
    EXPECT_EQ(team_course_start_value(), 0);
    EXPECT_EQ(team_course_id_a(), -1);
    EXPECT_EQ(team_course_id_b(), -1);
    arcade_frame_hook();
    arcade_init_hook();
}

}  // namespace
