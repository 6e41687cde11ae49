// The console pad layer: button maps, presets, slot assignment, the menus' questions, rumble.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "port/cs_pad.h"
#include "port/host_record.h"
#include "port/module_entry.h"
#include "port/pad.h"
#include "sl/qel_sl.h"
#include "tests/support/in_process_module.h"

namespace {

// Host button bits.
constexpr uint32_t kHostDecide = 1u << 0;  // pad bit 2
constexpr uint32_t kHostCancel = 1u << 1;  // pad bit 1
// Host and pad bits are numbered separately: this button is host bit 2 but pad bit 3, so masks
// passed to the pad layer's questions need the pad number.
constexpr uint32_t kHostFace3 = 1u << 2;   // pad bit 3
constexpr uint32_t kHostFace0 = 1u << 3;   // pad bit 0
constexpr uint32_t kHostStart = 1u << 8;   // pad bit 9
constexpr uint32_t kHostBit9 = 1u << 9;    // pad bit 8
constexpr uint32_t kHostUp = 1u << 12;
constexpr uint32_t kHostDown = 1u << 13;
constexpr uint32_t kHostLeft = 1u << 14;
constexpr uint32_t kHostRight = 1u << 15;

// Lists the set's actions in ascending order, so a test can compare the whole set with a literal
// and also catch actions that should be absent.
std::vector<int32_t> actions_of(const ActionSet& set)
{
    std::vector<int32_t> out;
    for (int32_t a = 0; a < kActionCount; ++a) {
        if (set.test(a)) out.push_back(a);
    }
    return out;
}

class ConsolePadLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        pad_adapter_init(get_pad_adapter());
        pad_layer_init();
        // Codes 2, 3 and 4 put actions 7, 8 and 9 on the first three entries; a test that needs
        // another assignment overwrites frame_.
        assign(0, {2, 3, 4, 0, 0, 0, 0, 0});
        assign(1, {2, 3, 4, 0, 0, 0, 0, 0});
        current_frame_record = &frame_;
        // A first frame with nothing held, so that a test's first step counts as a new press.
        step(0, 0);
    }
    // frame_ dies with the fixture, so the global pointer to it must be cleared here.
    void TearDown() override { current_frame_record = nullptr; }
    void assign(int row, std::initializer_list<uint8_t> codes)
    {
        int k = 0;
        for (uint8_t c : codes) frame_.button_assign[row][k++] = c;
    }
    // One frame of both pads.
    void step(uint32_t host0, uint32_t host1)
    {
        // Both pads are written on every call, so passing 0 releases whatever that pad held.
        // Pressed and released come from the difference to the step before, which is why the tests
        // put step(0, 0) between cases.
        frame_.pad[0].buttons = host0;
        frame_.pad[1].buttons = host1;
        pad_layer_update();
    }
    std::vector<int32_t> held(int32_t slot) { return actions_of(get_pad_action_sets(slot)->held); }
    FrameRecord frame_{};
};

using V = std::vector<int32_t>;

// The code selects which of actions 7, 8 and 9 the button gives, while action 16 comes with pad
// bit 0 whatever the code: code 5 gives 7, 9 and 16. Codes 0, 1, 9 and 255 add nothing to 16.
TEST_F(ConsolePadLayer, HostAssignmentCodesChooseTheButtonActions)
{
    struct Case {
        uint8_t code;
        V actions;  // with pad bit 0 held
    } cases[] = {
        {0, {16}}, {1, {16}}, {2, {7, 16}}, {3, {8, 16}}, {4, {9, 16}}, {5, {7, 9, 16}},
        {6, {7, 8, 9, 16}}, {7, {7, 8, 16}}, {8, {8, 9, 16}}, {9, {16}}, {255, {16}},
    };
    for (const Case& c : cases) {
        frame_.button_assign[0][0] = c.code;
        step(kHostFace0, 0);
        EXPECT_EQ(held(0), c.actions) << "code " << int(c.code);
        step(0, 0);
    }
    // Codes 2, 3, 4 on the first three entries: pad bits 0, 1 and 3.
    frame_.button_assign[0][0] = 2;
    // Pad 1 reads row 1, still as SetUp filled it, so three buttons give 7, 8 and 9, plus 16 for
    // pad bit 0. Slot 0 stays empty, as the pads do not mix.
    step(0, kHostFace0 | kHostCancel | kHostFace3);
    EXPECT_EQ(held(1), (V{7, 8, 9, 16}));
    EXPECT_EQ(held(0), V{});
}

// Opposed directions give a single action, while directions on different axes are kept together,
// as up with right gives 3 and 6.
TEST_F(ConsolePadLayer, StartButtonsAndDirections)
{
    struct Case {
        uint32_t host;
        V actions;
    } cases[] = {
        {kHostStart, {2}},
        {kHostBit9, {13}},
        {kHostUp, {3}},
        {kHostDown, {4}},
        {kHostLeft, {5}},
        {kHostRight, {6}},
        {kHostUp | kHostDown, {4}},     // the later entry wins
        {kHostLeft | kHostRight, {5}},
        {kHostUp | kHostRight, {3, 6}},
    };
    for (const Case& c : cases) {
        step(c.host, 0);
        EXPECT_EQ(held(0), c.actions) << std::hex << c.host;
        step(0, 0);
    }
    // The first stick counts as the direction buttons.
    frame_.pad[0].stick1_y = 1.0f;
    step(0, 0);
    EXPECT_EQ(held(0), V{3});
    frame_.pad[0].stick1_y = 0.0f;
}

TEST_F(ConsolePadLayer, EdgesAndTheForcedAction)
{
    step(kHostStart, 0);
    EXPECT_EQ(actions_of(get_pad_action_sets(0)->pressed), V{2});
    step(kHostStart, 0);
    EXPECT_EQ(actions_of(get_pad_action_sets(0)->pressed), V{});
    step(0, 0);
    EXPECT_EQ(actions_of(get_pad_action_sets(0)->released), V{2});

    // Forcing takes effect at the next update and acts like a held button: one pressed edge, then
    // held without an edge until it is cleared, which gives the released edge.
    set_pad_forced_action(1, 10);
    step(0, 0);
    EXPECT_EQ(held(1), V{10});
    EXPECT_EQ(actions_of(get_pad_action_sets(1)->pressed), V{10});
    step(0, 0);
    EXPECT_EQ(held(1), V{10});
    // Without a pad the forced action still holds.
    reset_pad_assignment(0);
    // After this reset slot 1 has no pad, so pad 1's start button adds no action 2 and the forced
    // action stands alone.
    step(0, kHostStart);
    EXPECT_EQ(held(1), V{10});
    clear_pad_forced_action(1);
    step(0, 0);
    EXPECT_EQ(held(1), V{});
    EXPECT_EQ(actions_of(get_pad_action_sets(1)->released), V{10});
}

// These values must not reach the action sets: the update does not throw, and start still gives
// action 2 alone.
TEST_F(ConsolePadLayer, AForcedActionOutsideTheNumberingIsIgnored)
{
    for (int32_t action : {99, 150, -1}) {
        set_pad_forced_action(0, action);
        EXPECT_NO_THROW(step(kHostStart, 0));
        EXPECT_EQ(held(0), V{2}) << action;
        step(0, 0);
    }
}

TEST_F(ConsolePadLayer, ButtonPresetsAndTheConfigReadBack)
{
    const int32_t expected[6][8] = {
        {7, 8, 9, 7, 100, 103, 102, 101}, {8, 99, 7, 9, 99, 99, 99, 99}, {99, 7, 8, 9, 99, 99, 99, 99},
        {99, 99, 8, 99, 7, 9, 99, 99},    {99, 99, 8, 99, 99, 7, 99, 9}, {7, 8, 9, 99, 99, 99, 99, 99},
    };
    int32_t actions[8];
    for (int32_t preset = -2; preset < 9; ++preset) {
        get_button_preset(actions, preset);
        // Presets outside 0 to 5 are clamped to the nearest end: -2 reads row 0 and 8 reads row 5.
        const int32_t p = preset < 0 ? 0 : preset > 5 ? 5 : preset;
        EXPECT_EQ(V(actions, actions + 8), V(expected[p], expected[p] + 8)) << preset;
    }

    get_button_preset(actions, 3);
    const uint8_t off = 0;
    set_button_config(1, 3, actions, &off);
    int32_t preset = -1;
    int32_t read_back[8] = {};
    uint8_t vibration = 1;
    get_pad_config(1, &preset, read_back, &vibration);
    EXPECT_EQ(preset, 3);
    EXPECT_EQ(V(read_back, read_back + 8), V(expected[3], expected[3] + 8));
    EXPECT_EQ(vibration, 0);
    // The stored map drives the slot until the host's assignment replaces it next frame.
    current_frame_record = nullptr;
    // With no frame record there is no host assignment to overwrite the stored map, so the raw pad
    // word is set by hand and only slot 1 is updated.
    get_pad_adapter()->pad[1].current = 0x40;  // pad bit 6: entry 4, action 7 in preset 3
    pad_update_buttons(1);
    EXPECT_EQ(held(1), V{7});
    current_frame_record = &frame_;
    step(0, 0);
    get_pad_config(1, &preset, read_back, &vibration);
    // The host codes of SetUp are back: entry 0 has code 2 and turns from 99 into 7, entry 4 has
    // code 0 and turns from 7 into 99.
    EXPECT_EQ(read_back[0], 7);
    EXPECT_EQ(read_back[4], 99);
    // The fixed entries are the same in every preset.
    const PadSlot* slot = get_pad_slot(1);
    // Entries 0 to 7 are the configurable ones; from 8 on they are fixed. Mask 0x200 is pad bit 9,
    // the start button, hence action 2.
    EXPECT_EQ(slot->map[8].mask, 0x200u);
    EXPECT_EQ(slot->map[8].action, 2);
    EXPECT_EQ(slot->map[15].mask, 0x400u);
    EXPECT_EQ(slot->map[15].action, 99);
}

// The swap exchanges the roles of pad bits 1 and 2. When both pads press decide, the lower pad
// number is returned; -1 means that neither did.
TEST_F(ConsolePadLayer, DecideAndCancelFollowTheSwap)
{
    struct Case {
        uint8_t swap;
        uint32_t host0, host1;
        int32_t decide, cancel;
    } cases[] = {
        {0, kHostCancel, kHostDecide, 1, 0},
        {1, kHostCancel, kHostDecide, 0, 1},
        {0, kHostDecide, kHostDecide, 0, -1},
        {0, 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        frame_.confirm_swap = c.swap;
        step(c.host0, c.host1);
        EXPECT_EQ(get_decide_pad(), c.decide) << int(c.swap) << " " << c.host0 << " " << c.host1;
        EXPECT_EQ(get_cancel_pad(), c.cancel) << int(c.swap) << " " << c.host0 << " " << c.host1;
        step(0, 0);
    }
    frame_.confirm_swap = 0;
    // Mode 0 shuts pad 1 out, so its decide press goes unseen. Mode 1 then finds the same press
    // without another step, because the mode is applied when the question is asked.
    set_pad_enable_mode(0);
    step(0, kHostDecide);
    EXPECT_EQ(get_decide_pad(), -1);
    EXPECT_FALSE(is_pad_enabled(1));
    set_pad_enable_mode(1);
    EXPECT_EQ(get_decide_pad(), 1);
    EXPECT_FALSE(is_pad_enabled(0));
    EXPECT_FALSE(is_pad_enabled(2));
}

// The masks use pad bits, and one matching bit is enough: 0x6 covers bits 1 and 2, and cancel
// alone (bit 1) satisfies it. In the second step pad 1 still holds bit 0, so it is found by the
// held question but no longer by the press question.
TEST_F(ConsolePadLayer, ButtonAndHeldQuestions)
{
    step(0, kHostFace0);
    EXPECT_EQ(get_pad_with_buttons(0x1, false), 1);
    EXPECT_EQ(get_pad_with_buttons(0x1, true), 1);  // the press frame repeats
    EXPECT_EQ(get_pad_with_held(0x6), -1);
    step(kHostCancel, kHostFace0);
    EXPECT_EQ(get_pad_with_buttons(0x1, false), -1);
    EXPECT_EQ(get_pad_with_held(0x1), 1);
    EXPECT_EQ(get_pad_with_held(0x6), 0);
}

// Starts and stops the module around a body, with an option word.
template <typename Body>
void with_module_options(uint64_t options, Body body)
{
    InProcessModule module;
    module.start("/root", options);
    body();
}

// Only pad 0 can answer: start on pad 1 gives -1. Besides start, the decide button counts, and the
// swap moves that role to the other button.
TEST_F(ConsolePadLayer, StartPadIsThePrimaryPad)
{
    struct Case {
        uint8_t swap;
        uint32_t host0, host1;
        int32_t pad;
    } cases[] = {
        {0, kHostStart, 0, 0}, {0, kHostDecide, 0, 0}, {0, kHostCancel, 0, -1}, {1, kHostCancel, 0, 0},
        {1, kHostDecide, 0, -1}, {0, 0, kHostStart, -1}, {0, kHostFace0, 0, -1},
    };
    with_module_options(0, [&] {
        // Attached again inside the body, so that the steps read frame_ whatever the module's
        // start leaves in the pointer.
        current_frame_record = &frame_;
        for (const Case& c : cases) {
            frame_.confirm_swap = c.swap;
            step(c.host0, c.host1);
            EXPECT_EQ(get_start_pad(), c.pad) << int(c.swap) << " " << c.host0 << " " << c.host1;
            step(0, 0);
        }
        frame_.confirm_swap = 0;
        // The last step released both pads, so this answer does not depend on a button.
        EXPECT_EQ(get_active_pad(), 0);
    });
}

TEST_F(ConsolePadLayer, AlternativeStartButtonOfTheOptionWord)
{
    with_module_options(uint64_t{1} << 56, [this] {  // byte 7, low half
        current_frame_record = &frame_;
        step(kHostFace0, 0);
        EXPECT_EQ(get_start_pad(), 0);
        step(0, 0);
        // With this option pad bit 0 replaces the usual buttons: start and decide together no
        // longer count.
        step(kHostStart | kHostDecide, 0);
        EXPECT_EQ(get_start_pad(), -1);
    });
    with_module_options(0, [this] {
        current_frame_record = &frame_;
        // The first body ended with start held; this release makes the next step a new press.
        step(0, 0);
        step(kHostStart, 0);
        EXPECT_EQ(get_start_pad(), 0);
    });
}

TEST_F(ConsolePadLayer, PadsJoinTheirSlotsButNeverTakeThePrimaryPad)
{
    EXPECT_EQ(get_player_pad(0), 0);
    EXPECT_EQ(get_player_pad(1), 1);
    EXPECT_EQ(get_player_pad(2), -1);

    // The argument is the player who keeps pad 0: after 0 player 1 is left without a pad, after 1
    // player 0 is. An argument of 5 leaves both empty.
    reset_pad_assignment(0);
    EXPECT_EQ(get_player_pad(0), 0);
    EXPECT_EQ(get_player_pad(1), -1);
    EXPECT_FALSE(is_player_pad_connected(1));
    step(0, kHostStart);
    // The step only records the press; this call gives the pad to the empty slot.
    update_pad_assignment();
    EXPECT_EQ(get_player_pad(1), 1);
    EXPECT_TRUE(is_player_pad_connected(1));

    reset_pad_assignment(1);
    EXPECT_EQ(get_player_pad(0), -1);
    EXPECT_EQ(get_player_pad(1), 0);
    step(kHostStart, 0);
    update_pad_assignment();
    EXPECT_EQ(get_player_pad(0), -1);  // pad 0 is the primary pad
    step(0, kHostCancel);               // neither start nor decide
    update_pad_assignment();
    EXPECT_EQ(get_player_pad(0), -1);
    step(0, kHostDecide);
    update_pad_assignment();
    EXPECT_EQ(get_player_pad(0), 1);

    // Drops the joined pad 1 and leaves pad 0 with player 1.
    keep_primary_pads();
    EXPECT_EQ(get_player_pad(0), -1);
    EXPECT_EQ(get_player_pad(1), 0);
    reassign_primary_pad(1);
    EXPECT_EQ(get_player_pad(0), 1);
    EXPECT_EQ(get_player_pad(1), 0);

    reset_pad_assignment(5);
    EXPECT_EQ(get_player_pad(0), -1);
    EXPECT_EQ(get_player_pad(1), -1);
}

TEST_F(ConsolePadLayer, InputRowsMapPlayersToSlots)
{
    step(kHostStart, kHostUp);
    InputSourceRecord record{};
    ASSERT_TRUE(pad_input_source(&record, 0));
    EXPECT_EQ(actions_of(record.held), V{2});
    set_player_pad_row(0, 1);
    set_player_pad_row(1, 0);
    // The rows are looked up at the call, so exchanging them shows at once without another step:
    // player 0 now reads slot 1, where up gives action 3.
    ASSERT_TRUE(pad_input_source(&record, 0));
    EXPECT_EQ(actions_of(record.held), V{3});
    EXPECT_EQ(find_player_by_pad_row(0), 1);
    set_player_pad_row(1, 7);
    EXPECT_FALSE(pad_input_source(&record, 1));
    EXPECT_FALSE(pad_input_source(&record, 2));
    // Player 0 is on row 1 and player 1 has left row 0 for 7, so nobody is found there.
    EXPECT_EQ(find_player_by_pad_row(0), -1);
    EXPECT_EQ(get_player_pad_row(2), -1);
    set_player_pad_row(5, 0);  // no such row: ignored
    reset_player_pad_rows();
    EXPECT_EQ(get_player_pad_row(0), 0);
    EXPECT_EQ(get_player_pad_row(1), 1);
}

// The maximum is itself a valid position: going up from 0 with wrap lands on 4. A move blocked at
// an end returns false and leaves the cursor alone. Up with down moves up here, from 2 to 1,
// although the held set keeps down for that pair.
TEST_F(ConsolePadLayer, MenuCursorMovesOnRepeatedDirections)
{
    struct Case {
        uint32_t host;
        int32_t start, maximum;
        bool wrap;
        int32_t cursor;
        bool changed;
    } cases[] = {
        {kHostUp, 0, 4, false, 0, false},  {kHostUp, 0, 4, true, 4, true},    {kHostUp, 3, 4, false, 2, true},
        {kHostDown, 4, 4, false, 4, false}, {kHostDown, 4, 4, true, 0, true}, {kHostDown, 1, 4, true, 2, true},
        {kHostUp | kHostDown, 2, 4, true, 1, true}, {0, 2, 4, true, 2, false},
    };
    for (const Case& c : cases) {
        step(c.host, 0);
        int32_t cursor = c.start;
        EXPECT_EQ(menu_cursor_vertical(&cursor, c.maximum, c.wrap), c.changed) << c.host << " " << c.start;
        EXPECT_EQ(cursor, c.cursor) << c.host << " " << c.start;
        step(0, 0);
    }
    step(0, kHostLeft);
    int32_t cursor = 0;
    EXPECT_TRUE(menu_cursor_horizontal(&cursor, 2, true));
    EXPECT_EQ(cursor, 2);
    // Left is still pressed in this frame, so false comes from the null cursor and not from
    // missing input.
    EXPECT_FALSE(menu_cursor_horizontal(nullptr, 2, true));
    // Held: the next move comes with the pad's repeat.
    int moves = 0;
    // The press was the step before the loop, so the 30 passes are frames 1 to 30 after it; each
    // true adds one to moves.
    for (int frame = 0; frame < 30; ++frame) {
        step(0, kHostLeft);
        moves += menu_cursor_horizontal(&cursor, 2, true);
    }
    EXPECT_EQ(moves, 2);  // 27 and 30 frames after the press
}

TEST_F(ConsolePadLayer, RumbleNeedsTheVibrationSwitchOrForce)
{
    const PadAdapter* adapter = get_pad_adapter();
    // Selector 2 starts both motors, 0 only needs to start the first. Requests appear in the
    // adapter at once, so they are checked before another step.
    pad_rumble(0, 0.5f, 20, 1, 2, false);
    EXPECT_FLOAT_EQ(adapter->pad[0].rumble[0].strength, 0.5f);
    EXPECT_FLOAT_EQ(adapter->pad[0].rumble[1].strength, 0.5f);
    pad_stop_rumble(0, 1);
    EXPECT_EQ(adapter->pad[0].rumble[1].duration, 0);
    EXPECT_EQ(adapter->pad[0].rumble[0].duration, 20);
    // Stopping 7, which is no motor index, also ends the request still running on motor 0.
    pad_stop_rumble(0, 7);
    EXPECT_EQ(adapter->pad[0].rumble[0].duration, 0);

    const uint8_t off = 0;
    set_button_config(1, 0, nullptr, &off);
    pad_rumble(1, 1.0f, 20, 1, 0, false);
    EXPECT_EQ(adapter->pad[1].rumble[0].duration, 0);
    // The last argument forces the rumble through although the slot's vibration switch is off; the
    // same call without it left the duration at 0.
    pad_rumble(1, 1.0f, 20, 1, 0, true);
    EXPECT_EQ(adapter->pad[1].rumble[0].duration, 20);
    step(0, 0);  // the next read drops the request
    EXPECT_EQ(adapter->pad[1].rumble[0].duration, 0);
}

}  // namespace
