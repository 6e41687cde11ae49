// The select screens' grid cursor and shared layer: moves with held-direction repeat, wrapping
// and disabled cells, decide from the side's own pad, placement, the joint and partner marks,
// and the select time's digits and countdown, on a layout database with the select scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arcade/src/aet/aet_mgr.h"
#include "arcade/src/aet/spr_mgr.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/select/sel_common.h"
#include "arcade/src/select/sel_cursor.h"
#include "port/cs_pad.h"
#include "port/input.h"
#include "port/pad.h"
#include "tests/aet/aet_root.h"

namespace {

using namespace aet_test;

// A 3 x 2 grid: row 0 values 10, 11, 12; row 1 values 20, 21, 22; no anchors.
const SelGridEntry kGrid[] = {
    {0, 0, 10, 0, 0, nullptr}, {1, 0, 11, 0, 0, nullptr}, {2, 0, 12, 0, 0, nullptr},
    {0, 1, 20, 0, 0, nullptr}, {1, 1, 21, 0, 0, nullptr}, {2, 1, 22, 0, 0, nullptr},
};

datagen::AetLayerIn marked(const std::string& name, const std::vector<std::string>& markers, float x = 0.0f)
{
    datagen::AetLayerIn l = video_layer(name);
    for (size_t i = 0; i < markers.size(); ++i) l.markers.push_back({float(i * 2), markers[i]});
    l.video->position_x = datagen::aet_value(x);
    return l;
}

// Scene 0 (ids 331 and 332): the time anchors and digits, the cursor effects and the fade;
// scene 1 (ids 362 and 365): the intro, its loop markers and the hurry digits.
class SelectScreens : public ::testing::Test, protected AetRoot {
protected:
    void SetUp() override
    {
        std::vector<std::string> digits, hurry;
        for (int d = 0; d <= 10; ++d) {
            if (d < 10) digits.insert(digits.end(), {std::to_string(d), std::to_string(d) + "_end"});
            hurry.insert(hurry.end(), {std::to_string(d), std::to_string(d) + "_end"});
        }
        std::vector<datagen::AetLayerIn> select;
        for (const char* anchor : {"time_count_in_10_c", "time_count_in_01_c", "time_count_s_in_10_c",
                                   "time_count_s_in_01_c", "cell_a", "cell_b"})
            select.push_back(marked(anchor, {}, anchor[0] == 'c' ? (anchor[5] == 'a' ? 100.0f : 300.0f) : 0.0f));
        for (const char* layer : {"time_count_10", "time_count_01", "time_count_s_10", "time_count_s_01"})
            select.push_back(marked(layer, digits));
        for (const char* layer : {"eff_choice_1p_nml_idle", "eff_choice_2p_nml_idle", "eff_choice_1p2p_nml_idle",
                                  "eff_choice_1p_nml_crnt", "eff_fix_1p_nml", "fade_black_out"})
            select.push_back(video_layer(layer));
        put_set("aet_a.bin",
                {scene_of(select), scene_of({marked("chara_start", {"loop_start", "loop_end"}),
                                             marked("time_count_hurry_11", hurry), video_layer("deco_bg_time_eff")})});
        ASSERT_TRUE(start(datagen::aet_db_image({{kSetA, "AET_A", "aet_a.bin", 0, kSpriteSetA}},
                                                {{331, "sel", 0}, {332, "sel_wide", 0}, {362, "s", 1}, {365, "s_w", 1}})));
        load(kSetA);
        common = get_sel_common();
        ASSERT_NE(common, nullptr);
        common->init();
        cursor.init();
        cursor.build_cells(kGrid, 6);
        for (int side = 0; side < 2; ++side) get_input(side)->held = ActionSet{};
    }
    void TearDown() override
    {
        cursor.dest();
        common->dest();
        for (int side = 0; side < 2; ++side) get_input(side)->held = ActionSet{};
    }
    // The partner markers the cursor put this frame (its sprites go at priority 13).
    size_t markers_put()
    {
        spr_clear_all();
        cursor.disp();
        size_t n = 0;
        for (int32_t layer = 0; layer < kSprLayerCount; ++layer) n += get_spr_mgr()->list(layer, 13).size();
        spr_clear_all();
        return n;
    }
    void hold(int32_t side, int32_t action)
    {
        get_input(side)->held = ActionSet{};
        if (action) get_input(side)->held.set(action);
    }

    TaskSelCommon* common = nullptr;
    TaskSelCursor cursor;
};

TEST_F(SelectScreens, AHeldDirectionMovesAtOnceThenAfter21FramesThenEvery11)
{
    cursor.activate(0, 0, 0);
    cursor.ctrl();
    ASSERT_EQ(cursor.get_value(0), 10);
    hold(0, 6);
    std::vector<int> moves;
    int32_t last = cursor.get_value(0);
    for (int f = 0; f < 50; ++f) {
        cursor.ctrl();
        if (cursor.get_value(0) != last) moves.push_back(f);
        last = cursor.get_value(0);
    }
    EXPECT_EQ(moves, (std::vector<int>{0, 21, 32, 43}));
    // Releasing resets the delay: the next press moves at once.
    hold(0, 0);
    cursor.ctrl();
    hold(0, 6);
    const int32_t before = cursor.get_value(0);
    cursor.ctrl();
    EXPECT_NE(cursor.get_value(0), before);
}

TEST_F(SelectScreens, MovesWrapAndSkipDisabledCells)
{
    cursor.activate(0, 0, 0);
    cursor.ctrl();
    const struct {
        int32_t action;
        int32_t value;
    } steps[] = {{5, 12}, {6, 10}, {3, 20}, {4, 10}};  // left wraps to the last column, up to the last row
    for (const auto& s : steps) {
        hold(0, s.action);
        cursor.ctrl();
        hold(0, 0);
        cursor.ctrl();
        EXPECT_EQ(cursor.get_value(0), s.value) << s.action;
    }
    // Down onto a disabled cell lands on the next enabled one to its right.
    cursor.disable_value(20);
    hold(0, 4);
    cursor.ctrl();
    EXPECT_EQ(cursor.get_value(0), 21);
    // Without any other enabled cell the cursor stays.
    for (int32_t v : {10, 11, 12, 22}) cursor.disable_value(v);
    hold(0, 0);
    cursor.ctrl();
    hold(0, 6);
    cursor.ctrl();
    EXPECT_EQ(cursor.get_value(0), 21);
    EXPECT_EQ(cursor.find_cell(7, 7), nullptr);
}

TEST_F(SelectScreens, DecideComesOnlyFromTheSidesOwnPad)
{
    cursor.activate(0, 0, 0);
    cursor.activate(1, 2, 1);
    cursor.ctrl();
    set_player_pad_row(0, 0);
    set_player_pad_row(1, 1);
    // Each slot on its own pad.
    const_cast<PadSlot*>(get_pad_slot(0))->pad = 0;
    const_cast<PadSlot*>(get_pad_slot(1))->pad = 1;
    get_pad_adapter()->pad[0].pressed = PAD_BUTTON_2;
    cursor.input(1);
    EXPECT_FALSE(cursor.is_decided(1));
    cursor.input(0);
    EXPECT_TRUE(cursor.is_decided(0));
    get_pad_adapter()->pad[0].pressed = 0;
    // Without a pad row a side cannot decide by button; placing decides or fixes.
    set_player_pad_row(1, -1);
    get_pad_adapter()->pad[1].pressed = PAD_BUTTON_2;
    cursor.input(1);
    EXPECT_FALSE(cursor.is_decided(1));
    get_pad_adapter()->pad[1].pressed = 0;
    cursor.place(1, 1, 0, false);
    cursor.ctrl();
    EXPECT_TRUE(cursor.is_fixed(1));
    EXPECT_EQ(cursor.get_value(1), 11);
    reset_player_pad_rows();
}

TEST_F(SelectScreens, TwoIdleCursorsOnOneCellShowOnlyTheJointEffect)
{
    cursor.activate(0, 1, 0);
    cursor.activate(1, 1, 0);
    cursor.ctrl();
    EXPECT_EQ(cursor.joint, 1);
    EXPECT_NE(common->side_slots[0][2], 0u);
    EXPECT_EQ(common->side_slots[1][2], 0u);
    // The partner marker shows while idle, deciding or fixed, never while moving.
    EXPECT_EQ(markers_put(), 0u);
    cursor.mark_partner(1);
    EXPECT_EQ(markers_put(), 1u);
    hold(1, 6);
    cursor.ctrl();
    EXPECT_EQ(cursor.joint, 0);
    EXPECT_EQ(cursor.sides[1].cursor_state, SEL_CURSOR_RIGHT);
    EXPECT_EQ(markers_put(), 0u);
}

TEST_F(SelectScreens, TheSelectTimeShowsSecondsAndHundredths)
{
    common->time_hold = 0;
    common->time_shown = 1;
    const struct {
        int32_t frames;
        int32_t seconds;
        int32_t hundredths;
    } cases[] = {{1200, 20, 0}, {59, 0, 98}, {0, 0, 0}, {600, 10, 0}};
    for (const auto& c : cases) {
        common->set_time(c.frames);
        int32_t s = -1, h = -1;
        common->time_digits(&s, &h);
        EXPECT_EQ(s, c.seconds) << c.frames;
        EXPECT_EQ(h, c.hundredths) << c.frames;
    }
    // The hurry digits run from 10 seconds down, and go at 0.
    common->ctrl();
    EXPECT_NE(common->slots[2], 0u);
    EXPECT_NE(common->slots[4], 0u);
    common->set_time(0);
    common->ctrl();
    EXPECT_EQ(common->slots[2], 0u);
    // It counts down once per frame while not held.
    common->set_time(5);
    common->disp2();
    EXPECT_EQ(common->get_time(), 4);
}

TEST_F(SelectScreens, OutsideTheHomeConsoleTheTimeStandsAt99)
{
    common->init();  // outside the home-console presentation: held, not shown
    common->set_time(1200);
    int32_t s = 0, h = 0;
    common->time_digits(&s, &h);
    EXPECT_EQ(s, 99);
    EXPECT_EQ(h, 99);
    common->disp2();
    EXPECT_EQ(common->get_time(), 1200);
}

TEST_F(SelectScreens, CellsWithoutAnchorsArePlacedFromTheAnchoredOnes)
{
    TaskSelCursor placed;
    const SelGridEntry grid[] = {{0, 0, 1, 332, 331, "cell_a"}, {2, 0, 2, 332, 331, "cell_b"}, {1, 0, 3, 0, 0, nullptr}};
    placed.build_cells(grid, 3);
    ASSERT_NE(placed.cells, nullptr);
    EXPECT_EQ(placed.cells[0].pos_x, 100.0f);
    EXPECT_EQ(placed.cells[1].pos_x, 300.0f);
    EXPECT_EQ(placed.cells[2].pos_x, 200.0f);
    placed.dest();
}

}  // namespace
