// Motion files written packed, as the format allows (tables, lists, records and payloads at any
// byte; only key data aligned), load and play as their padded twins do; a payload that runs past
// the end of its file disables only its own entry.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "arcade/src/ctrl/mhd_comd.h"
#include "arcade/src/motion/bone_data.h"
#include "arcade/src/motion/mhd_block.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/mothead.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_impl.h"
#include "tests/motion/motion_root.h"
#include "tools/datagen/skeleton_writers.h"

namespace {

using datagen::Bytes;
using datagen::MhdHeaderIn;
using datagen::payload_s16;
constexpr int32_t kCmn = 24;
constexpr uint32_t kStand = 0x10;
constexpr uint32_t kWalk = 0x11;

Bytes words(const std::vector<uint32_t>& values)
{
    datagen::ByteWriter w;
    for (uint32_t v : values) w.u32(v);
    return w.bytes;
}

// The common header file: 6-byte payloads back to back, a frame-command list behind them, a
// short payload in the middle (block 4 reads 8 bytes, 4 are its own), command records, and a
// 16-byte type-49 entry whose payload ends the file.
std::map<uint32_t, MhdHeaderIn> headers()
{
    std::map<uint32_t, MhdHeaderIn> h;
    MhdHeaderIn& stand = h[kStand];
    stand.flags[0] = 0x100;
    stand.blocks = {{1, 0, payload_s16({2, 10, 20})},  {6, 0, payload_s16({3, 4, 12})},
                    {7, 0, payload_s16({5, 1, -1})},   {4, 0, words({0x3F800000})},
                    {12, 0, payload_s16({7, 2, 9})}};
    stand.frames = {{11, 3, payload_s16({5})}, {3, 5, payload_s16({40, 0})}, {11, 8, payload_s16({7})}};
    stand.commands = {{0, 9, 0}, {2, 20, 3}};
    MhdHeaderIn& walk = h[kWalk];
    walk.no_frames = true;
    walk.blocks = {{1, 0, payload_s16({1, 2, 3})}, {49, 0, words({0x18, 0, kStand, 1})}};
    return h;
}

struct Played {
    std::vector<float> pose;  // every bone matrix of two motions at a few frames
    std::vector<float> work;  // what the header's start left in the work
    std::vector<int32_t> commands;
    uint64_t entry49_bytes = 0;
    std::string log;
};

Played play(bool packed)
{
    Played out;
    MotionRoot root;
    root.put_sample_files();
    root.put("rom/bone_data.bin", datagen::fighter_bone_data(packed));
    root.put("rom/mot_db.bin", datagen::fighter_mot_db());
    root.put("rom/mot_fgt.bin", datagen::fighter_mot_file(packed));
    root.put("rom/rob/mothead_cmn.bin", datagen::mhd_file_image(kStand, kWalk, headers(), {}, packed));
    EXPECT_TRUE(root.start());
    request_load_bone_data();
    MotionRoot::settle([] { return check_bone_data_loaded(); });
    request_load_mot_file(datagen::kFighterMotionFile);
    request_load_mot_file(kCmn);
    request_load_mhd_file(kCmn);
    MotionRoot::settle([] {
        return is_mot_file_busy(datagen::kFighterMotionFile) || is_mot_file_busy(kCmn) || is_mhd_file_busy(kCmn);
    });
    {
        Motion m;
        m.chara_id = 0;
        m.select_skeleton(3);
        for (uint32_t motion : {datagen::kFighterMotionA, datagen::kFighterMotionB}) {
            m.set_motion(motion);
            for (float frame : {0.0f, 7.5f, 30.0f}) {
                m.set_frame(frame);
                m.evaluate();
                m.compute_matrices(nullptr);
                for (uint32_t b = 0; b < m.get_matrix_count(); ++b) {
                    const MotMat4* mat = m.get_bone_matrix(b);
                    if (mat) out.pose.insert(out.pose.end(), mat->m, mat->m + 16);
                }
            }
        }
    }
    RobImpl fighters[2];
    for (int32_t i = 0; i < 2; ++i) {
        fighters[i].set_chara(i, 0);
        fighters[i].set_player(i);
    }
    link_opponents(&fighters[0], &fighters[1]);
    fighters[0].set_motion(kStand, 0, 0.0f, 0);
    const MhdWork& w = fighters[0].state.mhd;
    out.work = {w.attack_start, w.attack_end,  w.recover_frame,  w.windows[0].value, w.windows[0].start,
                w.windows[0].end, w.windows[1].value, w.windows[1].start, w.windows[5].value, w.windows[5].end,
                w.speed_a,      float(w.damage_total), float(w.flags[0])};
    for (const Unaligned<int32_t>* c = w.commands; c && *c != 0; ++c) {
        const MhdComd* record = rel_target<MhdComd>(*c);
        out.commands.insert(out.commands.end(), {record->cm_first, record->cm_start, record->entry});
    }
    fighters[0].set_motion(kWalk, 0, 0.0f, 0);
    out.work.push_back(float(fighters[0].state.mhd.b49_count));
    out.entry49_bytes = mhd_payload_bytes(find_mot_head_entry(kWalk, 0, 49));
    out.log = MotionRoot::output();
    release_mhd_file(kCmn);
    release_mot_file(kCmn);
    release_mot_file(datagen::kFighterMotionFile);
    release_bone_data();
    return out;
}

TEST(PackedMotionFiles, LoadAndPlayAsTheirPaddedTwins)
{
    const Bytes packed_mhd = datagen::mhd_file_image(kStand, kWalk, headers(), {}, true);
    const Bytes padded_mhd = datagen::mhd_file_image(kStand, kWalk, headers());
    ASSERT_LT(packed_mhd.size(), padded_mhd.size());  // the packed form really packs

    const Played padded = play(false);
    const Played packed = play(true);
    EXPECT_EQ(packed.log.find("broken data"), std::string::npos) << packed.log;
    EXPECT_EQ(packed.log.find("runs past the end"), std::string::npos) << packed.log;
    ASSERT_FALSE(padded.pose.empty());
    EXPECT_EQ(packed.pose, padded.pose);
    EXPECT_EQ(packed.work, padded.work);
    EXPECT_EQ(packed.work[0], 2.0f);   // follow2
    EXPECT_EQ(packed.work[3], 3.0f);   // window 0 from block 6
    EXPECT_EQ(packed.work[11], 12.0f); // frame commands 11: 5 + 7
    EXPECT_EQ(packed.work.back(), 1.0f);
    EXPECT_EQ(packed.commands, (std::vector<int32_t>{0, 9, 0, 2, 20, 3}));
    EXPECT_EQ(packed.commands, padded.commands);
    // The type-49 entry ends the file: 16 bytes, its fifth word absent.
    EXPECT_EQ(packed.entry49_bytes, 16u);
    EXPECT_EQ(padded.entry49_bytes, 16u);
}

// A payload that runs past the end of the file is one broken entry, not a broken file.
TEST(PackedMotionFiles, APayloadPastTheEndDisablesOnlyItsEntry)
{
    std::map<uint32_t, MhdHeaderIn> h = headers();
    h[kWalk].blocks = {{1, 0, payload_s16({1, 2, 3})}, {49, 0, words({0x18, 0, kStand})}};
    MotionRoot root;
    root.put_sample_files();
    root.put("rom/rob/mothead_cmn.bin", datagen::mhd_file_image(kStand, kWalk, h, {}, true));
    ASSERT_TRUE(root.start());
    request_load_mhd_file(kCmn);
    MotionRoot::settle([] { return is_mhd_file_busy(kCmn); });
    const std::string log = MotionRoot::output();
    EXPECT_NE(log.find("the payload of type 49 at 0x"), std::string::npos) << log;
    EXPECT_EQ(log.find("runs past the end"), log.rfind("runs past the end"));  // one message
    EXPECT_EQ(find_mot_head_entry(kWalk, 0, 49), nullptr);
    ASSERT_NE(find_mot_head_entry(kWalk, 0, 1), nullptr);
    EXPECT_EQ(static_cast<const uint8_t*>(find_mot_head_entry(kWalk, 0, 1))[2], 2);
    EXPECT_EQ(get_mot_head(kStand)->flags[0], 0x100u);
    EXPECT_NE(find_mot_head_entry(kStand, 1, 3), nullptr);
    release_mhd_file(kCmn);
}

}  // namespace
