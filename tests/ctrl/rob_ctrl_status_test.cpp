// The controller's status snapshot: the packing tables, the script view's offsets, and the
// descriptor reads and writes of "load", "store" and "wait_frame" inside the record.
#include <gtest/gtest.h>

#include <cstring>

#include "arcade/src/ctrl/rob_ctrl_status.h"
#include "arcade/src/rob/rob_impl.h"

namespace {

TEST(RobCtrlStatus, PackingTables)
{
    struct Case {
        int word;  // source word index
        int bit;
        int byte;
        int out;
    };
    const Case motion[] = {{0, 0, 0, 0},  {0, 14, 0, 7}, {0, 22, 1, 0}, {2, 2, 1, 1},  {2, 3, 1, 3},
                           {0, 2, 2, 0},  {0, 25, 2, 7}, {0, 28, 3, 0}, {1, 11, 3, 3}, {2, 12, 3, 3},
                           {2, 4, 3, 4},  {0, 10, 0, 5}, {2, 5, 1, 2}};
    for (const Case& c : motion) {
        uint32_t words[3] = {};
        words[c.word] = 1u << c.bit;
        uint8_t out[4] = {};
        pack_motion_bits(out, words);
        uint8_t want[4] = {};
        want[c.byte] = uint8_t(1u << c.out);
        EXPECT_EQ(std::memcmp(out, want, 4), 0) << c.word << ":" << c.bit;
    }
    uint8_t kept[4] = {0, 0xF0, 0, 0xE0};
    const uint32_t none[3] = {};
    pack_motion_bits(kept, none);
    EXPECT_EQ(kept[1], 0xF0);  // bits marked kept stay
    EXPECT_EQ(kept[3], 0xE0);

    uint8_t hits[3] = {};
    pack_hit_flag_bits(hits, 0x1 | 0x10 | 0x40 | 0x100 | 0x2000 | 0x40000 | 0x800000);
    EXPECT_EQ(hits[0], 0x1 | 0x20 | 0x40);
    EXPECT_EQ(hits[1], 0x4 | 0x40);
    EXPECT_EQ(hits[2], 0x8);

    uint8_t info[44] = {};
    info[8] = 0x4;
    info[0] = 0x1;
    info[1] = 0x20;
    const uint32_t v = 0x100, u = 0x18;
    std::memcpy(info + 12, &v, 4);
    std::memcpy(info + 16, &u, 4);
    uint8_t out[5] = {};
    pack_hit_info_bits(out, info);
    EXPECT_EQ(out[0], 0x3);
    EXPECT_EQ(out[1], 0x20 | 0x40);
    EXPECT_EQ(out[2], 0x2);
    EXPECT_EQ(out[3], 0x8);
    EXPECT_EQ(out[4], 0x3);
}

TEST(RobCtrlStatus, ScriptViewOfAFighter)
{
    RobImpl rob;
    rob.player_index = 1;
    RobState& s = rob.state;
    s.flags0 = 0x04 | 0x20;
    s.action.slots[0].kind = 9;
    s.action.slots[0].request.flags = 0x1A;
    s.action.kamae = 2;
    s.action.stun_frames = 12.0f;
    s.mot.motion_id = 0x10;
    s.mot.motion_frame = 7.5f;
    s.mot.motion_state_bits = 0x04;
    s.mhd.attack_start = 3.0f;
    s.mhd.attack_end = 9.0f;
    s.mhd.recover_frame = 14.0f;
    s.mhd.frame_count = 30.0f;
    s.mhd.flags[0] = 0x4001;
    s.results.opponent_distance = 1.25f;
    s.action.angle_offset = -3;
    s.shape.wall_range[2] = 4.0f;
    RobCtrlStatus st{};
    std::memset(st.view, 0xAB, sizeof(st.view));
    st.refresh(&rob);
    EXPECT_EQ(st.player, 1);
    EXPECT_EQ(st.state_bits, 0x3);
    EXPECT_EQ(st.wall_distance[2], 4.0f);  // direction 2 (behind) at index 2
    const uint8_t* v = st.view;
    EXPECT_EQ(read_view_value(v, ctrl_descriptor(0, 32)), 0);  // cleared by the refresh
    EXPECT_EQ(read_view_value(v, ctrl_descriptor(16, 8)), 0xAB);  // never touched
    EXPECT_EQ(read_view_value(v, ctrl_descriptor(86, 8)), 0xAB);
    EXPECT_EQ(read_view_value(v, ctrl_descriptor(24, 1, 0)), 1);
    EXPECT_EQ(read_view_value(v, ctrl_descriptor(24, 1, 5)), 0);
    EXPECT_EQ(read_view_value(v, ctrl_descriptor(28, 32)), 9);
    EXPECT_EQ(read_view_value(v, ctrl_descriptor(32, 32)), 0x1A);
    EXPECT_EQ(read_view_value(v, ctrl_descriptor(53, 8)), 2);
    EXPECT_EQ(read_view_value(v, ctrl_descriptor(54, 16)), 0);
    EXPECT_EQ(read_view_value(v, ctrl_descriptor(72, 32)), 0x10);
    EXPECT_EQ(read_view_value(v, ctrl_descriptor(80, 8)), 1);  // the side bit of the flag byte
    EXPECT_EQ(read_view_value(v, ctrl_descriptor(84, 8)), 0x81);
    float f;
    std::memcpy(&f, v + 92, 4);
    EXPECT_EQ(f, 9.0f);
    std::memcpy(&f, v + 100, 4);
    EXPECT_EQ(f, -3.0f);
    std::memcpy(&f, v + 116, 4);
    EXPECT_EQ(f, 1.25f);
    EXPECT_EQ(v[109] & 0x40, 0x40);  // the constant bits of the hit information
    EXPECT_EQ(v[110], 0x2);

    // "wait_frame": offsets from attack_start; a frame value of attack_end is 9.
    EXPECT_EQ(st.read_frame_value(ctrl_descriptor(4, 32)), 9.0f);
    EXPECT_EQ(st.read_frame_value(ctrl_descriptor(12, 32)), 30.0f);
    EXPECT_EQ(st.read_frame_value(ctrl_descriptor(8000, 32)), 0.0f);  // outside the record

    // "store" lasts until the next refresh clears the bytes it wrote.
    st.write_view_value(ctrl_descriptor(0, 8), 0x1234);
    EXPECT_EQ(read_view_value(v, ctrl_descriptor(0, 8)), 0x34);
    st.write_view_value(ctrl_descriptor(16, 16), -1);
    EXPECT_EQ(read_view_value(v, ctrl_descriptor(16, 16)), 0xFFFF);
    st.write_view_value(ctrl_descriptor(118, 32), 5);  // would reach past the view: nothing
    EXPECT_EQ(read_view_value(v, ctrl_descriptor(118, 32)), 0);
    st.write_view_value(ctrl_descriptor(40, 24), 5);  // width 24: nothing
    EXPECT_EQ(read_view_value(v, ctrl_descriptor(40, 8)), 0);
    st.refresh(&rob);
    EXPECT_EQ(read_view_value(v, ctrl_descriptor(0, 8)), 0);
    EXPECT_EQ(read_view_value(v, ctrl_descriptor(16, 16)), 0xFFFF);
    st.refresh(nullptr);  // a null fighter changes nothing
    EXPECT_EQ(st.motion_id, 0x10);
}

// View byte 68 makes the action step run the scripts with reason 5 and then clear the parry
// result: it is set by a parry result, not by the situation bits that hold for as long as the
// fighters stand face to face in throw range (they still reach the view at offset 60).
TEST(RobCtrlStatus, ParryResultNotSituationSetsTheReasonFiveByte)
{
    RobImpl rob;
    rob.state.results.situation_bits = rob.state.results.situation_bits_work = 0x11;
    RobCtrlStatus st{};
    st.refresh(&rob);
    EXPECT_EQ(read_view_value(st.view, ctrl_descriptor(60, 32)), 0x11);
    EXPECT_EQ(read_view_value(st.view, ctrl_descriptor(68, 8)), 0);
    rob.state.action.parry_result = uint64_t(1) << 40;
    st.refresh(&rob);
    EXPECT_EQ(read_view_value(st.view, ctrl_descriptor(68, 8)), 1);
    rob.clear_script_words();
    st.refresh(&rob);
    EXPECT_EQ(read_view_value(st.view, ctrl_descriptor(68, 8)), 0);
}

}  // namespace
