// The data selector run through the task manager on the sample console scenes: the pager, the
// character row, new cards and erasing in card mode, the results and the save after a change.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "arcade/src/item/customize_card.h"
#include "cs/cs_systems.h"
#include "cs/data_select/data_select_task.h"
#include "cs/system_data.h"
#include "fw/prj/prj_test.h"
#include "port/platform_system.h"
#include "tests/support/console_screen.h"

namespace {

constexpr uint32_t kHostErase = 1u << 2;  // pad bit 0x8

class DataSelect : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.start());
        platform_user_store_install(true);
        system_data_poll();
        customize_card_store_clear(customize_card_store());
        ASSERT_NE(get_card_selector(), nullptr);
    }
    void TearDown() override
    {
        kill_task(get_card_selector());
        close_data_selector(0);
        screen.frames(40);
        platform_user_store_install(false);
    }
    bool run_until(const std::function<bool()>& done)
    {
        for (int i = 0; i < 200; ++i) {
            if (done()) return true;
            screen.frame();
        }
        return done();
    }
    void press(uint32_t bits)
    {
        screen.frame(bits);
        screen.frame();
    }
    void cards(int32_t chara, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) customize_card_create(customize_card_free_slot(), chara);
    }
    // Opens the card selector (character first, card mode) and moves the focus to the list.
    void open_card_list()
    {
        open_card_selector(false);
        ASSERT_TRUE(run_until([&] { return get_card_selector()->window.is_open(); }));
        screen.frame();
        press(kHostDecide);
        ASSERT_EQ(get_card_selector()->focus, &get_card_selector()->data_select);
    }
    DataSelector& list() { return get_card_selector()->data_select; }
    bool stored() { return platform_user_store_block(0, nullptr) != nullptr; }
    ConsoleScreen screen;
};

// The pager's self-test runs at load and reports nineteen passing checks.
TEST(DataSelectPager, TheSelfTestPassesNineteenChecks)
{
    const int32_t saved = prj::test_verbosity;
    prj::test_verbosity = 1;
    ::testing::internal::CaptureStderr();
    static_objects_data_select();
    const std::string out = ::testing::internal::GetCapturedStderr();
    prj::test_verbosity = saved;
    EXPECT_EQ(out, "`anonymous-namespace'::PagerTest::PagerTest:" + std::string(19, '.') + "\n");
}

// The list pages five entries (data only) or four under a header row: next and previous by the
// count, the row lowered onto the last entry of a shorter page, the header kept on every page.
TEST_F(DataSelect, TheListPagesByItsCount)
{
    struct Case {
        int32_t cards;
        bool header;
        bool next_before;
        int32_t base_after;   // after a move right
        int32_t row_after;
    } cases[] = {
        {0, false, false, 0, 0},
        {5, false, false, 0, 4},
        {6, false, true, 5, 0},
        {6, true, true, 4, 2},
    };
    for (const Case& c : cases) {
        customize_card_store_clear(customize_card_store());
        cards(0, c.cards);
        if (c.header) {
            open_card_list();
        } else {
            open_data_selector(0, 0, 0);
            ASSERT_TRUE(run_until([&] { return get_side_data_selector(0)->window.is_open(); }));
            screen.frame();
        }
        TaskDataSelector& s = c.header ? *get_card_selector() : *get_side_data_selector(0);
        DataPager& pager = s.data_select.pager;
        EXPECT_EQ(pager.count, c.cards);
        EXPECT_EQ(pager.page_len, c.header ? 4 : 5);
        EXPECT_EQ(pager.next_ok(), c.next_before) << c.cards;
        EXPECT_FALSE(pager.prev_ok());
        for (int i = 0; i < 4; ++i) press(kHostDown);
        press(kHostRight);
        EXPECT_EQ(pager.page_base, c.base_after) << c.cards;
        EXPECT_EQ(s.data_select.row, c.row_after) << c.cards;
        if (c.base_after > 0) {
            EXPECT_FALSE(pager.next_ok());
            EXPECT_TRUE(pager.prev_ok());
            press(kHostLeft);
            EXPECT_EQ(pager.page_base, 0);
            EXPECT_TRUE(pager.next_ok());
        }
        press(kHostCancel);
        press(kHostCancel);
        ASSERT_TRUE(run_until([&] { return !is_task_registered(&s); }));
    }
}

// Character 19 is never chosen: right from 18 wraps to 0 without the boss flag and steps over
// 19 to 20 with it.
TEST_F(DataSelect, TheTestRowIsNeverChosen)
{
    for (bool boss : {false, true}) {
        TaskDataSelector& s = *get_card_selector();
        s.setup(18, boss ? 7 : 3, 0);
        open_card_selector(true);
        ASSERT_TRUE(run_until([&] { return s.window.is_open(); }));
        screen.frame();
        press(kHostRight);
        EXPECT_EQ(s.chara_select.column, boss ? 20 : 0);
        press(kHostLeft);
        EXPECT_EQ(s.chara_select.column, 18);
        press(kHostCancel);
        ASSERT_TRUE(run_until([&] { return !is_task_registered(&s); }));
        EXPECT_EQ(card_selector_result(), 1);
        EXPECT_EQ(card_selector_choice(), -1);
    }
}

// Cancel in the list of a character-first selector goes back to the character row; a second
// cancel closes it without a decision.
TEST_F(DataSelect, CancelInTheListReturnsToTheCharacterRow)
{
    open_card_list();
    press(kHostCancel);
    TaskDataSelector& s = *get_card_selector();
    EXPECT_EQ(s.focus, &s.chara_select);
    EXPECT_TRUE(s.chara_select.active);
    EXPECT_FALSE(s.data_select.active);
    EXPECT_EQ(s.ending, 0);
    press(kHostRight);
    EXPECT_EQ(s.chara_select.column, 1);
    press(kHostCancel);
    EXPECT_EQ(s.ending, 1);
}

// The header row makes a new card of the character and reports it; with all 150 cards in use
// it opens the full notice and the selector stays.
TEST_F(DataSelect, ANewCardOrTheFullNotice)
{
    open_card_list();
    press(kHostDecide);
    ASSERT_TRUE(run_until([&] { return !is_task_registered(get_card_selector()); }));
    EXPECT_EQ(card_selector_result(), 2);
    EXPECT_EQ(card_selector_choice(), 0);
    EXPECT_EQ(get_customize_card(0)->in_use, 1);
    EXPECT_TRUE(stored());  // one automatic save after the change

    cards(1, 149);
    open_card_list();
    press(kHostDecide);
    TaskDataSelector& s = *get_card_selector();
    EXPECT_TRUE(is_task_registered(&s.info));
    EXPECT_EQ(s.ending, 0);
    EXPECT_FALSE(s.data_select.active);
    screen.frames(30);
    EXPECT_TRUE(is_task_alive(&s));
}

// Erasing the only card of the second page moves back to the first page with the cursor on
// row 4; the list is rebuilt and the selector saves once when it ends.
TEST_F(DataSelect, ErasingTheOnlyCardOfTheLastPage)
{
    cards(0, 5);
    open_card_list();
    press(kHostRight);
    press(kHostDown);
    ASSERT_EQ(list().pager.page_base, 4);
    ASSERT_EQ(list().current_card(), 4);
    press(kHostErase);
    TaskDataSelector& s = *get_card_selector();
    EXPECT_EQ(s.erase_card, 4);
    ASSERT_TRUE(run_until([&] { return s.info.message_window.is_open(); }));
    screen.frame();
    press(kHostUp);
    press(kHostDecide);
    ASSERT_TRUE(run_until([&] { return s.erase_card < 0; }));
    EXPECT_EQ(list().pager.page_base, 0);
    EXPECT_EQ(list().row, 4);
    EXPECT_EQ(list().list_count, 4);
    EXPECT_EQ(get_customize_card(4)->in_use, 0);
    EXPECT_FALSE(stored());
    press(kHostCancel);
    press(kHostCancel);
    ASSERT_TRUE(run_until([&] { return !is_task_registered(&s); }));
    EXPECT_TRUE(stored());
}

// Cards are save data: one of a character outside 0-20 is in no list, and a name without its
// zero shows to its field's end.
TEST_F(DataSelect, CardsAreReadAsSaveData)
{
    cards(0, 2);
    customize::Card* card = &customize_card_store()->cards[1];
    card->chara = 25;
    std::memset(card->name, 'N', sizeof card->name);
    std::memset(customize_card_store()->cards[0].name, 'M', sizeof card->name);
    open_card_list();
    EXPECT_EQ(list().list_count, 1);
    screen.frame();
    EXPECT_EQ(screen.printed(std::string(21, 'M')).size(), 1u);
}

}  // namespace
