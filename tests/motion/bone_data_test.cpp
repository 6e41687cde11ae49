// The bone database on a temporary root: the load poll, accessors and the three name lookups,
// indexes out of range, and a second load after a release.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "arcade/src/motion/bone_data.h"
#include "tests/motion/motion_root.h"
#include "tests/support/module_heap_hold.h"
#include "tools/datagen/shared_names.h"
#include "tools/datagen/skeleton_writers.h"

namespace {

class BoneDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_.put_sample_files();
        ASSERT_TRUE(root_.start());
    }
    void TearDown() override { release_bone_data(); }
    static void load()
    {
        request_load_bone_data();
        MotionRoot::settle([] { return check_bone_data_loaded(); });
        ASSERT_FALSE(check_bone_data_loaded());
    }
    MotionRoot root_;
};

TEST_F(BoneDataTest, PollWaitsUntilTheFileIsIndexed)
{
    init_bone_data_state();
    EXPECT_TRUE(check_bone_data_loaded());  // not requested yet
    EXPECT_EQ(get_skeleton(0), nullptr);
    EXPECT_EQ(find_block_index(0, "n_hara"), -1);
    request_load_bone_data();
    EXPECT_TRUE(check_bone_data_loaded());
    load();
    ASSERT_NE(get_skeleton(0), nullptr);
    EXPECT_EQ(get_block_name_index()->size(), 4u);
}

TEST_F(BoneDataTest, AccessorsAndLookups)
{
    load();
    const BoneDataBlock* blocks = get_skeleton_blocks(2);
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(blocks[1].type, 1);
    EXPECT_EQ(blocks[2].type, kBoneBlockEnd);
    // Skeleton 3, the fighters', holds the whole fighter body.
    const BoneDataBlock* fighter = get_skeleton_blocks(3);
    ASSERT_NE(fighter, nullptr);
    EXPECT_EQ(fighter[datagen::kFighterBlocks - 1].type, datagen::fighter_block_type(datagen::kFighterBlocks - 1));
    EXPECT_EQ(fighter[datagen::kFighterBlocks].type, kBoneBlockEnd);
    EXPECT_EQ(get_skeleton_positions(0)[4], 0.1f);
    EXPECT_EQ(get_skeleton_height_offset(0), 1.0f);
    EXPECT_EQ(get_skeleton_object_bone_count(0), 3);
    EXPECT_EQ(get_skeleton_node_parents(0)[1], 0);
    EXPECT_EQ(find_block_index(0, "kl_kosi"), 1);
    EXPECT_EQ(find_bone_index(0, "face_root"), 2);
    // A node name is not an object-bone name.
    EXPECT_EQ(find_bone_index(0, "n_root"), -1);
    EXPECT_EQ(find_bone_index_b(0, "n_root"), 0);
    EXPECT_EQ(find_block_index_in("CMN_B", "n_hara"), 0);
    EXPECT_EQ(find_block_index_in("NOBODY", "n_hara"), -1);
    // Indexes outside 0 to S - 1 answer neutrally.
    for (int32_t index : {-1, 4, 1000}) {
        EXPECT_EQ(get_skeleton(index), nullptr) << index;
        EXPECT_EQ(get_skeleton_height_offset(index), 0.0f) << index;
        EXPECT_EQ(get_skeleton_object_bone_count(index), 0) << index;
        EXPECT_EQ(find_block_index(index, "n_hara"), -1) << index;
    }
}

TEST_F(BoneDataTest, SkeletonWithoutBlocks)
{
    datagen::SkeletonIn empty;
    empty.name = "EMPTY";
    empty.height = 2.0f;
    empty.nodes = {"n_root"};
    root_.put("rom/bone_data.bin", datagen::bone_data_image({empty}));
    load();
    EXPECT_EQ(get_skeleton_blocks(0)[0].type, kBoneBlockEnd);
    EXPECT_EQ(find_block_index(0, "n_root"), -1);
    EXPECT_EQ(find_bone_index_b(0, "n_root"), 0);
}

// A second load after a release starts from empty indexes, never from the freed file's.
TEST_F(BoneDataTest, LoadAfterReleaseRebuildsTheIndexes)
{
    load();
    release_bone_data();
    EXPECT_EQ(get_skeleton(0), nullptr);
    EXPECT_EQ(find_block_index(0, "n_hara"), -1);
    load();
    EXPECT_EQ(get_block_name_index()->size(), 4u);
    EXPECT_EQ(get_node_name_index()->size(), 4u);
    EXPECT_EQ(find_block_index(2, "kl_kosi"), 1);
}

// One skeleton of 65,536 object-bone names, all one text: the check's lists grow with the names,
// and a file whose check the module heap cannot hold is refused with the bytes needed, as a
// damaged one is, left as it was; with room it loads.
TEST(BoneDataHeap, AFileWhoseCheckTheHeapCannotHoldIsRefused)
{
    const datagen::Bytes sample = datagen::sample_bone_data();
    const datagen::Bytes file =
        datagen::with_shared_names(sample, datagen::bone_data_object_bone_names(sample), 65536, 1);
    std::vector<uint32_t> words((file.size() + 3) / 4);
    std::memcpy(words.data(), file.data(), file.size());
    const std::vector<uint32_t> before = words;
    MotionRoot::output();
    {
        test_support::ModuleHeapHold room(256u << 10);
        EXPECT_FALSE(relocate_bone_data(words.data(), file.size()));
    }
    EXPECT_EQ(words, before);
    EXPECT_EQ(MotionRoot::output().rfind("rom/bone_data.bin: broken data, too large for the module heap: ", 0), 0u);
    EXPECT_TRUE(relocate_bone_data(words.data(), file.size()));
}

}  // namespace
