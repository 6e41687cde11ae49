// Motion headers in play: two fighters start a motion of the common header file on a root,
// the start fills each work from the header, and stepping the motion fires the frame commands.
#include <gtest/gtest.h>

#include "arcade/src/motion/mhd_block.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_impl.h"
#include "tests/motion/motion_root.h"

namespace {

using datagen::MhdHeaderIn;
using datagen::payload_s16;
constexpr int32_t kCmn = 24;
constexpr int32_t kStand = 0x10;

// Builds a 24-byte payload for a type 0 block: two 16-bit values, four 32-bit words with the
// motion first, then two more 16-bit values. Widths and order matter, because the started work
// must read next_kind 0, next_motion 0x11 and loop_count 2 back out of it.
datagen::Bytes next_payload(int32_t motion)
{
    datagen::Bytes b = payload_s16({0, 0});
    const int32_t words[4] = {motion, 1, -1, 0};
    const auto* p = reinterpret_cast<const uint8_t*>(words);
    b.insert(b.end(), p, p + sizeof(words));
    const datagen::Bytes tail = payload_s16({2, 1});  // loop count 2, weight 1
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

TEST(MhdPlay, StartFillsTheWorkAndTwoFightersFireTheirCommands)
{
    MotionRoot root;
    root.put_sample_files();
    MhdHeaderIn stand;
    stand.flags[0] = 0x100 | 0x200000;
    stand.flags[3] = 0x20000;
    stand.word_b = 0x43;
    // The three numbers of the type 1 block come back below as attack_start 2, attack_end 10 and
    // recover_frame 20.
    stand.blocks = {{0, 0, next_payload(0x11)}, {1, 0, payload_s16({2, 10, 20})}};
    stand.commands = {{0, 9, 0}};
    // The two type 11 items carry 5 and 7; damage_total is already their sum, 12, before either
    // item has fired.
    stand.frames = {{11, 3, payload_s16({5})}, {3, 5, payload_s16({40, 0})}, {11, 8, payload_s16({7})}};
    // Written after the sample files so that it replaces their header file of the same name; in
    // the other order the samples would win.
    root.put("rom/rob/mothead_cmn.bin", datagen::mhd_file_image(0x10, 0x11, {{kStand, stand}}));
    ASSERT_TRUE(root.start());
    request_load_mot_file(kCmn);
    request_load_mhd_file(kCmn);
    // Keeps waiting while either file is loading: the checks below need the header's values and
    // the motion's frame count together.
    MotionRoot::settle([] { return is_mhd_file_busy(kCmn) || is_mot_file_busy(kCmn); });
    const float count = get_mot_frame_count(kStand);
    ASSERT_GT(count, 10.0f);

    RobImpl fighters[2];
    for (int32_t i = 0; i < 2; ++i) {
        fighters[i].set_chara(i, 0);
        fighters[i].set_player(i);
    }
    link_opponents(&fighters[0], &fighters[1]);
    for (RobImpl& rob : fighters) {
        rob.set_motion(kStand, 0, 0.0f, 0);
        const MhdWork& w = rob.state.mhd;
        EXPECT_EQ(w.motion_id, kStand);
        EXPECT_EQ(w.file_id, kCmn);
        EXPECT_EQ(w.frame_count, count);
        EXPECT_EQ(w.attack_start, 2.0f);
        EXPECT_EQ(w.attack_end, 10.0f);
        EXPECT_EQ(w.recover_frame, 20.0f);
        // The index of the last frame, one less than the count: 30 frames give 29.
        EXPECT_EQ(w.move_frames[1], count - 1.0f);
        EXPECT_EQ(w.head_flags[0], 0x200100u);
        EXPECT_EQ(w.flags[0] & 0x102u, 0x102u);
        EXPECT_EQ(w.flags[3], 0x20400u);  // bit 17 without the hit bit adds bit 10
        EXPECT_EQ(w.turn_angle2, 0x8000);
        EXPECT_EQ(w.turn_angle, 0);  // its own half turn plus the second one
        // word_b 0x43 is split in two, 0x03 here and 0x40 in head_word_b_flags.
        EXPECT_EQ(w.head_word_b, 0x03);
        EXPECT_EQ(w.head_word_b_flags, 0x40);
        EXPECT_EQ(w.next_kind, 0);
        EXPECT_EQ(w.next_motion, 0x11);
        EXPECT_EQ(w.loop_count, 2);
        EXPECT_EQ(w.damage_total, 12);
        EXPECT_EQ(w.cmd_cursor, w.cmd_first);
        ASSERT_NE(w.commands, nullptr);
    }
    // Frame 12 lies past the last frame item (8) and the command (9), so everything has come due
    // by the end.
    for (int32_t frame = 0; frame <= 12; ++frame) {
        for (RobImpl& rob : fighters) {
            rob.state.mot.motion_frame = float(frame);
            run_mhd_frame_cmds(&rob.state.mhd, &rob, float(frame));
        }
    }
    for (RobImpl& rob : fighters) {
        EXPECT_EQ(rob.state.action.hit_count, 2);
        EXPECT_LT(rob.vitality, 221);
        EXPECT_TRUE(rob.state.mhd.flags[1] & (1u << 8));
        // The cursor stops on the terminator, type -1, rather than stepping beyond the list.
        EXPECT_EQ(rob.state.mhd.cmd_cursor->type, -1);
    }
    // A looping motion rewinds its commands.
    fighters[0].state.mhd.rewind_frame_cmds();
    EXPECT_EQ(fighters[0].state.mhd.cmd_cursor, fighters[0].state.mhd.cmd_first);
    release_mhd_file(kCmn);
    release_mot_file(kCmn);
}

}  // namespace
