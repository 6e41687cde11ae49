// The motion database and the motion files on a temporary root: lookups, reference counts and
// their log lines, the archive and plain forms, and the neutral answers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "arcade/src/motion/mot_db.h"
#include "port/platform_system.h"
#include "tests/motion/motion_root.h"
#include "tests/support/module_heap_hold.h"
#include "tools/datagen/farc_writer.h"
#include "tools/datagen/motion_writers.h"
#include "tools/datagen/shared_names.h"
#include "tools/datagen/skeleton_writers.h"

namespace {

using datagen::Bytes;
constexpr uint32_t kCmn = 24;
constexpr uint32_t kNone = 0xFFFFFFFFu;

class MotDbTest : public ::testing::Test {
protected:
    void SetUp() override { root_.put_sample_files(); }
    void start() { ASSERT_TRUE(root_.start()); }
    void load(uint32_t file_id)
    {
        request_load_mot_file(file_id);
        MotionRoot::settle([&] { return is_mot_file_busy(file_id); });
    }
    MotionRoot root_;
};

TEST_F(MotDbTest, LookupsByIdNameAndFile)
{
    start();
    EXPECT_EQ(get_mot_file_count(), 41u);  // the common file and the characters' 2 x 20
    EXPECT_STREQ(get_mot_file_name(kCmn), "cmn");
    EXPECT_EQ(get_mot_file_name(25), nullptr);
    EXPECT_EQ(find_mot_id_by_name("CMN_WALK"), 0x11u);
    EXPECT_EQ(find_mot_id_by_name("CMN_RUN"), kNone);
    EXPECT_STREQ(get_mot_name(0x10), "CMN_STAND");
    EXPECT_EQ(get_mot_name(0x99), nullptr);
    EXPECT_EQ(get_mot_name(kNone), nullptr);
    EXPECT_EQ(get_mot_file_id(0x11), kCmn);
    EXPECT_EQ(get_mot_file_id(0x99), kNone);
    EXPECT_EQ(find_mot_location(0x11), 1u);
    EXPECT_EQ(find_mot_location_by_name("CMN_STAND"), 0u);
    EXPECT_EQ(get_mot_id_of_location(1), 0x11u);
    EXPECT_EQ(find_mot_file_index(kCmn), 0u);
    EXPECT_EQ(find_mot_file_index(3), kNone);
    EXPECT_EQ(get_mot_file_id_of_index(0), kCmn);
    EXPECT_EQ(get_mot_file_id_of_index(1), 100u);
    EXPECT_EQ(get_mot_file_id_of_index(41), kNone);
    EXPECT_EQ(get_mot_id_in_file_by_id(kCmn, 1), 0x11u);
    EXPECT_EQ(get_mot_id_in_file_by_id(kCmn, 2), 0x12u);
    EXPECT_EQ(get_mot_id_in_file_by_id(kCmn, 8), 0x18u);
    EXPECT_EQ(get_mot_id_in_file_by_id(kCmn, 9), 0x19u);
    EXPECT_EQ(get_mot_id_in_file_by_id(kCmn, 10), 18538u);
    EXPECT_EQ(get_mot_id_in_file_by_id(kCmn, 11), kNone);
    EXPECT_EQ(get_mot_count_in_file(kCmn), 11u);
    // The two blocks of the small skeletons, the fighter's blocks and the root values' names.
    ASSERT_EQ(get_mot_bone_name_count(), uint32_t(datagen::kFighterBlocks + 4));
    const Unaligned<int32_t>* bones = get_mot_bone_name_table();
    EXPECT_STREQ(rel_target<char>(bones[1]), "kl_kosi");
}

TEST_F(MotDbTest, MotionQueriesNeedTheLoadedFile)
{
    start();
    EXPECT_EQ(get_mot_data(0x10), nullptr);
    EXPECT_FALSE(is_mot_on_memory(0x10));
    EXPECT_EQ(get_mot_frame_count(0x10), 0.0f);
    load(kCmn);
    EXPECT_NE(get_mot_data(0x10), nullptr);
    EXPECT_TRUE(is_mot_on_memory(0x11));
    EXPECT_EQ(get_mot_frame_count(0x10), 30.0f);
    EXPECT_EQ(get_mot_frame_count(0x11), 40.0f);
    MotionRoot::output();
    EXPECT_EQ(get_mot_frame_count(kNone), 0.0f);
    EXPECT_EQ(MotionRoot::output(), "");
    // A motion the database lacks is named once, however often it is asked for, and the game
    // goes on without it.
    EXPECT_EQ(get_mot_data(0x1234), nullptr);
    EXPECT_EQ(get_mot_frame_count(0x1234), 0.0f);
    EXPECT_EQ(get_mot_data(0x1234), nullptr);
    EXPECT_EQ(get_mot_frame_count(0x1235), 0.0f);
    EXPECT_EQ(MotionRoot::output(), "00001234 : illegal motfile Num.\n00001235 : illegal motfile Num.\n");
    EXPECT_EQ(BootModule::take_data_error(), "");
}

// A motion file is named by the database: a name that names no file (a damaged name among
// them) is the fatal data error for that file, its reason naming the database.
TEST_F(MotDbTest, AMissingMotionFileIsNamedWithTheDatabase)
{
    root_.put("rom/mot_db.bin", datagen::mot_db_image({{"cmn", kCmn, {{"A", 0x10}}}, {"\xffhr118", 30, {{"B", 0x20}}}}, {}));
    start();
    request_load_mot_file(30);
    EXPECT_FALSE(is_mot_file_busy(30));
    EXPECT_EQ(BootModule::take_data_error(), "rom/mot_\xffhr118.bin");
    EXPECT_EQ(get_mot_data(0x20), nullptr);
}

TEST_F(MotDbTest, ReferenceCountsAndTheirLogLines)
{
    start();
    request_load_mot_file(kCmn);
    EXPECT_NE(MotionRoot::output().find("reading mot_file (rom/mot_cmn.bin)>\n"), std::string::npos);
    load(kCmn);
    EXPECT_EQ(MotionRoot::output(), "");  // the second request only counts
    release_mot_file(kCmn);
    EXPECT_TRUE(is_mot_on_memory(0x10));
    EXPECT_EQ(MotionRoot::output(), "");
    release_mot_file(kCmn);
    EXPECT_FALSE(is_mot_on_memory(0x10));
    EXPECT_EQ(MotionRoot::output(), "free mot_file (cmn)>\n");
    release_mot_file(kCmn);  // never requested again: nothing
    EXPECT_EQ(MotionRoot::output(), "");
    EXPECT_EQ((*get_mot_data_files())[0]->refs, 0);

    // Released while still loading: no line, the load is abandoned, a new request loads again.
    request_load_mot_file(kCmn);
    EXPECT_TRUE(is_mot_file_busy(kCmn));
    release_mot_file(kCmn);
    EXPECT_FALSE(is_mot_file_busy(kCmn));
    EXPECT_EQ(MotionRoot::output().find("free"), std::string::npos);
    load(kCmn);
    EXPECT_TRUE(is_mot_on_memory(0x11));
    EXPECT_FALSE(is_any_mot_file_busy());
    release_all_mot_files();
    EXPECT_FALSE(is_mot_on_memory(0x11));
}

TEST_F(MotDbTest, ArchiveFormIsPreferred)
{
    const auto image = test_support::farc_image({{"mot_cmn.bin", datagen::sample_mot_file(), false}});
    root_.put("rom/rob/mot_cmn.farc", image.bytes);
    start();
    request_load_mot_file(kCmn);
    EXPECT_NE(MotionRoot::output().find("reading mot_file [rom/rob/mot_cmn.farc](mot_cmn.bin)>\n"), std::string::npos);
    MotionRoot::settle([] { return is_mot_file_busy(kCmn); });
    EXPECT_EQ(get_mot_frame_count(0x11), 40.0f);
}

// The database lists a twelfth motion that the file of eleven does not hold, and a file id with
// no file entry behind it: both answer neutrally.
TEST_F(MotDbTest, EntriesBeyondWhatTheyIndexAnswerNeutrally)
{
    std::vector<datagen::MotDbMotion> motions;
    for (uint32_t id = 0x10; id <= 0x1A; ++id) motions.push_back({"M" + std::to_string(id), id});
    motions.push_back({"C", 0x1B});
    Bytes db = datagen::mot_db_image({{"cmn", kCmn, motions}, {"gone", 30, {{"D", 0x20}}}}, {});
    // End the file list after the first entry: the file id table keeps two ids.
    uint32_t list;
    std::memcpy(&list, db.data() + 4, 4);
    std::memset(db.data() + list + 16, 0, 4);
    root_.put("rom/mot_db.bin", db);
    start();
    load(kCmn);
    EXPECT_NE(get_mot_data(0x11), nullptr);
    EXPECT_EQ(get_mot_data(0x1B), nullptr);
    EXPECT_FALSE(is_mot_on_memory(0x1B));
    EXPECT_STREQ(get_mot_name(0x1B), "C");
    EXPECT_EQ(get_mot_file_name(30), nullptr);
    request_load_mot_file(30);
    EXPECT_FALSE(is_mot_file_busy(30));
    EXPECT_EQ(get_mot_file_id_of_index(1), kNone);
}

// Bone names that share their bytes (4 MiB: 256K names at one name of 3 MiB, or at its tails):
// the check finds each byte's text end once, so the database loads at once, every name whole.
TEST_F(MotDbTest, BoneNamesSharingTheirBytesLoadAtOnce)
{
    constexpr uint32_t kShared = 1u << 18;
    constexpr uint32_t kLength = 3u << 20;
    const uint32_t own = uint32_t(datagen::kFighterBlocks + 4);
    for (const bool suffixes : {false, true}) {
        SCOPED_TRACE(suffixes);
        root_.put("rom/mot_db.bin", datagen::with_shared_names(datagen::sample_mot_db(), datagen::kMotDbBoneNames, kShared, kLength, suffixes));
        start();
        ASSERT_EQ(get_mot_bone_name_count(), own + kShared);
        const Unaligned<int32_t>* bones = get_mot_bone_name_table();
        EXPECT_STREQ(rel_target<char>(bones[1]), "kl_kosi");
        for (const uint32_t i : {0u, 7u, kShared - 1})
            EXPECT_EQ(std::strlen(rel_target<char>(bones[own + i])), kLength - (suffixes ? i : 0)) << i;
        root_.stop();
    }
}

// Entries that share one table of motion ids cost the indexes the table once each: a database
// whose indexes the module heap cannot hold is refused before they are made, the fatal data
// error naming it; with room it loads, every entry a file.
TEST_F(MotDbTest, IndexesTheHeapCannotHoldRefuseTheDatabase)
{
    root_.put("rom/mot_db.bin", datagen::mot_db_with_shared_motion_ids(datagen::sample_mot_db(), 8, 4096));
    start();
    const uint32_t files = get_mot_file_count();
    EXPECT_GE(get_mot_id_map()->size(), 8u * 4096);
    // One of the entries that share the table, at the table's last position.
    EXPECT_GE(find_mot_location(0x7E000FFF) >> 16, files - 8);
    EXPECT_EQ(find_mot_location(0x7E000FFF) & 0xFFFF, 0xFFFu);
    MotionRoot::output();
    {
        test_support::ModuleHeapHold room(256u << 10);
        load_mot_db_now();
    }
    EXPECT_EQ(std::string(platform_data_error_reason()).rfind("refused: too large for the module heap: ", 0), 0u);
    EXPECT_EQ(BootModule::take_data_error(), "rom/mot_db.bin");
    EXPECT_EQ(get_mot_file_count(), 0u);
    EXPECT_TRUE(get_mot_id_map()->empty());
    EXPECT_EQ(get_mot_name(0x10), nullptr);
    load_mot_db_now();
    EXPECT_EQ(get_mot_file_count(), files);
    EXPECT_EQ(BootModule::take_data_error(), "");
}

TEST_F(MotDbTest, MissingDatabaseStaysEmpty)
{
    std::filesystem::remove(root_.dir() + "/kovra_data/rom/mot_db.bin");
    start();
    EXPECT_EQ(get_mot_file_count(), 0u);
    EXPECT_EQ(get_mot_name(0x10), nullptr);
    EXPECT_EQ(get_mot_bone_name_table(), nullptr);
    request_load_mot_file(kCmn);
    EXPECT_FALSE(is_mot_file_busy(kCmn));
}

}  // namespace

