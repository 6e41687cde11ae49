// The fighter input ring: relative bits, press tracking, buffered presses, the G tap, window
// starts and marks, freezing, and the builder's pad word.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "arcade/src/ctrl/rob_controller.h"
#include "arcade/src/ctrl/rob_input.h"
#include "arcade/src/rob/rob_impl.h"
#include "port/input.h"

namespace {

class RobInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(ring_, 0, sizeof(ring_));
        map_.init(ring_);
        map_.set_side_masks(false, false, false);
    }
    const RobInputRecord& push(int32_t word, bool side = false)
    {
        map_.set_side_masks(side, false, false);
        map_.push(word, side, false);
        return *map_.newest;
    }
    RobInputRecord ring_[kInputRingSize];
    RobInputMap map_;
};

TEST_F(RobInputTest, RelativeBitsFollowTheSideAndTheSwapFlags)
{
    EXPECT_EQ(map_.add_relative_bits(0x80) & 0x300, 0x100);  // side 0: bit 7 is forward
    map_.set_side_masks(true, false, false);
    EXPECT_EQ(map_.add_relative_bits(0x80) & 0x300, 0x200);  // side 1: back
    EXPECT_EQ(map_.add_relative_bits(0x10) & 0xC00, 0x800);  // U reads as bit 11 on side 1
    map_.set_side_masks(true, true, false);
    EXPECT_EQ(map_.add_relative_bits(0x10) & 0xF000, 0x1000 | 0x4000);
    EXPECT_EQ(map_.relative_to_lever(0x100 | 0x3), 0x40);  // buttons dropped, F is bit 6 on side 1
    EXPECT_EQ(map_.relative_to_lever_fb(0x203), 0x83);
    EXPECT_EQ(map_.relative_to_lever_fbud(0x2000), 0x20);
}

TEST_F(RobInputTest, PressesHoldsAndReleases)
{
    const RobInputRecord& pk = push(0x6);
    EXPECT_EQ(pk.word, 0x6);
    EXPECT_EQ(pk.pressed, 0x6);
    EXPECT_EQ(pk.press_state, (1 << 2) | (1 << 4) | (1 << 12));
    EXPECT_EQ(pk.hold_frames[0], 1);
    EXPECT_EQ(pk.hold_frames[3], 1);
    EXPECT_EQ(pk.hold_frames[2], 0);
    const RobInputRecord& k = push(0x4);
    EXPECT_EQ(k.released, 0x2);
    EXPECT_EQ(k.press_state, (1 << 3) | (1 << 4) | (1 << 13));
    EXPECT_EQ(k.hold_frames[1], 2);
    EXPECT_EQ(k.hold_frames[0], 1);  // a released combination keeps its count
    EXPECT_EQ(k.extra & 1, 1);      // a release flag other than G+K's

    // Lever bit 7 held for three frames, then released.
    std::vector<int32_t> frames, flags;
    for (int32_t w : {0x80, 0x80, 0x80, 0, 0}) {
        const RobInputRecord& r = push(w);
        frames.push_back(r.lever_frames);
        flags.push_back(r.press_state & 3);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 3, 3, 0}));
    EXPECT_EQ(flags, (std::vector<int32_t>{1, 1, 1, 2, 0}));
    // Latch keeps the last lever of an axis while nothing is held on it.
    push(0x20);
    EXPECT_EQ(push(0x80).latch, 0xA0);
}

TEST_F(RobInputTest, GTapAndBufferedPresses)
{
    push(0x1);
    EXPECT_EQ(push(0x0).extra & 2, 2);  // G pressed and released in the next frame
    push(0x5);                          // G+K pressed together
    EXPECT_EQ(push(0x4).extra & 2, 2);  // then G let go
    push(0);
    // A press the previous record did not buffer is carried into the next press.
    ring_[map_.head].buffered = 0;
    ring_[map_.head].pressed = 0x2;
    EXPECT_EQ(push(0x4).buffered, 0x6);
    ring_[map_.head].pressed = 0x2;
    ring_[map_.head].buffered = 0x0;
    EXPECT_EQ(push(0x4 | 0x10).buffered, 0x10 | 0x2);  // K is still held: only the lever is new
    push(0);
    ring_[map_.head].pressed = 0x2;
    EXPECT_EQ(push(0x7).buffered, 0x7);  // a press of all three buttons stands alone
    push(0);
    EXPECT_EQ(push(0x10).buffered, 0x10);
}

TEST_F(RobInputTest, WindowsMarksAndWrapping)
{
    // The head catching start-1 moves it one ahead: a window never covers the whole ring.
    push(0);
    EXPECT_EQ(map_.head, 1);
    EXPECT_EQ(map_.start1, 2);
    EXPECT_EQ(map_.cursor, 1);
    EXPECT_EQ(map_.selected, 2);
    for (int i = 0; i < 70; ++i) push(0);
    EXPECT_EQ(map_.head, (1 + 70) & 63);
    EXPECT_EQ(map_.start1, (map_.head + 1) & 63);
    map_.cursor_to_mark();  // no mark 2: at most 11 back
    EXPECT_EQ((map_.head - map_.cursor) & 63, 11);
    map_.head = 0;
    map_.cursor_to_previous();
    EXPECT_EQ(map_.cursor, 63);  // indices wrap below 0
    map_.cursor = 5;
    map_.mark(3);
    EXPECT_EQ(map_.mark2, 4);
    EXPECT_EQ(map_.start1, 5);
    map_.cursor_to_mark();
    EXPECT_EQ(map_.cursor, 5);
    map_.cursor = 9;
    map_.mark(2);
    map_.select_window(0);
    EXPECT_EQ(map_.selected, 9);  // mark 1 when set
    map_.cursor = 12;
    map_.mark(1);
    map_.select_window(0);
    EXPECT_EQ(map_.selected, 9);
    map_.select_window(1);
    EXPECT_EQ(map_.selected, 12);
    map_.cursor = 0;
    map_.mark(4);
    EXPECT_EQ(map_.start1, 63);
    map_.head = 3;
    map_.consumed = 1;
    EXPECT_EQ(map_.cursor_back(true, 10), 2);
    EXPECT_EQ(map_.cursor, 1);
    EXPECT_FALSE((map_.cursor = 3, map_.step_cursor()));
}

TEST_F(RobInputTest, FreezingAndTheMark2Countdown)
{
    push(0x6);
    map_.freeze();
    EXPECT_EQ(map_.cursor_record()->word, 0);
    map_.unfreeze();
    EXPECT_EQ(map_.cursor_record()->word, 0x6);
    EXPECT_EQ(map_.ring_record(map_.head + 64)->word, 0x6);

    RobCtrlStatus status{};
    status.motion_frame = 10.0f;
    status.attack_end = 8.0f;
    map_.mark2 = 3;
    map_.set_mark2_window(5, 2);
    map_.mark2 = 3;
    map_.tick_mark2(&status);
    EXPECT_EQ(map_.mark2_countdown, 1);
    EXPECT_EQ(map_.mark2, 3);
    map_.tick_mark2(&status);
    EXPECT_EQ(map_.mark2_countdown, -1);
    EXPECT_EQ(map_.mark2, -1);
    map_.set_mark2_window(1, 9);
    map_.mark2 = 3;
    map_.tick_mark2(&status);  // 10 - 8 is above the limit 1
    EXPECT_EQ(map_.mark2, -1);
    EXPECT_EQ(map_.mark2_limit, 0);
}

TEST(RobInputBuilder, PadWordOfAFighterItsPlayerDrives)
{
    RobInputRecord ring[kInputRingSize] = {};
    RobInputMap map;
    map.init(ring);
    RobImpl rob;
    RobController controller;
    controller.player = 1;
    controller.rob = &rob;
    controller.input_map = &map;
    InputState* in = get_input(1);
    const InputState saved = *in;
    in->held = ActionSet{};
    for (int32_t action : {7, 8, 6}) in->held.set(action);
    rob.control_kind = 0;
    controller.build_input();
    EXPECT_EQ(map.newest->word, 0x2 | 0x4 | 0x80);
    EXPECT_EQ(map.newest->press_state & ((1 << 2) | (1 << 4) | (1 << 12)), (1 << 2) | (1 << 4) | (1 << 12));
    rob.control_kind = 1;  // not driven by its player: no pad word
    controller.build_input();
    EXPECT_EQ(map.newest->word, 0);
    *in = saved;
    EXPECT_STREQ(input_button_name(15), "PKGE");
    EXPECT_STREQ(input_button_name(5), "KG");
}

}  // namespace
