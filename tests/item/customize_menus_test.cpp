// The customize editor's menus run through the task manager on a console screen: the part
// selection menu's categories, slots and keys, the item selection menu's paging, warning and
// point check, the customize menu's rows, and the base and help windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/item/chritm_table.h"
#include "arcade/src/item/customize_card.h"
#include "arcade/src/item/customize_menus.h"
#include "arcade/src/item/customize_mode.h"
#include "arcade/src/select/menu_tree.h"
#include "cs/string_array.h"
#include "port/mode.h"
#include "tests/support/chritm_tables.h"
#include "tests/support/console_screen.h"

namespace {

constexpr uint32_t kHostStart = 0x100;
constexpr uint32_t kHostButton1 = 0x8;     // pad bit 0x1
constexpr uint32_t kHostButton8 = 0x4;     // pad bit 0x8
constexpr uint32_t kHostModifier = 0x40;   // pad bit 0x40
constexpr uint32_t kHostToggle = 0x800;    // pad bit 0x400
constexpr uint32_t kHostSortMode = 0x400;  // pad bit 0x800

// Character 0: hair 1 (slot 1) and trousers 2 (slot 19), required; inner 4 (slot 9), outer 3
// (slot 10), hat 5 (slot 0), mask 6 (slot 2, 9 points), 8 to 11 in slots 3 to 6; 12 (slot 11)
// takes slots 0, 1, 3, 4, 5, 6, 9 and 10 off; 100 to 140 in slot 12. Every item 1 point but the
// mask and 8 to 11 (0).
datagen::ChritmTableIn menus_table()
{
    datagen::ChritmTableIn t;
    t.entries.resize(141);
    auto item = [&](int32_t n, int32_t slot, int32_t points) -> datagen::ChritmEntryIn& {
        datagen::ChritmEntryIn& e = t.entries[size_t(n)];
        e.slot = slot;
        e.points = points;
        return e;
    };
    item(1, 1, 1);
    item(2, 19, 1);
    item(3, 10, 1);
    item(4, 9, 1);
    item(5, 0, 1);
    item(6, 2, 9);
    for (int32_t n = 8; n <= 11; ++n) item(n, n - 5, 0);
    item(12, 11, 1).exclusion_mask = 1u << 0 | 1u << 1 | 1u << 3 | 1u << 4 | 1u << 5 | 1u << 6 | 1u << 9 | 1u << 10;
    for (int32_t n = 100; n <= 140; ++n) item(n, 12, 0);
    std::array<int32_t, 24> row = {};
    row[1] = 1;
    row[19] = 2;
    row[9] = 4;
    row[10] = 3;
    // Eleven rows: costumes 0 to 9 and the last; costume 1 and costumes 5 to 9 also wear the hat.
    t.costume_rows.assign(11, row);
    for (int32_t c : {1, 5, 6, 7, 8, 9}) t.costume_rows[size_t(c)][0] = 5;
    t.required_slots = 1u << 1 | 1u << 19;
    return t;
}

class CustomizeMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.start());
        load_chritm_tables(screen.root(),
                           datagen::chritm_archive_image({{datagen::chritm_member_name(0), datagen::chritm_table_image(menus_table())}}),
                           {0});
        record = customize_player_record();
        ASSERT_NE(record, nullptr);
        record->character = 0;
        record->colour_costume[0] = record->colour_costume[1] = 0;
        std::memset(record->equipment, 0, sizeof(record->equipment));
        std::memset(record->owned_items, 0xFF, sizeof(record->owned_items));
        wear({{1, 1}, {19, 2}, {9, 4}, {10, 3}});
        mode = get_customize_mode();
        part = get_sel_part_menu();
        menu = get_customize_menu2();
        base = get_base_window();
        ASSERT_TRUE(mode && part && menu && base);
        // The catalogue: one group per listed slot of costume 0, the head's first slot empty.
        customize::ItmEqTask& eq = mode->view.equipment;
        for (int32_t slot : {1, 2, 3, 11, 12}) eq.slot_groups[0][slot] = {{slot, 0, slot, 0, 1000 + slot}};
        eq.group_items[1001] = {{1, 1, 0}};
        eq.group_items[1002] = {{1, 6, 0}};
        eq.group_items[1012] = {};
        for (uint32_t n = 100; n <= 140; ++n) eq.group_items[1012].push_back({1, n, n});
    }
    void TearDown() override
    {
        kill_all_tasks();
        screen.frames(3);
    }
    void wear(std::initializer_list<std::pair<int32_t, int32_t>> items)
    {
        std::memset(record->equipment[0], 0, sizeof(record->equipment[0]));
        for (const auto& [slot, item] : items) record->equipment[0][slot] = uint16_t(item);
    }
    void open_editor()
    {
        open_customize_menus();
        screen.frames(5);
    }
    void press(uint32_t buttons)
    {
        screen.frame(buttons);
        screen.frame();
    }
    // The customize menu as the part menu opens it.
    void open_menu()
    {
        ASSERT_TRUE(start_task(menu, "CUSTOM MENU"));
        part->sub = menu;
        for (int i = 0; i < 120 && !menu->window.is_open(); ++i) screen.frame();
    }
    // Answers yes to a question once its window is open.
    void answer_yes(TaskWindowInformation& question)
    {
        for (int i = 0; i < 200 && !question.message_window.is_open(); ++i) screen.frame();
        press(kHostUp);
        press(kHostDecide);
    }
    // Frames until the customize menu's task has ended.
    void until_menu_ended()
    {
        for (int i = 0; i < 300 && is_task_registered(menu); ++i) screen.frame();
    }
    int count(const std::string& cue) const { return screen.sounded(cue); }
    bool printed_text(int32_t id) const { return !screen.printed(string_array_get(id)).empty(); }

    ConsoleScreen screen;
    PlayerRecord* record = nullptr;
    CustomizeMode* mode = nullptr;
    TaskSelPartMenu* part = nullptr;
    TaskCustomizeMenu* menu = nullptr;
    TaskBaseWindow* base = nullptr;
};

TEST_F(CustomizeMenus, TheHeadStartsOnItsFirstListedSlotAndMovesOnlyAlongLinks)
{
    open_editor();
    ASSERT_TRUE(is_task_alive(part));
    EXPECT_TRUE(part->slot_empty[0]);
    EXPECT_EQ(part->categories[0].current, 1);  // slot 0 has no group: the down link's slot 1
    EXPECT_EQ(base->guide, 37);
    EXPECT_EQ(base->item, 0);
    for (int i = 0; i < 120 && !base->frames_open(); ++i) screen.frame();
    screen.frame();
    EXPECT_TRUE(printed_text(696));  // the title of the part menu, not the item menu's
    EXPECT_FALSE(printed_text(697));

    screen.frame(kHostDecide);  // into the slots of the head, camera on slot 1
    EXPECT_FALSE(part->category_level);
    screen.frame();
    EXPECT_EQ(base->guide, 38);  // slot 1 is required
    EXPECT_EQ(base->item, 1);

    screen.frame(kHostLeft);  // no left link
    EXPECT_EQ(part->categories[0].current, 1);
    EXPECT_EQ(count("button02_09"), 0);
    screen.frame();
    screen.frame(kHostUp);  // up leads to slot 0, which is empty: nothing
    EXPECT_EQ(part->categories[0].current, 1);
    EXPECT_EQ(count("button02_09"), 0);
    screen.frame();
    screen.frame(kHostDown | kHostModifier);  // the camera's modifier: no cursor move
    EXPECT_EQ(part->categories[0].current, 1);
    screen.frame();
    screen.frame(kHostDown);
    EXPECT_EQ(part->categories[0].current, 2);
    EXPECT_EQ(count("button02_09"), 1);
    screen.frame();

    // Slot 2 holds nothing yet: not removable; with the mask it is.
    EXPECT_EQ(base->guide, 38);
    record->equipment[0][2] = 6;
    screen.frame();
    EXPECT_EQ(base->guide, 39);
    screen.frame(kHostButton8);
    EXPECT_EQ(mode->view.equipment.items[2], 0);
    EXPECT_EQ(record->equipment[0][2], 0);
    EXPECT_EQ(count("button06_05"), 1);
    screen.frame();

    // Button 8 at the category level removes nothing.
    record->equipment[0][2] = 6;
    press(kHostCancel);
    EXPECT_TRUE(part->category_level);
    screen.frame(kHostButton8);
    EXPECT_EQ(record->equipment[0][2], 6);
    EXPECT_EQ(base->guide, 37);
}

TEST_F(CustomizeMenus, TheViewKeyCyclesFreezeAndMirror)
{
    open_editor();
    const std::vector<std::pair<int, int>> expected = {{0, 1}, {1, 0}, {1, 1}, {0, 0}};  // mirror, freeze
    for (const auto& [mirror, freeze] : expected) {
        screen.frame(kHostToggle);
        customize_menus_running();
        screen.frame();
        EXPECT_EQ(mode->view.mirror, mirror);
        EXPECT_EQ(mode->view.freeze, freeze);
    }
}

TEST_F(CustomizeMenus, StartWithDecideOpensTheCustomizeMenuWithoutTheDecide)
{
    open_editor();
    screen.frame(kHostStart | kHostDecide);
    EXPECT_TRUE(is_task_registered(menu));
    EXPECT_EQ(part->sub, menu);
    EXPECT_TRUE(part->category_level);
    EXPECT_EQ(part->decided, 0);
}

TEST_F(CustomizeMenus, TheItemListPagesByRows)
{
    open_editor();
    press(kHostDecide);
    press(kHostDown);
    press(kHostDown);  // no link below the head's lowest slot
    EXPECT_EQ(part->categories[0].current, 2);
    // Into the arm's slots: slot 12 lists 41 items.
    press(kHostCancel);
    press(kHostRight);
    press(kHostRight);
    ASSERT_EQ(part->category, 2);
    press(kHostDecide);
    press(kHostDown);
    ASSERT_EQ(part->current_slot_id(), 12);
    press(kHostDecide);
    TaskSelItemMenu& items = part->item_menu;
    ASSERT_EQ(part->sub, &items);
    ASSERT_EQ(items.items.size(), 41u);
    screen.frames(3);
    for (int i = 0; i < 4; ++i) press(kHostDown);
    EXPECT_EQ(items.page_start, 0);
    EXPECT_EQ(items.offset, 32);
    press(kHostDown);  // from the bottom row: one row down, the up arrow shown
    EXPECT_EQ(items.page_start, 8);
    EXPECT_EQ(items.offset, 32);
    EXPECT_EQ(items.arrows.left_shown, 1);
    EXPECT_EQ(items.current_item(), 140);
    press(kHostRight);  // the last item of a short row goes back to the row's first column
    EXPECT_EQ(items.offset, 32);

    // The sort key steps 0, 1, 2, 0: the list stays in size order.
    for (int i = 0; i < 3; ++i) press(kHostSortMode);
    EXPECT_EQ(customize_item_display_mode(), 0);
    EXPECT_EQ(items.sizes.size(), 41u);
}

TEST_F(CustomizeMenus, TheWarningShowsSixItemsAndItsNoEquipsNothing)
{
    wear({{0, 5}, {1, 1}, {3, 8}, {4, 9}, {5, 10}, {6, 11}, {9, 4}, {10, 3}, {19, 2}});
    open_editor();
    TaskSelItemMenu& items = part->item_menu;
    ASSERT_TRUE(start_task(&items, "SEL ITEM MENU"));
    items.build_list(12);
    items.items = {12};
    part->sub = &items;
    screen.frames(3);
    press(kHostDecide);
    ASSERT_TRUE(is_task_registered(&items.warning));
    EXPECT_EQ(items.warning.count, 6);
    EXPECT_EQ(items.warning.row, 1);
    press(kHostDecide);  // no
    screen.frames(5);
    EXPECT_EQ(mode->view.equipment.changed, 0);
    EXPECT_EQ(record->equipment[0][11], 0);
}

TEST_F(CustomizeMenus, AnItemOverTheLimitIsRefusedWithANotice)
{
    wear({{0, 5}, {1, 1}, {9, 4}, {10, 3}, {19, 2}});
    open_editor();
    TaskSelItemMenu& items = part->item_menu;
    ASSERT_TRUE(start_task(&items, "SEL ITEM MENU"));
    items.build_list(2);
    ASSERT_EQ(items.items, std::vector<uint16_t>{6});
    part->sub = &items;
    screen.frames(3);
    press(kHostDecide);
    ASSERT_TRUE(is_task_registered(&items.notice));
    EXPECT_STREQ(items.notice.text, string_array_get(1056));
    EXPECT_EQ(items.notice.yes_no, 0);
    EXPECT_EQ(mode->view.equipment.changed, 0);

    // The base window prints the total as it is, over the limit too.
    record->equipment[0][2] = 6;
    screen.frame();
    EXPECT_FALSE(screen.printed("14/10").empty());
    EXPECT_TRUE(printed_text(697));
}

TEST_F(CustomizeMenus, CustomizeMenuRows)
{
    open_editor();
    // Rows 0 and 2 close at once; start closes like row 0.
    for (int32_t row : {0, 2}) {
        open_menu();
        menu->row = row;
        press(kHostDecide);
        EXPECT_TRUE(menu->closing) << row;
        until_menu_ended();
        EXPECT_FALSE(is_task_registered(menu)) << row;
    }
    EXPECT_EQ(mode->view.freeze, 1);  // row 2 toggled the view once
    open_menu();
    press(kHostStart);
    EXPECT_TRUE(menu->closing);
    until_menu_ended();

    // Yes to row 4 right after opening: the look stays as it is, and nothing asks for a save.
    TaskMenuMain* main = get_main_menu();
    ASSERT_NE(main, nullptr);
    main->save_pending = 0;
    // A row's question answered yes, until the menu has ended.
    const auto yes_to_row = [&](int32_t row) {
        open_menu();
        menu->row = row;
        press(kHostDecide);
        EXPECT_TRUE(is_task_registered(&menu->question)) << row;
        answer_yes(menu->question);
        until_menu_ended();
        EXPECT_EQ(menu->question.get_answer(), 0) << row;
    };
    const PlayerRecord before = *record;
    yes_to_row(4);
    EXPECT_EQ(std::memcmp(before.equipment, record->equipment, sizeof(before.equipment)), 0);
    EXPECT_EQ(record->colour_costume[0], before.colour_costume[0]);
    EXPECT_FALSE(menu->exit);
    EXPECT_EQ(main->save_pending, 0);

    // Yes to row 6 saves the look into the card being edited, asks for a save and leaves.
    customize_card_create(0, 0);
    load_customize_card(0);
    record->colour_costume[0] = 1;
    record->equipment[0][0] = 5;
    yes_to_row(6);
    const customize::Card* card = get_customize_card(0);
    EXPECT_EQ(card->costume, 1);
    EXPECT_EQ(card->items[0], 5u);
    EXPECT_TRUE(menu->exit);
    EXPECT_TRUE(menu->decided);
    EXPECT_EQ(main->save_pending, 1);

    // Yes to row 6 with no card being edited saves nothing and asks for no save.
    main->save_pending = 0;
    load_customize_card(-1);
    record->equipment[0][0] = 7;
    yes_to_row(6);
    EXPECT_TRUE(menu->exit);
    EXPECT_EQ(main->save_pending, 0);
    EXPECT_EQ(get_customize_card(0)->items[0], 5u);
}

TEST_F(CustomizeMenus, TheHelpWindowIgnoresDecide)
{
    open_editor();
    press(kHostButton1);
    ASSERT_TRUE(is_task_registered(&part->help));
    press(kHostDecide);
    screen.frames(10);
    EXPECT_TRUE(is_task_registered(&part->help));
    EXPECT_EQ(base->guide, 6);
    press(kHostCancel);
    screen.frames(20);
    EXPECT_FALSE(is_task_registered(&part->help));
}

// The card menu's character answers 21 until a card index is set; row 0 with button 8 held
// gives a card of a character with a preset its preset look, before it is loaded.
TEST_F(CustomizeMenus, TheCardMenuLoadsItsCardWithThePresetOnButtonEight)
{
    const ModeState saved_modes = *get_mode_state();
    set_customize_menu_value(-1);
    EXPECT_EQ(customize_card_chara(), 21);
    CustomizeCardStore* store = customize_card_store();
    ASSERT_NE(store, nullptr);
    customize_card_store_clear(store);
    customize_card_create(0, 0);
    store->cards[0].chara = 11;  // a preset: costume 0, seven items
    set_customize_menu_value(0);
    EXPECT_EQ(customize_card_chara(), 11);
    TaskMenuCustomize* card_menu = open_customize_menu();
    ASSERT_NE(card_menu, nullptr);
    for (int i = 0; i < 120 && !card_menu->window.is_open(); ++i) screen.frame();
    screen.frame(kHostDecide | kHostButton8);
    EXPECT_EQ(edited_customize_card(), 0);
    EXPECT_EQ(store->cards[0].items[10], 3u);
    EXPECT_EQ(store->cards[0].items[0], 448u);
    EXPECT_EQ(store->cards[0].items[2], 0u);
    EXPECT_EQ(record->character, 11);
    EXPECT_EQ(record->equipment[0][16], 492);
    EXPECT_EQ(get_mode_state()->next_mode, MODE_CS_TERM);
    EXPECT_EQ(get_mode_state()->next_sub_mode, SUB_CS_TERM_CUSTOMIZE);
    customize_card_store_clear(store);
    *get_mode_state() = saved_modes;
}

// The card menu's rename row (its cursor keeps to row 0, so the row is set here): deciding it
// opens the platform's text entry on the card's name; the entered name (at most 20 characters)
// becomes the card's; an empty entry leaves the name.
TEST_F(CustomizeMenus, TheCardMenuRenamesItsCardThroughTheTextEntry)
{
    CustomizeCardStore* store = customize_card_store();
    ASSERT_NE(store, nullptr);
    customize_card_store_clear(store);
    customize_card_create(0, 0);
    const std::string before = store->cards[0].name;
    set_customize_menu_value(0);
    for (const char* entered : {"", "A NAME OF TWENTY CHARS AND MORE"}) {
        TaskMenuCustomize* card_menu = open_customize_menu();
        ASSERT_NE(card_menu, nullptr);
        for (int i = 0; i < 120 && !card_menu->window.is_open(); ++i) screen.frame();
        card_menu->row = 1;
        screen.frame(kHostDecide);
        ASSERT_EQ(card_menu->rename_pending, 1);
        EXPECT_EQ(std::string(card_menu->rename_text), before);
        // What the platform's entry writes back.
        std::snprintf(card_menu->rename_text, sizeof card_menu->rename_text, "%s", entered);
        screen.frame();
        screen.frame();
        EXPECT_EQ(card_menu->rename_pending, 0);
        EXPECT_EQ(std::string(store->cards[0].name), *entered ? std::string(entered).substr(0, 20) : before);
        card_menu->on_cancel(0);
        for (int i = 0; i < 120 && is_task_alive(card_menu); ++i) screen.frame();
    }
    customize_card_store_clear(store);
}

// The costume menu lists the available costume types and applies the type of the chosen entry:
// with costume 1 and 5 to 9 out of reach (their hat is not owned), the entries are 0, 2, 3 and 4.
TEST_F(CustomizeMenus, TheCostumeMenuAppliesTheEntrysType)
{
    record->owned_items[0] &= ~(uint64_t(1) << 5);
    record->colour_costume[0] = 3;
    TaskCostumeMenu& costumes = menu->costume_menu;
    ASSERT_TRUE(start_task(&costumes, "COSTUME MENU"));
    screen.frame();
    ASSERT_EQ(costumes.count, 4);
    EXPECT_EQ(std::vector<int32_t>(costumes.types, costumes.types + 4), (std::vector<int32_t>{0, 2, 3, 4}));
    EXPECT_EQ(costumes.column, 2);  // the entry of costume 3
    for (int i = 0; i < 120 && !costumes.window.is_open(); ++i) screen.frame();
    press(kHostLeft);
    EXPECT_EQ(costumes.column, 1);
    press(kHostDecide);
    answer_yes(costumes.question);
    for (int i = 0; i < 300 && is_task_registered(&costumes); ++i) screen.frame();
    EXPECT_EQ(record->colour_costume[0], 2);
    EXPECT_EQ(record->colour_costume[1], 1);
}

// Item numbers of 2000 and above are outside the ownership set: never listed. A slot without an
// owned item lists nothing, and its decide equips nothing.
TEST_F(CustomizeMenus, TheItemListTakesOwnedItemsBelow2000Only)
{
    customize::ItmEqTask& eq = mode->view.equipment;
    eq.group_items[1012].push_back({1, 2040, 0});
    open_editor();
    TaskSelItemMenu& items = part->item_menu;
    ASSERT_TRUE(start_task(&items, "SEL ITEM MENU"));
    items.build_list(12);
    EXPECT_EQ(items.items.size(), 41u);
    EXPECT_EQ(std::count(items.items.begin(), items.items.end(), 2040), 0);

    std::memset(record->owned_items, 0, sizeof(record->owned_items));
    items.build_list(12);
    EXPECT_TRUE(items.items.empty());
    part->sub = &items;
    screen.frames(3);
    press(kHostDecide);
    EXPECT_EQ(items.current_item(), 0);
    EXPECT_EQ(eq.changed, 0);
    EXPECT_FALSE(is_task_registered(&items.warning));
    EXPECT_FALSE(is_task_registered(&items.notice));
    EXPECT_EQ(base->item, 0);
}

}  // namespace
