// The keyboard and mouse input source: key tables, raw key and mouse actions, the game actions
// bound to keys and the per-frame records of both players.
#include <gtest/gtest.h>

#include "port/app.h"
#include "port/input.h"
#include "port/keyboard.h"

namespace {

// Feeds raw key and mouse events to the input source and checks the records it builds for players
// 0 and 1. A test posts events through key_event or the function from get_mouse_func, then calls
// frame, which runs one update and fills both records. Events posted between two updates therefore
// appear together in the next record. The reference frame returns points into records_, so a later
// frame rewrites what it shows. The key and button state lives behind free functions, not in the
// fixture.
class KeyboardInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        keyboard_register_callbacks();
        // Uses up one update before a test posts its first event, so presses or releases still
        // pending from earlier do not land in the first checked frame.
        keyboard_update();
    }
    // One frame: the per-frame update, then player p's record.
    const InputSourceRecord& frame(int32_t player = 0)
    {
        keyboard_update();
        // Both records are read after the same update, whichever player was asked for, so a test
        // can look at the other one in records_ without running another frame.
        EXPECT_TRUE(keyboard_source(&records_[0], 0));
        EXPECT_TRUE(keyboard_source(&records_[1], 1));
        return records_[player];
    }
    InputSourceRecord records_[2]{};
};

TEST(KeyTables, KeysToActions)
{
    // Digits take 26 to 35 and letters 36 to 61 in either case; 99 is the answer for a code the
    // table does not bind. The ctrl table works on control codes: 1 is Ctrl+A and gives 36, as 'a'
    // does. The codes 0, 27, 31 and 127 give 28, 29, 33 and 34, the actions of the digits 2, 3, 7
    // and 8.
    struct Case {
        const KeyBinding* table;
        int32_t key;
        int32_t action;
    } cases[] = {
        {keyboard_normal_table(), 'a', 36},   {keyboard_normal_table(), 'A', 36},
        {keyboard_normal_table(), 'z', 61},   {keyboard_normal_table(), 'Z', 61},
        {keyboard_normal_table(), '0', 26},   {keyboard_normal_table(), '9', 35},
        {keyboard_normal_table(), 27, 62},    {keyboard_normal_table(), 8, 75},
        {keyboard_normal_table(), 9, 76},     {keyboard_normal_table(), 13, 77},
        {keyboard_normal_table(), 32, 81},    {keyboard_normal_table(), 127, 85},
        {keyboard_normal_table(), '!', 99},   {keyboard_normal_table(), 200, 99},
        {keyboard_ctrl_table(), 0, 28},       {keyboard_ctrl_table(), 1, 36},
        {keyboard_ctrl_table(), 26, 61},      {keyboard_ctrl_table(), 27, 29},
        {keyboard_ctrl_table(), 31, 33},      {keyboard_ctrl_table(), 48, 26},
        {keyboard_ctrl_table(), 49, 27},      {keyboard_ctrl_table(), 57, 35},
        {keyboard_ctrl_table(), 127, 34},     {keyboard_ctrl_table(), 'a', 99},
        {keyboard_special_table(), 1, 63},    {keyboard_special_table(), 12, 74},
        {keyboard_special_table(), 100, 89},  {keyboard_special_table(), 101, 88},
        {keyboard_special_table(), 102, 91},  {keyboard_special_table(), 103, 90},
        {keyboard_special_table(), 104, 84},  {keyboard_special_table(), 105, 87},
        {keyboard_special_table(), 106, 83},  {keyboard_special_table(), 107, 86},
        {keyboard_special_table(), 108, 82},  {keyboard_special_table(), 13, 99},
    };
    for (const Case& c : cases) EXPECT_EQ(key_to_action(c.key, c.table), c.action) << c.key;
}

// Both events come before the update, so the key is already up when the frame is built: neither
// pressed nor held is set, but the release is kept and the character is still reported.
TEST_F(KeyboardInput, KeyDownAndUpInOneFrameIsAReleaseOnly)
{
    key_event('a', true);
    key_event('a', false);
    const InputSourceRecord& p1 = frame();
    EXPECT_FALSE(p1.pressed.test(ACTION_KEY_A));
    EXPECT_FALSE(p1.held.test(ACTION_KEY_A));
    EXPECT_TRUE(p1.released.test(ACTION_KEY_A));
    EXPECT_TRUE(p1.released.test(ACTION_ANY_KEY));
    EXPECT_EQ(*p1.key_char, 'a');
    // A release lasts one frame: the next update, with no events, clears it.
    EXPECT_FALSE(frame().released.any());
}

TEST_F(KeyboardInput, GameActionsGoToPlayerTwoWhileTabIsHeld)
{
    key_event('x', true);
    EXPECT_TRUE(frame(0).pressed.test(ACTION_BUTTON_1));
    EXPECT_FALSE(records_[1].held.any());
    key_event('x', false);
    EXPECT_TRUE(frame(0).released.test(ACTION_BUTTON_1));

    // Tab and x go down in the same frame, and that frame already sends the action to player two;
    // Tab need not be held from an earlier one.
    key_event(9, true);  // Tab
    key_event('x', true);
    const InputSourceRecord& p2 = frame(1);
    EXPECT_TRUE(p2.pressed.test(ACTION_BUTTON_1));
    EXPECT_TRUE(p2.held.test(ACTION_BUTTON_1));
    EXPECT_FALSE(records_[0].held.test(ACTION_BUTTON_1));
    EXPECT_TRUE(records_[0].held.test(ACTION_KEY_A + 23));  // the raw X stays with player 1
    // Releasing both keys and running a frame leaves nothing held in the source when the test
    // ends.
    key_event('x', false);
    key_event(9, false);
    frame();
}

TEST_F(KeyboardInput, GameKeyBindings)
{
    // Codes from 0x8000 up are special keys: 0x8065 is 0x8000 + 101, and 101 is the up arrow's
    // code in the special key table.
    struct Case {
        int32_t code;
        int32_t action;
    } cases[] = {
        {' ', 2},     {0x8065, 3}, {0x8067, 4}, {0x8064, 5}, {0x8066, 6}, {'z', 9}, {'x', 7},
        {'c', 8},     {'v', 10},   {'a', 11},   {'p', 12},   {'o', 13},
    };
    // Each key is let go before the next goes down, so a row sees its own binding alone.
    for (const Case& c : cases) {
        key_event(c.code, true);
        EXPECT_TRUE(frame().held.test(c.action)) << std::hex << c.code;
        key_event(c.code, false);
        EXPECT_TRUE(frame().released.test(c.action)) << std::hex << c.code;
    }
}

// ACTION_ANY_KEY does not count the keys that are down. With a and b both held, letting go of a
// ends it and reports its release, although b itself stays held.
TEST_F(KeyboardInput, AnyKeyIsReleasedWithTheFirstKeyUp)
{
    key_event('a', true);
    key_event('b', true);
    EXPECT_TRUE(frame().held.test(ACTION_ANY_KEY));
    key_event('a', false);
    const InputSourceRecord& p1 = frame();
    EXPECT_FALSE(p1.held.test(ACTION_ANY_KEY));
    EXPECT_TRUE(p1.released.test(ACTION_ANY_KEY));
    // Letter actions follow one another, so ACTION_KEY_A + 1 is the raw B key.
    EXPECT_TRUE(p1.held.test(ACTION_KEY_A + 1));
    key_event('b', false);
    frame();
}

TEST_F(KeyboardInput, SpecialKeysAndEventsWithoutAnAction)
{
    key_event(0x8065, true);  // up arrow
    const InputSourceRecord& p1 = frame();
    // One event marks two actions: the raw key's own and the game action bound to it.
    EXPECT_TRUE(p1.held.test(ACTION_KEY_UP));
    EXPECT_TRUE(p1.held.test(ACTION_UP));
    key_event(0x8065, false);
    EXPECT_TRUE(frame().released.test(ACTION_KEY_UP));

    // Code 0 and keys without an action mark nothing.
    key_event(0, true);
    // '!' looks up as 99, the no-action answer, which must be dropped before it serves as an
    // action number. ACTION_ANY_KEY must stay clear as well, since the frame below expects nothing
    // held.
    EXPECT_NO_THROW(key_event('!', true));
    EXPECT_NO_THROW(key_event(0x8000 | 50, true));
    EXPECT_FALSE(frame().held.any());
    key_event('!', false);
    key_event(0x8000 | 50, false);
    EXPECT_FALSE(frame().released.any());
}

// Buttons 3 and 4 are the wheel up and down. Each direction keeps its own total, which grows over
// successive frames with events and falls to 0 in a frame without one: up goes 2, 3, 0 here while
// down goes 1, 0.
TEST_F(KeyboardInput, WheelTotalsRunWhileEventsCome)
{
    AppMouseFunc mouse = get_mouse_func();
    ASSERT_NE(mouse, nullptr);
    mouse(3, 0, 0, 0);
    mouse(3, 0, 0, 0);
    mouse(4, 0, 0, 0);
    const InputSourceRecord& p1 = frame();
    EXPECT_EQ(p1.wheel_up_total, 2);
    EXPECT_EQ(p1.wheel_down_total, 1);
    EXPECT_TRUE(p1.pressed.test(ACTION_WHEEL_UP));
    // A wheel step counts as pressed but never as held, as no button stays down.
    EXPECT_FALSE(p1.held.test(ACTION_WHEEL_UP));
    EXPECT_TRUE(p1.pressed.test(ACTION_WHEEL_DOWN));
    mouse(3, 0, 0, 0);
    EXPECT_EQ(frame().wheel_up_total, 3);
    EXPECT_EQ(records_[0].wheel_down_total, 0);
    EXPECT_EQ(frame().wheel_up_total, 0);
    EXPECT_FALSE(records_[0].pressed.test(ACTION_WHEEL_UP));
}

// The first argument is the button (0 left, 2 right), the second its state (0 down, 1 up). Unlike
// ACTION_ANY_KEY, ACTION_MOUSE_ANY stays held until the last button is up, so letting go of the
// left one alone does not release it.
TEST_F(KeyboardInput, MouseButtonsAndAnyButton)
{
    AppMouseFunc mouse = get_mouse_func();
    mouse(0, 0, 10, 10);
    mouse(2, 0, 10, 10);
    const InputSourceRecord& p1 = frame();
    EXPECT_TRUE(p1.pressed.test(ACTION_MOUSE_LEFT));
    EXPECT_TRUE(p1.held.test(ACTION_MOUSE_RIGHT));
    EXPECT_TRUE(p1.pressed.test(ACTION_MOUSE_ANY));
    mouse(0, 1, 10, 10);
    frame();
    EXPECT_TRUE(records_[0].released.test(ACTION_MOUSE_LEFT));
    EXPECT_TRUE(records_[0].held.test(ACTION_MOUSE_ANY));
    EXPECT_FALSE(records_[0].pressed.test(ACTION_MOUSE_ANY));
    mouse(2, 1, 10, 10);
    frame();
    EXPECT_TRUE(records_[0].released.test(ACTION_MOUSE_ANY));
    EXPECT_FALSE(records_[0].held.any());
    mouse(7, 0, 10, 10);  // no such button
    mouse(1, 5, 10, 10);  // no such state
    EXPECT_FALSE(frame().held.any());
}

// Player numbers are checked at both ends: 0 and 1 are answered, 2 and -1 return false.
TEST_F(KeyboardInput, OnlyPlayersOneAndTwoHaveRecords)
{
    InputSourceRecord record{};
    EXPECT_FALSE(keyboard_source(&record, 2));
    EXPECT_FALSE(keyboard_source(&record, -1));
}

}  // namespace
