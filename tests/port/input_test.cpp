// The player input hub: the host's frame record through the pad layer into both players'
// action sets, with the derived double-tap, long-press and auto-repeat states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/app.h"
#include "port/cs_pad.h"
#include "port/host_record.h"
#include "port/input.h"
#include "port/keyboard.h"
#include "port/module_entry.h"
#include "port/pad.h"

namespace {

// Host button words go in through a frame record, and the tests read the resulting action states
// of both players. A step writes the pads' buttons and runs one input update, which is one frame;
// edges, double taps, long presses and repeats all come from the sequence of such steps. Keyboard
// and mouse events enter through their own callbacks and merge with the pads at the next update.
// The hub, the pad rows and the record pointer are global, so each test has to leave them neutral.
constexpr uint32_t kHostFace0 = 1u << 3;  // pad bit 0: action 7 with code 2, and action 16
constexpr uint32_t kHostStart = 1u << 8;

class InputHub : public ::testing::Test {
protected:
    void SetUp() override
    {
        pad_adapter_init(get_pad_adapter());
        input_init();
        *get_input(0) = InputState{};
        *get_input(1) = InputState{};
        // Both rows get the same codes, so a button means the same action whichever row a player
        // reads. Code 2 on the first button is what turns kHostFace0 into action 7.
        for (int row = 0; row < 2; ++row) {
            frame_.button_assign[row][0] = 2;
            frame_.button_assign[row][1] = 3;
            frame_.button_assign[row][2] = 4;
        }
        // The global pointer refers to a member of the fixture, so tear-down must clear it before
        // the fixture is destroyed.
        current_frame_record = &frame_;
    }
    void TearDown() override
    {
        // One last update with both pads released runs while the record is still attached, so that
        // no held button carries over into the next test.
        frame_.pad[0].buttons = frame_.pad[1].buttons = 0;
        input_update();
        current_frame_record = nullptr;
    }
    // Plays one frame; a pad that is not given counts as released.
    void step(uint32_t host0, uint32_t host1 = 0)
    {
        frame_.pad[0].buttons = host0;
        frame_.pad[1].buttons = host1;
        input_update();
    }
    // Plays a script of player 1's pad ('X' held, '.' released) and lists the frames (from 1)
    // in which a test of action 7 answers true.
    std::vector<int> frames_where(const std::string& script, bool (*test)(const InputState*, int32_t))
    {
        std::vector<int> out;
        for (size_t i = 0; i < script.size(); ++i) {
            step(script[i] == 'X' ? kHostFace0 : 0);
            if (test(get_input(0), ACTION_BUTTON_1)) out.push_back(static_cast<int>(i) + 1);
        }
        return out;
    }
    FrameRecord frame_{};
};

using Frames = std::vector<int>;

// For example, held_for(3, 1) is "XXX.".
std::string held_for(int frames, int released_after = 0) { return std::string(frames, 'X') + std::string(released_after, '.'); }

TEST_F(InputHub, PadScriptsToActionStates)
{
    using Test = bool (*)(const InputState*, int32_t);
    struct Case {
        const char* what;
        std::string script;
        Test test;
        // Frames count from 1. In the double-tap case the release falls in frame 2, and the second
        // press in frame 17 is 15 frames later, the last one accepted; one more dot makes it 16. A
        // long press starts in the 12th held frame and still answers true in the release frame, so
        // 13 held frames give 12, 13 and 14.
        Frames frames;
    } cases[] = {
        {"pressed", "XX.X.", input_pressed, {1, 4}},
        {"released", "XX.X.", input_released, {3, 5}},
        {"held", "XX.X.", input_held, {1, 2, 4}},
        {"previous held", "XX.X.", input_was_held, {2, 3, 5}},
        {"double tap 15 frames after the release", "X" + std::string(15, '.') + "X", input_double_tap, {17}},
        {"no double tap 16 frames after", "X" + std::string(16, '.') + "X", input_double_tap, {}},
        {"double tap on the next frame", "X.X.X", input_double_tap, {3, 5}},
        {"no long press for 11 frames", held_for(11, 2), input_long_press, {}},
        {"long press from the 12th frame and on the release", held_for(13, 2), input_long_press, {12, 13, 14}},
        {"auto-repeat", held_for(50), input_repeat, {1, 42, 46, 50}},
        {"auto-repeat restarts", held_for(3, 1) + held_for(2), input_repeat, {1, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frames_where(c.script, c.test), c.frames) << c.what;
        // Twenty idle frames outlast the 15-frame double-tap window, so one script's last tap
        // cannot pair with the next script's first.
        for (int i = 0; i < 20; ++i) step(0);  // let every counter run out
    }
}

TEST_F(InputHub, FrameRecordPadsReachBothPlayers)
{
    step(kHostStart, kHostFace0);
    const InputState* p1 = get_input(0);
    const InputState* p2 = get_input(1);
    EXPECT_TRUE(input_pressed(p1, ACTION_START));
    EXPECT_FALSE(input_held(p1, ACTION_BUTTON_1));
    EXPECT_TRUE(input_pressed(p2, ACTION_BUTTON_1));
    EXPECT_TRUE(input_held(p2, ACTION_PAD_BIT0));
    EXPECT_FALSE(input_held(p2, ACTION_START));

    // Swapped input rows: player 1 reads slot 1.
    set_player_pad_row(0, 1);
    set_player_pad_row(1, 0);
    // The host input is the same as before; only the rows changed, so the two actions change
    // players.
    step(kHostStart, kHostFace0);
    EXPECT_TRUE(input_held(p1, ACTION_BUTTON_1));
    EXPECT_TRUE(input_held(p2, ACTION_START));
    // The row mapping outlives the test unless it is reset.
    reset_player_pad_rows();

    // The record of another number is player 1's.
    EXPECT_EQ(get_input(7), get_input(0));
    EXPECT_EQ(get_input(-1), get_input(0));
    EXPECT_NE(get_input(1), get_input(0));
}

TEST_F(InputHub, ReleasedOnlyWhenNoSourceHoldsTheAction)
{
    // The keyboard releases X (action 7) in the frame in which the pad presses it.
    ASSERT_NE(get_keyboard_func(), nullptr);
    key_event('x', true);
    step(0);
    EXPECT_TRUE(input_held(get_input(0), ACTION_BUTTON_1));
    key_event('x', false);
    // One source lets go in the same update in which the other takes hold, so the action stays
    // held without a gap and no release is reported.
    step(kHostFace0);
    EXPECT_TRUE(input_held(get_input(0), ACTION_BUTTON_1));
    EXPECT_FALSE(input_released(get_input(0), ACTION_BUTTON_1));
    step(0);
    EXPECT_TRUE(input_released(get_input(0), ACTION_BUTTON_1));
}

TEST_F(InputHub, RefreshRebuildsTheRecordOfTheSlotsRow)
{
    step(0, 0);
    frame_.pad[1].buttons = kHostStart;
    // Updating the pad layer alone does not touch the player's record; START appears only after
    // the refresh.
    pad_layer_update();
    EXPECT_FALSE(input_held(get_input(1), ACTION_START));
    refresh_player_input(1);
    EXPECT_TRUE(input_pressed(get_input(1), ACTION_START));
    // The refresh takes a pad slot, not a player. With player 2's row moved to 5 nothing reads
    // slot 1, so START stays held although the button is up.
    set_player_pad_row(1, 5);
    frame_.pad[1].buttons = 0;
    pad_layer_update();
    refresh_player_input(1);  // no row uses slot 1: nothing is rebuilt
    EXPECT_TRUE(input_held(get_input(1), ACTION_START));
    reset_player_pad_rows();
}

TEST_F(InputHub, ActionNumbersOutsideTheSetsAreIgnored)
{
    step(kHostStart);
    InputState* p1 = get_input(0);
    // 99 and 100 fall in the unused upper bits of word[1], 128 and 1000 lie past that word, and
    // the negative numbers lie before the first.
    for (int32_t action : {99, 100, 128, 1000, -1, -64}) {
        EXPECT_FALSE(input_pressed(p1, action)) << action;
        EXPECT_FALSE(input_released(p1, action)) << action;
        EXPECT_FALSE(input_held(p1, action)) << action;
        EXPECT_FALSE(input_was_held(p1, action)) << action;
        EXPECT_FALSE(input_double_tap(p1, action)) << action;
        EXPECT_FALSE(input_long_press(p1, action)) << action;
        EXPECT_FALSE(input_repeat(p1, action)) << action;
        EXPECT_FALSE(input_test_bit(&p1->held, action)) << action;
        const InputState before = *p1;
        EXPECT_NO_THROW(input_consume(p1, action));
        EXPECT_EQ(p1->held, before.held);
    }
    // Bits above 98 stay clear.
    EXPECT_EQ(p1->held.word[1] >> (kActionCount - 64), 0u);
    // Word 1 holds actions 64 to 98, which is 99 - 64 = 35 bits.
    EXPECT_EQ(action_set_all().word[1], (uint64_t{1} << 35) - 1);
    // Consuming an action clears its held and its pressed state together.
    input_consume(p1, ACTION_START);
    EXPECT_FALSE(input_held(p1, ACTION_START));
    EXPECT_FALSE(input_pressed(p1, ACTION_START));
}

TEST_F(InputHub, OptionBitsAndAnalogValues)
{
    InputState* p1 = get_input(0);
    input_set_option_bit(p1, 2, true);
    input_set_option_bit(p1, 4, true);
    input_set_option_bit(p1, 5, true);  // not an option bit: ignored
    input_set_option_bit(p1, -1, true);
    // Bits 2 and 4 give 0x04 + 0x10 = 0x14, and the ignored calls add nothing.
    EXPECT_EQ(p1->option, 0x14u);
    input_set_option_bit(p1, 2, false);
    EXPECT_EQ(p1->option, 0x10u);
    EXPECT_FALSE(input_extra_test(p1, 0));

    for (int32_t n : {-1, 14, 100}) EXPECT_EQ(input_analog(p1, n), 0) << n;
    // Two wheel-up events reach analog value 12 through the keyboard source.
    get_mouse_func()(3, 0, 0, 0);
    // Events between two updates add up, giving 2; a frame without events gives 0 again.
    get_mouse_func()(3, 1, 0, 0);
    step(0);
    EXPECT_EQ(input_analog(p1, 12), 2);
    EXPECT_TRUE(input_pressed(p1, ACTION_WHEEL_UP));
    step(0);
    EXPECT_EQ(input_analog(p1, 12), 0);
}

TEST_F(InputHub, SettingsAndTheLastKeyCharacter)
{
    const InputHubSettings* settings = get_input_settings();
    // Together with the interval this explains the auto-repeat case above: after the press in
    // frame 1 the next repeat comes 40 + 1 frames later, in 42, and the following ones every 3 + 1
    // frames, in 46 and 50.
    EXPECT_EQ(settings->repeat_delay, 40);
    EXPECT_EQ(settings->repeat_interval, 3);
    EXPECT_EQ(settings->double_tap_window, 15);
    EXPECT_EQ(settings->long_press_time, 12);
    EXPECT_EQ(settings->repeat_mask, action_set_all());
    EXPECT_EQ(input_is_ready(), 1);

    // Press and release both arrive before the update, yet the character and the release still
    // show in that frame.
    key_event('q', true);
    key_event('q', false);
    step(0);
    EXPECT_EQ(input_get_key_char(), 'q');
    // 'q' is 16 letters after 'a'.
    EXPECT_TRUE(input_released(get_input(0), ACTION_KEY_A + 16));
    step(0);
    // The character lasts for one update only.
    EXPECT_EQ(input_get_key_char(), 0);
}

}  // namespace
