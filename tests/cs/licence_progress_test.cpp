// The licence challenge progress in the user data: step bytes, stage clears, the highest
// enterable stage and the final flag, points paid once, unlocks by cleared count, and classes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "arcade/src/select/play_mode.h"
#include "cs/cs_systems.h"
#include "cs/licence/lc_data.h"
#include "cs/licence_challenge.h"
#include "cs/system_data.h"
#include "port/platform_system.h"
#include "tools/datagen/cs_writers.h"

namespace {

// The fixture works on the raw progress bytes: byte 1 is the expert flag, 2 the highest enterable
// stage, 3 the final flag, then area A from 4, area B from 504 and the points from 1004. Tests
// poke these bytes through block_ and check what the lc_ calls make of them.
class LicenceProgress : public ::testing::Test {
protected:
    void SetUp() override
    {
        create_system_data();
        user_data_reset(&get_system_data()->users[0]);
        // block_ is a borrowed pointer into the user data, so a write through it is seen by the
        // next lc_ call.
        block_ = lc_user_progress();
        // Stage 0 (challenge 28) with three steps paying 10 + 5 each.
        datagen::LcChallengeIn c;
        c.id = 28;
        c.words[0] = {0, 0, 0};
        // One entry per step: words[9] holds the win points, words[10] the condition points.
        c.words[9] = {10, 10, 10};
        c.words[10] = {5, 5, 5};
        const datagen::Bytes bytes = datagen::licence_challenge_file({c});
        lc::DB::get_data()->parse_bytes(bytes.data(), bytes.size());
        lc::DB::get_data()->parsed = 1;
        lc_set_current_index(0);
    }
    void TearDown() override
    {
        lc_data_destroy();
        platform_user_store_install(false);
        reset_play_mode();
        create_system_data();
    }
    // Every step of the stage cleared in the area (4 area A, 504 area B).
    void clear_stage(int32_t stage, int32_t area = 4)
    {
        // Each stage has ten bytes, so stage 4 step 2 in area A is byte 4 + 40 + 2 = 46. The value
        // 3 joins win (1) and condition (2). Writing it directly pays no points and opens no
        // stage.
        for (int32_t i = 0; i < lc_stage_step_count(stage); ++i) block_[area + 10 * stage + i] = 3;
    }
    // Two bytes per stage, low byte first: 44 and 1 read as 300.
    uint16_t points(int32_t stage) const { return uint16_t(block_[1004 + 2 * stage] | block_[1005 + 2 * stage] << 8); }
    uint8_t* block_ = nullptr;
};

TEST_F(LicenceProgress, ABlockResetsToTwoAndZeros)
{
    EXPECT_EQ(block_[0], 2);
    for (int32_t i = 1; i < kLcProgressSize; ++i) ASSERT_EQ(block_[i], 0) << i;
}

TEST_F(LicenceProgress, StepBytesClearStagesInTheActiveArea)
{
    // Stage 4 has three steps.
    lc_store_result(3, 4, 0);
    lc_store_result(3, 4, 1);
    lc_store_result(1, 4, 2);
    EXPECT_FALSE(lc_stage_cleared(4, 3));
    EXPECT_EQ(lc_stage_cleared_now(4), 0);
    // Results add up as bits: the 1 stored before and this 2 make 3, which clears the step and
    // with it the stage.
    lc_store_result(2, 4, 2);
    EXPECT_TRUE(lc_stage_cleared(4, 3));
    EXPECT_EQ(lc_stage_cleared_now(4), 1);
    // With no steps to test, a stage counts as cleared; a count above ten is refused.
    EXPECT_TRUE(lc_stage_cleared(9, 0));
    EXPECT_FALSE(lc_stage_cleared(4, 11));
    // Out of range and negative arguments write and read nothing.
    const std::vector<uint8_t> before(block_, block_ + kLcProgressSize);
    // Without the range checks these would hit other data: stage 4 step 10 is stage 5's first
    // byte, stage 50 is the start of area B, and stage 0 step -1 is the final flag.
    for (auto [stage, step] : {std::pair{4, 10}, {50, 0}, {-1, 0}, {0, -1}, {-5, -5}}) lc_store_result(3, stage, step);
    EXPECT_EQ(std::vector<uint8_t>(block_, block_ + kLcProgressSize), before);
    EXPECT_FALSE(lc_stage_cleared(-1, 0));
    EXPECT_FALSE(lc_stage_cleared_in(-1, block_));
    EXPECT_EQ(lc_stage_cleared_now(-3), 0);
    EXPECT_FALSE(lc_stage_unlocked(-1));
    // The expert flag switches to area B.
    block_[1] = 1;
    // The three clears above sit in area A, so the same stage reads as not cleared here.
    EXPECT_FALSE(lc_stage_cleared(4, 3));
    lc_store_result(3, 4, 0);
    EXPECT_EQ(block_[504 + 40], 3);
}

TEST_F(LicenceProgress, ClearsOpenTheNextStageAndTheFinalFlag)
{
    block_[2] = 7;
    clear_stage(4);
    lc_record_stage_progress(4, 3);
    EXPECT_EQ(block_[2], 7);  // an earlier stage opens nothing
    clear_stage(7);
    lc_record_stage_progress(7, 3);
    EXPECT_EQ(block_[2], 8);
    EXPECT_TRUE(lc_stage_unlocked(8));
    EXPECT_FALSE(lc_stage_unlocked(9));
    lc_record_stage_progress(8, 5);  // not cleared
    EXPECT_EQ(block_[2], 8);

    block_[2] = 49;
    clear_stage(49);
    lc_record_stage_progress(49, 10);
    // 50 is one past the last stage: it marks the end and unlocks nothing itself.
    EXPECT_EQ(block_[2], 50);
    EXPECT_EQ(block_[3], 1);
    EXPECT_FALSE(lc_stage_unlocked(50));
    for (auto [stage, count] : {std::pair{-1, 3}, {50, 3}, {3, 11}, {3, -1}}) lc_record_stage_progress(stage, count);
    EXPECT_EQ(block_[2], 50);
}

// Each step pays its win points once and its condition points once, in the run that earns them.
TEST_F(LicenceProgress, PointsArePaidOnce)
{
    lc_store_result(1, 0, 0);
    lc_record_result();
    EXPECT_EQ(points(0), 10);
    // Bit 4 marks the win points as paid, which is why the second call adds nothing; bit 8 does
    // the same for the condition points.
    EXPECT_EQ(block_[4], 1 | 4);
    lc_record_result();
    EXPECT_EQ(points(0), 10);
    lc_store_result(2, 0, 0);
    lc_store_result(3, 0, 1);
    lc_record_result();
    // 10 already paid, 5 for step 0's condition, and 10 + 5 for step 1.
    EXPECT_EQ(points(0), 30);
    EXPECT_EQ(block_[4], 15);
    EXPECT_EQ(block_[5], 15);
    lc_set_current_index(-1);
    lc_record_result();
    EXPECT_EQ(points(0), 30);
}

TEST_F(LicenceProgress, UnlocksFollowTheClearedCount)
{
    platform_user_store_install(true);
    get_system_data()->user_ids[0] = get_primary_user();
    get_system_data()->user_valid[0] = 1;
    set_play_mode(2);
    struct Case {
        int32_t cleared;
        std::vector<int> reported;
    } cases[] = {{1, {6}}, {5, {6, 7}}, {10, {6, 7, 8}}, {50, {6, 7, 8, 80}}};
    for (const Case& c : cases) {
        platform_user_store_install(true);
        // With the bits cleared, each case reports its unlocks afresh. Stage clears carry over
        // between cases, so the counts must rise.
        get_system_data()->users[0].unlock_bits = 0;
        for (int32_t n = 0; n < c.cleared; ++n) clear_stage(n);
        lc_record_stage_progress(0, 5);
        size_t count = 0;
        const int* reported = platform_reported_unlocks(&count);
        EXPECT_EQ(std::vector<int>(reported, reported + count), c.reported) << c.cleared;
    }
}

TEST_F(LicenceProgress, ClassesByClearedCount)
{
    // The edges matter: 4 is class 2 but 5 is class 3, negative counts give class 0, and class 14
    // is the top however high the count.
    struct Case {
        int32_t count, cls;
    } cases[] = {{-3, 0}, {0, 0}, {1, 1}, {4, 2}, {5, 3}, {49, 10}, {50, 11}, {99, 13}, {100, 14}, {150, 14}};
    for (const Case& c : cases) EXPECT_EQ(lc_class_of_count(c.count), c.cls) << c.count;
    EXPECT_EQ(lc_class_threshold(11), 50);
    EXPECT_EQ(lc_class_threshold(15), 0);
    EXPECT_EQ(lc_class_value(0), 54393);
    EXPECT_EQ(lc_class_value(100), 54395);

    // Both areas count: 50 stage-areas make class 11.
    for (int32_t n = 0; n < 25; ++n) {
        clear_stage(n, 4);
        clear_stage(n, 504);
    }
    EXPECT_EQ(lc_cleared_count(block_), 50);
    // The same 50 clears give no next threshold while the expert flag is off, and 60 once it is
    // on.
    EXPECT_EQ(lc_next_class_threshold(), -1);
    block_[1] = 1;
    EXPECT_EQ(lc_next_class_threshold(), 60);
    EXPECT_TRUE(lc_stage_cleared_in(24, block_));
    lc_load_progress();
    EXPECT_EQ(lc_cleared_count(lc_progress_block()), 50);
}

}  // namespace
