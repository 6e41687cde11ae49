// The training's take record, the start distances by ring kind and the training entry points
// while no training runs.
#include <gtest/gtest.h>

#include "arcade/src/training/training_start.h"
#include "arcade/src/training/trn_free_mng.h"
#include "arcade/src/training/trn_mng.h"

namespace {

TEST(TrnRecWork, RunsOfEqualWordsDropTheFirstFrameAndStopWhenFull)
{
    auto* take = new TrnRecWork();
    EXPECT_FALSE(take->holds_take());
    for (int i = 0; i < 70000; ++i) take->record(0x40000010);
    EXPECT_TRUE(take->holds_take());
    EXPECT_EQ(take->entry(0).input, 0x40000010);
    EXPECT_EQ(take->entry(0).frames, 65535);
    EXPECT_EQ(take->entry(1).frames, 4464);
    EXPECT_EQ(take->entry(2).frames, -1);
    // Indexes outside the table read run 0, negative ones too.
    EXPECT_EQ(take->entry(512).frames, 65535);
    EXPECT_EQ(take->entry(-1).frames, 65535);

    take->reset();
    for (int i = 0; i < 2000; ++i) take->record(i);
    EXPECT_EQ(take->run_index, 511);
    EXPECT_EQ(take->entry(510).input, 511);  // the first frame (0) was dropped
    EXPECT_EQ(take->entry(511).frames, -1);
    const TrnAICsw last = take->entry(510);
    take->record(12345);
    EXPECT_EQ(take->entry(510).input, last.input);
    EXPECT_EQ(take->entry(510).frames, last.frames);
    delete take;
}

TEST(TrnFreePositions, DistanceByRingKind)
{
    const struct {
        int32_t kind;
        float distance;
    } cases[] = {{0, 6.2f}, {1, 6.2f}, {6, 6.2f}, {2, 4.4f}, {8, 4.4f}, {9, 4.4f},
                 {4, 3.0f}, {5, 1.4f}, {3, 3.4f}, {7, 3.4f}, {-1, 3.4f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(trn_free_ring_distance(c.kind), c.distance) << c.kind;
}

TEST(TrnEntryPoints, NothingRunsOutsideATraining)
{
    EXPECT_FALSE(is_training_running());
    EXPECT_EQ(get_training_kind(), 3);
    EXPECT_EQ(get_training_stage(), -1);
    EXPECT_EQ(get_training_player_side(), 0);
    request_training_reset_position();  // no manager: nothing happens
}

}  // namespace
