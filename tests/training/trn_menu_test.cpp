// The training menu base (rows, the three choices, moves over disabled rows, cancel and its
// question, drawing by groups) and the display settings menu on the sample console scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arcade/src/match/game_yoke_disp.h"
#include "arcade/src/training/trn_ctrl_disp.h"
#include "arcade/src/training/trn_frame_disp.h"
#include "arcade/src/training/trn_input_hist.h"
#include "arcade/src/training/trn_menu_base.h"
#include "cs/string_array.h"
#include "tests/support/console_screen.h"

namespace {

const TrnMenuOption kMenuTestOptions[3] = {{300, 310, 7}, {301, 311, 8}, {302, 312, 9}};

// Five rows of three choices; rows 3 and 4 in group 1, drawn from line 6 at the earliest.
class MenuUnderTest : public TrnMenuBase {
public:
    MenuUnderTest()
    {
        window_layer = "choice_win_03";
        label_layer = "p_txt_01_lt";
        value_layer = "p_txt_03_rt";
        title_id = 320;
        title_layer = "p_small_head_lt";
        group1_line = 6;
        for (int32_t i = 0; i < 5; ++i) {
            if (i == 3) next_group = 1;
            add_item(i, kMenuTestOptions, 3, 1);
            set_last_item_label(330 + i);
        }
    }
};

TEST(TrnMenuRows, AddingReadingAndTheThreeChoices)
{
    MenuUnderTest m;
    ASSERT_EQ(m.items.size(), 5u);
    m.add_item(7, kMenuTestOptions, 3, 0);   // not the next index
    m.add_item(-1, nullptr, 3, 0);           // no table
    m.add_item(-1, kMenuTestOptions, 0, 0);  // no choices
    EXPECT_EQ(m.items.size(), 5u);
    m.add_item(-1, kMenuTestOptions, 3, 9);  // a default outside the table becomes 0
    ASSERT_EQ(m.items.size(), 6u);
    EXPECT_EQ(m.items[5].default_choice, 0);
    EXPECT_EQ(m.items[5].guide_id, 4);
    EXPECT_EQ(m.items[5].group, 1);
    EXPECT_EQ(m.last_row, 5);

    m.reset_all();
    EXPECT_EQ(m.item_committed_value(0), 8);
    m.items[0].current = 2;
    EXPECT_TRUE(m.is_changed());
    m.commit();
    EXPECT_TRUE(m.item_was_changed(0));
    EXPECT_FALSE(m.item_was_changed(1));
    EXPECT_EQ(m.item_committed_value(0), 9);
    m.items[1].current = 0;
    m.revert();
    EXPECT_EQ(m.item_current_index(1), 1);
    m.load_defaults();
    EXPECT_EQ(m.item_current_index(0), 1);
    EXPECT_EQ(m.item_committed_index(0), 2);
    // Out of range: neutral answers; a choice outside the table has value -1.
    EXPECT_EQ(m.item_current_value(-1), 0);
    EXPECT_TRUE(m.is_item_disabled(40));
    m.items[2].current = 5;
    EXPECT_EQ(m.item_current_value(2), -1);
    m.set_row(40);
    EXPECT_EQ(m.row, 0);

    // An empty menu answers an empty row, not a row 0 it lacks.
    TrnMenuBase empty;
    EXPECT_EQ(empty.get_item(0).count, 0);
    EXPECT_EQ(empty.get_item(0).options, nullptr);
    empty.set_first_item_default_by_count();
    m.set_first_item_default_by_count();
    EXPECT_EQ(m.items[0].default_choice, 1);
}

class TrnMenuScreen : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(screen.start()); }
    void TearDown() override
    {
        kill_task(&menu);
        kill_task(&disp_menu);
        screen.frames(60);
    }
    void open(TrnMenuBase* m)
    {
        ASSERT_TRUE(start_task(m, "TRN_TEST_MENU"));
        for (int i = 0; i < 100 && m->state != 2; ++i) screen.frame();
        ASSERT_EQ(m->state, 2);
        screen.frame();
    }
    void press(uint32_t pad0)
    {
        screen.frame(pad0);
        screen.frame();
    }
    void run_out(const Task* m)
    {
        for (int i = 0; i < 100 && is_task_registered(m); ++i) screen.frame();
    }
    std::string text(int32_t id) const { return string_array_get(id); }
    // Once the question is open: an optional move, then decide; until the menu goes on.
    void answer(uint32_t move)
    {
        for (int i = 0; i < 100 && !menu.dialog.message_window.is_open(); ++i) screen.frame();
        if (move) press(move);
        screen.frame(kHostDecide);
        for (int i = 0; i < 100 && menu.state == 6; ++i) screen.frame();
    }

    ConsoleScreen screen;
    MenuUnderTest menu;
    TrnCtrlDisp disp_menu;
};

TEST_F(TrnMenuScreen, MovesSkipDisabledRowsAndValuesStopAtTheEnds)
{
    menu.reset_all();
    menu.set_item_disabled(1, true, false);
    menu.set_item_disabled(2, true, true);
    open(&menu);
    press(kHostDown);
    EXPECT_EQ(menu.row, 3);
    press(kHostUp);
    EXPECT_EQ(menu.row, 0);
    press(kHostUp);  // the first row: nothing moves
    EXPECT_EQ(menu.row, 0);
    press(kHostRight);
    EXPECT_EQ(menu.item_current_index(0), 2);
    EXPECT_FALSE(menu.arrows.right_shown);
    press(kHostRight);
    EXPECT_EQ(menu.item_current_index(0), 2);
    // Drawn: the title, row 0 selected at line 0, row 2 greyed at line 2 (row 1 takes no line),
    // row 3 at the group-1 line 6.
    screen.frame();
    ASSERT_EQ(screen.printed(text(320)).size(), 1u);
    const std::vector<CsPrintRecord> first = screen.printed(text(330));
    const std::vector<CsPrintRecord> greyed = screen.printed(text(332));
    const std::vector<CsPrintRecord> group1 = screen.printed(text(333));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(greyed.size(), 1u);
    ASSERT_EQ(group1.size(), 1u);
    EXPECT_TRUE(screen.printed(text(331)).empty());
    EXPECT_EQ(first[0].color & 0xFFFFFF, kCsColorSelected & 0xFFFFFF);
    EXPECT_FLOAT_EQ(greyed[0].y - first[0].y, 36.0f);
    EXPECT_FLOAT_EQ(group1[0].y - first[0].y, 6 * 36.0f);
    EXPECT_EQ(screen.printed(text(302)).size(), 1u);  // row 0's value
}

TEST_F(TrnMenuScreen, CancelIsSilentUnlessAllowedAndAChangeAsksFirst)
{
    menu.reset_all();
    open(&menu);
    screen.frame(kHostCancel);
    EXPECT_EQ(screen.sounded("button06_05"), 0);
    EXPECT_EQ(menu.state, 2);

    menu.cancel_allowed = 1;
    press(kHostRight);
    screen.frame(kHostCancel);
    EXPECT_EQ(menu.state, 6);
    ASSERT_TRUE(is_task_registered(&menu.dialog));
    EXPECT_EQ(std::string(menu.dialog.text), text(1095));
    EXPECT_EQ(menu.dialog.answer, 1);  // no by default
    // "no" keeps the menu, then yes drops the change.
    answer(0);
    EXPECT_EQ(menu.state, 2);
    screen.frame();
    screen.frame(kHostCancel);
    answer(kHostUp);
    run_out(&menu);
    EXPECT_EQ(menu.result, 0);
    EXPECT_EQ(menu.item_current_index(0), 1);  // reverted to the committed choice
}

TEST_F(TrnMenuScreen, DisplaySettingsDefaultsAndChoices)
{
    using cs_game_info::get_frame_disp_task;
    disp_menu.reset_all();
    EXPECT_EQ(disp_menu.player, 0u);
    EXPECT_EQ(get_frame_disp_task()->enable[0], 0);
    EXPECT_EQ(get_frame_disp_task()->enable[1], 0);
    EXPECT_EQ(get_input_hist_task(0)->show_lever, 0);
    EXPECT_EQ(get_input_hist_task(0)->show_list, 0);
    EXPECT_EQ(cs_game_info::get_hit_hist_task()->recording, 1);

    // Frame data for the menu's player only; then the lever display switches it off.
    disp_menu.player = 1;
    set_frame_disp_player(0, true);
    open(&disp_menu);
    screen.frame(kHostCancel);  // cancel is not allowed
    EXPECT_EQ(disp_menu.state, 2);
    press(kHostRight);
    screen.frame(kHostDecide);
    run_out(&disp_menu);
    EXPECT_EQ(disp_menu.result, 1);
    EXPECT_EQ(get_frame_disp_task()->enable[0], 0);
    EXPECT_EQ(get_frame_disp_task()->enable[1], 1);
    disp_menu.set_item_choice(0, 2);
    disp_menu.apply();
    EXPECT_EQ(get_frame_disp_task()->enable[1], 0);
    EXPECT_EQ(get_input_hist_task(1)->show_lever, 1);
    disp_menu.set_item_choice(1, 0);
    disp_menu.apply();
    EXPECT_EQ(cs_game_info::get_hit_hist_task()->recording, 0);
}

}  // namespace
