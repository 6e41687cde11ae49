// Motion-header files on a temporary root: header lookups and the typed search, reference
// counts, and the consistency check's messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "arcade/src/ctrl/mono_stm.h"
#include "arcade/src/motion/mhd_work.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/motion/mothead.h"
#include "tests/motion/motion_root.h"

namespace {

using datagen::Bytes;
using datagen::MhdHeaderIn;
using datagen::payload_s16;
constexpr int32_t kCmn = 24;

class MotheadTest : public ::testing::Test {
protected:
    void start() { ASSERT_TRUE(root_.start()); }
    static void load(int32_t file_id)
    {
        request_load_mhd_file(file_id);
        MotionRoot::settle([&] { return is_mhd_file_busy(file_id); });
    }
    MotionRoot root_;
};

TEST_F(MotheadTest, HeaderLookupsAndTypedSearch)
{
    root_.put_sample_files();
    start();
    EXPECT_EQ(get_mot_head(0x10)->flags[0], 0u);  // not loaded yet: the empty header
    load(kCmn);
    const MhdHeader* stand = get_mot_head(0x10);
    EXPECT_EQ(stand->flags[0], 2u);
    EXPECT_EQ(get_mot_head(0x11)->flags[0], 0u);  // index entry 0
    EXPECT_EQ(get_mot_head(0x99)->blocks, 0);     // unknown motion
    const auto* follow2 = static_cast<const int16_t*>(find_mot_head_entry(0x10, 0, 1));
    ASSERT_NE(follow2, nullptr);
    EXPECT_EQ(follow2[2], 20);
    EXPECT_EQ(find_mot_head_entry(0x10, 7, 1), follow2);  // any list but 1 is the block list
    const auto* command = static_cast<const int16_t*>(find_mot_head_entry(0x10, 1, 3));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command[0], 4);
    EXPECT_EQ(find_mot_head_entry(0x10, 1, 1), nullptr);
    EXPECT_EQ(find_mot_head_frame(0x10, 3), 5);
    EXPECT_EQ(find_mot_head_frame(0x10, 4), -1);
    EXPECT_EQ(find_mot_head_entry(0x11, 0, 1), nullptr);
    const ScriptImage* script = get_mhd_file_data(kCmn);
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script_image_check(script, get_mhd_file_script_size(kCmn)));
}

TEST_F(MotheadTest, FirstFrameCommandOfATypeAndAnEmptyListsTerminator)
{
    root_.put_sample_files();
    MhdHeaderIn stand;
    stand.frames = {{3, 4, payload_s16({1, 0})}, {3, 8, payload_s16({2, 0})}};
    MhdHeaderIn walk;  // no blocks: the terminator's payload field is left as it is
    Bytes file = datagen::mhd_file_image(0x10, 0x11, {{0x10, stand}, {0x11, walk}});
    // Give the terminator of 0x11's block list a payload word.
    uint32_t t, index, header, list;
    std::memcpy(&t, file.data() + 4, 4);
    std::memcpy(&index, file.data() + t + 12, 4);
    std::memcpy(&header, file.data() + t + index + 4, 4);
    std::memcpy(&list, file.data() + t + header + 20, 4);
    const int32_t word = 0x40;
    std::memcpy(file.data() + t + list + 4, &word, 4);
    root_.put("rom/rob/mothead_cmn.bin", file);
    start();
    load(kCmn);
    EXPECT_EQ(*static_cast<const int16_t*>(find_mot_head_entry(0x10, 1, 3)), 1);
    EXPECT_EQ(find_mot_head_frame(0x10, 3), 4);
    const MhdBlockItem* blocks = mhd_header_blocks(get_mot_head(0x11));
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(blocks[0].type, -1);
    EXPECT_EQ(blocks[0].payload, 0x40);
    EXPECT_EQ(get_mhd_file_data(kCmn), nullptr);  // no script module
}

// Two motions sharing one header: every offset of the header is converted once.
TEST_F(MotheadTest, ASharedHeaderIsConvertedOnce)
{
    root_.put_sample_files();
    Bytes file = datagen::sample_mhd_file();
    uint32_t t, index;
    std::memcpy(&t, file.data() + 4, 4);
    std::memcpy(&index, file.data() + t + 12, 4);
    std::memcpy(file.data() + t + index + 4, file.data() + t + index, 4);
    root_.put("rom/rob/mothead_cmn.bin", file);
    start();
    load(kCmn);
    EXPECT_EQ(get_mot_head(0x11), get_mot_head(0x10));
    const auto* follow2 = static_cast<const int16_t*>(find_mot_head_entry(0x11, 0, 1));
    ASSERT_NE(follow2, nullptr);
    EXPECT_EQ(follow2[1], 10);
    EXPECT_EQ(find_mot_head_frame(0x11, 3), 5);
}

// The throw-escape block (type 47) is taken with its 8 bytes in the file, at any byte: its kind,
// value and 32-bit lever word read back; one whose record runs past the end of the file (a
// 6-byte payload at the end of a packed file) is disabled and never found.
TEST_F(MotheadTest, ThrowEscapeBlocksAreTakenWhole)
{
    root_.put_sample_files();
    datagen::ByteWriter whole;
    whole.u16(1);
    whole.u16(7);
    whole.u32(0x200000);
    std::map<uint32_t, MhdHeaderIn> headers;
    headers[0x10].blocks = {{1, 0, payload_s16({3, 4, 5})}, {47, 0, whole.bytes}};
    headers[0x11].no_frames = true;
    headers[0x11].blocks = {{47, 0, payload_s16({1, 0, 0x20})}};  // the file's last 6 bytes
    root_.put("rom/rob/mothead_cmn.bin", datagen::mhd_file_image(0x10, 0x11, headers, {}, true));
    start();
    load(kCmn);
    const auto* escape = static_cast<const MhdNagenuke*>(find_mot_head_entry(0x10, 0, 47));
    ASSERT_NE(escape, nullptr);
    EXPECT_EQ(mhd_nagenuke_kind(escape), 1);
    EXPECT_EQ(mhd_nagenuke_value(escape), 7);
    EXPECT_EQ(mhd_nagenuke_lever(escape), 0x200000u);
    EXPECT_EQ(find_mot_head_entry(0x11, 0, 47), nullptr);
    EXPECT_EQ(mhd_block_payload_size(47), 8u);
}

TEST_F(MotheadTest, ReferenceCounts)
{
    root_.put_sample_files();
    start();
    request_load_mhd_file(kCmn);
    request_load_mhd_file(kCmn);
    EXPECT_TRUE(is_mhd_file_busy(kCmn));
    EXPECT_TRUE(is_any_mhd_file_busy());
    MotionRoot::settle([] { return is_any_mhd_file_busy(); });
    EXPECT_EQ(get_mhd_file_map()->at(kCmn)->ref_count, 2);
    release_mhd_file(kCmn);
    EXPECT_EQ(get_mot_head(0x10)->flags[0], 2u);
    release_mhd_file(kCmn);
    EXPECT_EQ(get_mhd_file_map()->count(kCmn), 0u);
    EXPECT_EQ(get_mot_head(0x10)->flags[0], 0u);
    release_mhd_file(kCmn);
    EXPECT_FALSE(is_mhd_file_busy(kCmn));
    MotionRoot::output();
    // A file id the database lacks traps once per id, loads nothing and the game goes on.
    request_load_mhd_file(99);
    EXPECT_NE(MotionRoot::output().find("request_load_mhd_file(): illegal file_id(99).\n"), std::string::npos);
    request_load_mhd_file(99);
    EXPECT_EQ(MotionRoot::output(), "");
    EXPECT_EQ(BootModule::take_data_error(), "");
    EXPECT_EQ(get_mhd_file_map()->count(99), 0u);
    EXPECT_FALSE(is_mhd_file_busy(99));
}

// One motion per situation of the check; the database gives their names and frame counts.
TEST_F(MotheadTest, ConsistencyCheckMessages)
{
    const std::vector<datagen::MotDbMotion> motions = {
        {"M_FOLLOW_NEXT", 0x10}, {"M_FOLLOW", 0x11}, {"M_CM_END", 0x12}, {"M_CM_LIMIT", 0x13},
        {"M_NAGE", 0x14},        {"M_THROW", 0x15},  {"M_NEED", 0x16},
    };
    root_.put("rom/mot_db.bin", datagen::mot_db_image({{"cmn", uint32_t(kCmn), motions}}, {}));
    std::vector<datagen::MotionIn> data;
    for (uint16_t frames : {40, 40, 40, 40, 30, 30, 30})
        data.push_back({datagen::key_data_image(frames, {{1, 0.0f, {}}}, false), {}});
    root_.put("rom/mot_cmn.bin", datagen::mot_file_image(data));

    auto next = [](int16_t kind, uint32_t motion) {
        datagen::ByteWriter w;
        w.u16(uint16_t(kind));
        w.u16(0);
        w.u32(motion);
        w.zeros(16);
        return datagen::MhdItemIn{0, 0, w.bytes};
    };
    std::map<uint32_t, MhdHeaderIn> headers;
    headers[0x10].blocks = {{1, 0, payload_s16({10, 40, 40})}, next(0, 0xFFFFFFFF)};
    headers[0x11].blocks = {{1, 0, payload_s16({10, 40, 40})}};
    headers[0x12].commands = {{0, 9999, 0}};
    headers[0x13].blocks = {{1, 0, payload_s16({5, 20, 20})}};
    headers[0x13].commands = {{0, 9999, 0}, {0, 30, 0}, {0, 20, 0}};
    headers[0x14].blocks = {next(4, 0x16)};
    headers[0x15].blocks = {{45, 0, Bytes(24, 0)}};
    headers[0x16].blocks = {next(0, 0x15)};
    headers[0x17] = MhdHeaderIn{};  // a motion the database does not name: the check ends there
    headers[0x18].blocks = {{1, 0, payload_s16({10, 40, 40})}};
    root_.put("rom/rob/mothead_cmn.bin", datagen::mhd_file_image(0x10, 0x18, headers));
    start();
    request_load_mot_file(kCmn);
    MotionRoot::settle([] { return is_mot_file_busy(kCmn); });
    load(kCmn);
    MotionRoot::output();
    check_mhd_files();
    EXPECT_EQ(MotionRoot::output(),
              "M_FOLLOW length 40.00 <= follow2 (10.00,40.00,40.00)\n"
              "M_CM_LIMIT cm_start frame error 9999(20.00)\n"
              "M_CM_LIMIT cm_start frame error 30(20.00)\n"
              "M_NAGE mh_next NEXT_NAGE error\n"
              "M_NEED mh_next NEXT_NAGE need\n"
              "00000017 : illegal motfile Num.\n"
              "mothead data error(mot_id:23)\n");
    EXPECT_EQ(BootModule::take_data_error(), "");
    check_mhd_files();  // once per file
    EXPECT_EQ(MotionRoot::output(), "");
    EXPECT_EQ(get_mhd_file_map()->at(kCmn)->checked, 1);
}

// A motion-header file loads as its format lays it out: a header of a motion the database
// lacks is named by the check alone, and frame commands need not come in frame order. Its
// headers are served either way; a header of a motion the database lacks is reached by no
// motion id.
TEST_F(MotheadTest, HeadersTheDatabaseLacksAndCommandsOutOfOrderLoad)
{
    root_.put("rom/mot_db.bin", datagen::mot_db_image({{"cmn", uint32_t(kCmn), {{"M_A", 0x10}, {"M_B", 0x11}}}}, {}));
    root_.put("rom/mot_cmn.bin", datagen::mot_file_image({{datagen::key_data_image(40, {{1, 0.0f, {}}}, false), {}},
                                                          {datagen::key_data_image(40, {{1, 0.0f, {}}}, false), {}}}));
    std::map<uint32_t, MhdHeaderIn> headers;
    headers[0x10].frames = {{3, 10, payload_s16({1, 1})}, {4, 9, payload_s16({1, 1})}, {3, 12, payload_s16({2, 1})}};
    headers[0x12] = MhdHeaderIn{};
    root_.put("rom/rob/mothead_cmn.bin", datagen::mhd_file_image(0x10, 0x12, headers));
    start();
    load(kCmn);
    EXPECT_EQ(BootModule::take_data_error(), "");
    const MhdFrameItem* frames = mhd_header_frames(get_mot_head(0x10));
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames[1].frame, 9);
    EXPECT_EQ(find_mot_head_frame(0x10, 4), 9);
    EXPECT_EQ(get_mot_head(0x12), get_mot_head(0xFFFF));
    MotionRoot::output();
    check_mhd_files();
    EXPECT_EQ(MotionRoot::output(), "00000012 : illegal motfile Num.\nmothead data error(mot_id:18)\n");
    EXPECT_EQ(BootModule::take_data_error(), "");
}

}  // namespace
