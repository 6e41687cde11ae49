// The stage select's random bag, its pre-pick and the choice at the cursor, on the select
// screens' layout scenes.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "arcade/src/select/sel_common.h"
#include "arcade/src/select/sel_stage.h"
#include "port/frame_timer.h"
#include "port/task.h"
#include "tests/aet/aet_root.h"

namespace {

// The grid's stages without the random cell.
const std::set<int32_t> kGridStages = {14, 6, 15, 10, 7, 8, 40, 17, 19, 11, 9, 5, 4, 13, 20, 39, 16, 18, 12, 21};

TEST(SelStageBag, TwentyPicksGiveEveryGridStageOnceThenTheBagRefills)
{
    reset_random_stage_bag();
    std::set<int32_t> picked;
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(picked.insert(pick_random_stage()).second) << i;
    EXPECT_EQ(picked, kGridStages);
    EXPECT_EQ(kGridStages.count(pick_random_stage()), 1u);
    // Stage 21 stands for 21..24: the random stage of a caller outside the screens resolves it.
    reset_random_stage_bag();
    std::set<int32_t> resolved;
    for (int i = 0; i < 20; ++i) resolved.insert(get_stage_or_random());
    EXPECT_EQ(resolved.count(21) + resolved.count(22) + resolved.count(23) + resolved.count(24), 1u);
    EXPECT_EQ(find_stage_cell(41)->x, 3);
    EXPECT_EQ(find_stage_cell(3), nullptr);
}

class SelStageScreen : public ::testing::Test, protected aet_test::AetRoot {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(start());
        common = get_sel_common();
        ASSERT_NE(common, nullptr);
        common->init();
        stage.cursor.init();
    }
    void TearDown() override
    {
        finish(stage);
        common->dest();
    }
    // Ends a stage select whose cursor task was started: the kill runs the cursor's dest.
    static void finish(TaskSelStage& s)
    {
        s.dest();
        for (int i = 0; i < 3; ++i) ctrl_task();
        s.cursor.dest();
    }
    TaskSelCommon* common = nullptr;
    TaskSelStage stage;
};

TEST_F(SelStageScreen, TheRandomCellGivesThePrePickAndStage21ResolvesOnDeciding)
{
    reset_random_stage_bag();
    stage.preselect_random();
    const int32_t pre = stage.random_stage;
    EXPECT_EQ(stage.selection, pre);
    stage.state = 0;
    stage.ctrl();  // the sets are absent: nothing loads, the screen opens
    ASSERT_EQ(stage.state, 1);
    stage.state = 2;
    ASSERT_TRUE(stage.activate_side(0));
    EXPECT_FALSE(stage.activate_side(0));
    EXPECT_EQ(common->get_time(), 1200);
    stage.cursor.ctrl();
    EXPECT_EQ(stage.cursor.get_value(0), 41);
    // The time runs out on the random cell: the cursor decides there and the stage is the pre-pick.
    common->set_time(0);
    for (int i = 0; i < 3 && stage.state == 2; ++i) {
        stage.ctrl();
        stage.cursor.ctrl();
    }
    EXPECT_EQ(stage.state, 3);
    EXPECT_EQ(stage.selection, pre);
    // Deciding on the cell of 21 gives one of 21..24.
    TaskSelStage other;
    other.cursor.init();
    other.state = 0;
    other.ctrl();
    other.state = 2;
    const SelGridEntry* vexal = find_stage_cell(21);
    other.cursor.activate(0, vexal->x, vexal->y);
    other.cursor.ctrl();
    other.ctrl();
    EXPECT_EQ(other.selection, 21);
    other.cursor.place(0, vexal->x, vexal->y, true);
    other.cursor.ctrl();
    other.ctrl();
    EXPECT_EQ(other.state, 3);
    EXPECT_GE(other.selection, 21);
    EXPECT_LE(other.selection, 24);
    finish(other);
}

}  // namespace
