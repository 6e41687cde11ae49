// The pad adapter: host pad records to pad bits, sticks, triggers, edges, key repeat, rumble.
#include <gtest/gtest.h>

#include <vector>

#include "port/host_record.h"
#include "port/module_entry.h"
#include "port/pad.h"

namespace {

class PadAdapterTest : public ::testing::Test {
protected:
    void SetUp() override { current_frame_record = &frame_; }
    void TearDown() override { current_frame_record = nullptr; }
    // Reads one frame with player 1's pad holding the host buttons.
    const PadRecord& read(uint32_t buttons)
    {
        frame_.pad[0].buttons = buttons;
        pad_read_frame_record(&adapter_);
        return adapter_.pad[0];
    }
    // The frames (counted from 1) whose repeat output holds any of the bits.
    std::vector<int> repeat_frames(const std::vector<uint32_t>& script, uint32_t bits)
    {
        std::vector<int> out;
        for (size_t i = 0; i < script.size(); ++i) {
            if (read(script[i]).repeat & bits) out.push_back(static_cast<int>(i) + 1);
        }
        return out;
    }
    FrameRecord frame_{};
    PadAdapter adapter_;
};

TEST_F(PadAdapterTest, HostButtonsMapToPadBits)
{
    const uint32_t pad_bit_of_host_bit[16] = {2, 1, 3, 0, 4, 5, 6, 7, 9, 8, 11, 10, 12, 14, 15, 13};
    for (uint32_t host_bit = 0; host_bit < 32; ++host_bit) {
        read(0);
        const PadRecord& pad = read(1u << host_bit);
        const uint32_t expected = host_bit < 16 ? 1u << pad_bit_of_host_bit[host_bit] : 0;
        EXPECT_EQ(pad.current, expected) << "host bit " << host_bit;
        EXPECT_EQ(pad.connected, 1);
    }
}

TEST_F(PadAdapterTest, SticksGiveValuesAndDirectionBits)
{
    struct Case {
        float x1, y1, x2, y2;
        int32_t sx1, sy1;
        uint32_t bits;
    } cases[] = {
        {0.549316f, 0.0f, 0, 0, 18000, 0, 0},  // exactly the threshold: no direction
        {0.5494f, 0.0f, 0, 0, 18003, 0, PAD_STICK1_RIGHT},
        {-0.5494f, 0.0f, 0, 0, -18003, 0, PAD_STICK1_LEFT},
        {0.0f, 1.0f, 0, 0, 0, -32768, PAD_STICK1_UP},  // host y up is negative in the game
        {0.0f, -1.0f, 0, 0, 0, 32768, PAD_STICK1_DOWN},
        {0.0f, 0.0f, 1.0f, 1.0f, 0, 0, PAD_STICK2_RIGHT | PAD_STICK2_UP},
        {0.0f, 0.0f, -1.0f, -1.0f, 0, 0, PAD_STICK2_LEFT | PAD_STICK2_DOWN},
        {1.0f / 65536.0f, 3.0f / 65536.0f, 0, 0, 0, -2, 0},  // halves round to even
    };
    for (const Case& c : cases) {
        frame_.pad[0].stick1_x = c.x1;
        frame_.pad[0].stick1_y = c.y1;
        frame_.pad[0].stick2_x = c.x2;
        frame_.pad[0].stick2_y = c.y2;
        const PadRecord& pad = read(0);
        EXPECT_EQ(pad.stick1_x, c.sx1) << c.x1;
        EXPECT_EQ(pad.stick1_y, c.sy1) << c.y1;
        EXPECT_EQ(pad.current, c.bits) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
    }
}

TEST_F(PadAdapterTest, TriggersAndTheSecondPad)
{
    frame_.pad[0].trigger1 = 255;
    frame_.pad[0].trigger2 = 1;
    frame_.pad[1].buttons = 1u << 8;
    read(0);
    EXPECT_EQ(adapter_.pad[0].trigger1, 32640);
    EXPECT_EQ(adapter_.pad[0].trigger2, 128);
    EXPECT_EQ(adapter_.pad[1].current, PAD_START);
    EXPECT_EQ(adapter_.pad[1].connected, 1);
}

TEST_F(PadAdapterTest, EdgesOfEachRead)
{
    read(0);
    const PadRecord& pad = read(1u << 3 | 1u << 1);  // pad bits 0 and 1
    EXPECT_EQ(pad.pressed, 0x3u);
    EXPECT_EQ(pad.released, 0u);
    read(1u << 3);
    EXPECT_EQ(pad.pressed, 0u);
    EXPECT_EQ(pad.released, 0x2u);
    EXPECT_EQ(pad.previous, 0x1u);
    read(0);
    EXPECT_EQ(pad.released, 0x1u);
    EXPECT_EQ(pad.current, 0u);
}

TEST_F(PadAdapterTest, KeyRepeatTiming)
{
    const uint32_t bit0 = 1u << 3;  // pad bit 0, in the repeat mask
    const uint32_t bit3 = 1u << 2;  // pad bit 3, in the repeat mask
    const uint32_t bit1 = 1u << 1;  // pad bit 1, not in the mask
    read(0);
    // Press frame, 27 frames later, then every 3 frames.
    EXPECT_EQ(repeat_frames(std::vector<uint32_t>(40, bit0), 0x1), (std::vector<int>{1, 28, 31, 34, 37, 40}));
    read(0);
    EXPECT_TRUE(repeat_frames(std::vector<uint32_t>(40, bit1), ~0u).empty());
    read(0);
    // A second masked press restarts the count; the repeat then carries both bits.
    std::vector<uint32_t> script(10, bit0);
    script.resize(38, bit0 | bit3);
    EXPECT_EQ(repeat_frames(script, 0x8), (std::vector<int>{11, 38}));
    EXPECT_EQ(adapter_.pad[0].repeat, 0x9u);
}

TEST_F(PadAdapterTest, KeyRepeatGoesOnPastTheTopOfTheCounter)
{
    const uint32_t bit0 = 1u << 3;
    read(0);
    std::vector<int> gaps;
    int last = 0;
    for (int frame = 1; frame <= 65600; ++frame) {
        if (read(bit0).repeat) {
            if (last > 0) gaps.push_back(frame - last);
            last = frame;
        }
    }
    ASSERT_FALSE(gaps.empty());
    EXPECT_EQ(gaps.front(), 27);
    for (size_t i = 1; i < gaps.size(); ++i) ASSERT_EQ(gaps[i], 3) << "repeat " << i;
    EXPECT_GE(adapter_.pad[0].repeat_counter, 65530);
}

TEST_F(PadAdapterTest, RumbleRequestsByPriorityUntilTheNextRead)
{
    pad_set_rumble(&adapter_, 0, 1.5f, 30, 2, 0);
    EXPECT_FLOAT_EQ(adapter_.pad[0].rumble[0].strength, 1.0f);
    EXPECT_EQ(adapter_.pad[0].rumble[0].duration, 30);
    pad_set_rumble(&adapter_, 0, 0.5f, 10, 1, 0);  // lower priority: refused
    EXPECT_EQ(adapter_.pad[0].rumble[0].duration, 30);
    pad_set_rumble(&adapter_, 0, -0.5f, 10, 2, 0);  // same priority: taken
    EXPECT_FLOAT_EQ(adapter_.pad[0].rumble[0].strength, 0.0f);
    pad_set_rumble(&adapter_, 1, 0.25f, 5, 0, 1);
    EXPECT_FLOAT_EQ(adapter_.pad[1].rumble[1].strength, 0.25f);
    pad_set_rumble(&adapter_, 2, 1.0f, 5, 9, 0);  // no such pad or motor: ignored
    pad_set_rumble(&adapter_, 0, 1.0f, 5, 9, 2);
    pad_clear_rumble(&adapter_, 1);
    EXPECT_EQ(adapter_.pad[1].rumble[1].duration, 0);
    EXPECT_EQ(adapter_.pad[0].rumble[0].duration, 10);
    read(0);
    EXPECT_EQ(adapter_.pad[0].rumble[0].duration, 0);
    EXPECT_EQ(adapter_.pad[0].rumble[0].priority, 0);
}

TEST_F(PadAdapterTest, OutsideAFrameThePadsReadAsReleased)
{
    read(1u << 3);
    current_frame_record = nullptr;
    pad_read_frame_record(&adapter_);
    EXPECT_EQ(adapter_.pad[0].current, 0u);
    EXPECT_EQ(adapter_.pad[0].released, 0x1u);
}

TEST(PadAdapterInit, DefaultsOfTheRecords)
{
    PadAdapter adapter;
    EXPECT_EQ(adapter.repeat.mask, 0x000FF0C9u);
    EXPECT_EQ(adapter.repeat.first_delay, 24);
    EXPECT_EQ(adapter.repeat.interval, 3);
    EXPECT_EQ(adapter.pad[0].connected, 0);
    EXPECT_EQ(adapter.pad[1].current, 0u);
}

}  // namespace
