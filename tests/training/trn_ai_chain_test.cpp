// The training dummy in the fighters' task chain: "ROB_AI" binds a dummy to each fighter and
// updates it every frame, and the fighter input builder takes the dummy's word before the AI
// brain and the pad; the training's fighter operations on a fighter of the sample root.
#include <gtest/gtest.h>

#include "arcade/src/ctrl/rob_ctrl_handle.h"
#include "arcade/src/ctrl/rob_ctrl_task.h"
#include "arcade/src/training/trn_ai.h"
#include "arcade/src/training/trn_state_ctrl.h"
#include "tests/support/rob_match_fixture.h"

namespace {

class TrnAIChain : public RobMatchFixture {
protected:
    void start_fight()
    {
        start_versus();
        ASSERT_NE(trn_ai_find(1), nullptr);
        robs_->set_control_mode(4);
        handle_ = get_rob_ctrl_handle(1);
        ASSERT_NE(handle_, nullptr);
    }
    int32_t built() { return int32_t(handle_->get_input()); }
    RobCtrlHandle* handle_ = nullptr;
};

TEST_F(TrnAIChain, TheDummyDrivesItsFighterFromTheChain)
{
    start_fight();
    EXPECT_EQ(trn_ai_find(1)->fighter, robs_->get_rob(1));
    EXPECT_EQ(trn_state_ctrl_list()->operator[](1).state, &robs_->get_rob(1)->state);
    trn_ai_set_mode(1, 3, 0, -1, 0, 0);
    run(1);
    for (int i = 0; i < 30; ++i) {
        run(1);
        EXPECT_EQ(built(), 0x1) << i;
    }
    // A recorded take reaches the fighter frame for frame.
    trn_ai_set_mode(1, 12, 0, -1, 0, 0);
    const TrnAICsw take[] = {{0x40000012, 3}, {0x50000004, 2}, {0, -1}};
    ASSERT_TRUE(trn_ai_play_list(1, take));
    std::vector<int32_t> words;
    for (int i = 0; i < 6; ++i) {
        run(1);
        words.push_back(built());
    }
    EXPECT_EQ(words, (std::vector<int32_t>{0x12, 0x12, 0x12, 0x04, 0x04, 0}));
    // The chain's end empties the map.
    robs_->close_rob_tasks();
    run(4);
    EXPECT_EQ(trn_ai_find(1), nullptr);
    EXPECT_FALSE(trn_ai_active(1));
}

TEST_F(TrnAIChain, CountDownAndDemonstrationInTheFight)
{
    start_fight();
    RobImpl* rob = robs_->get_rob(1);
    ASSERT_LE(rob->state.results.opponent_distance, 2.0f);
    trn_ai_set_mode(1, 4, 23, -1, 0, 0);
    std::vector<int32_t> counts;
    std::vector<int32_t> words;
    for (int i = 0; i < 64; ++i) {
        run(1);
        counts.push_back(trn_ai_find(1)->count_value);
        words.push_back(built());
    }
    size_t first = 0;
    while (first < counts.size() && counts[first] == -1) ++first;
    ASSERT_LT(first + 60, counts.size());
    for (size_t f = 0; f < 60; ++f) {
        EXPECT_EQ(counts[first + f], f < 19 ? 3 : f < 39 ? 2 : f < 59 ? 1 : 0) << f;
        if (f < 59) {
            EXPECT_EQ(words[first + f], 0) << f;
        }
    }
    EXPECT_EQ(words[first + 59], 0x02);
    EXPECT_EQ(words[first + 60], 0x02);
}

TEST_F(TrnAIChain, TheTrainingFighterOperations)
{
    start_fight();
    RobDetail* d = robs_->get_rob_detail(1);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->is_ctrl_training());
    EXPECT_EQ(d->get_trn_sub_record(), robs_->get_rob(1)->state.shape.wall_range);
    // Character 2 has two stances: 2 and -1 give stance 0.
    struct Case {
        int32_t stance;
        int32_t want;
    } cases[] = {{1, 1}, {2, 0}, {-1, 0}, {256, 0}};
    for (const Case& c : cases) {
        d->set_trn_stance(c.stance, true);
        EXPECT_EQ(d->get_kamae(), c.want) << c.stance;
        EXPECT_EQ(d->get_action_state(), 2);
        EXPECT_EQ(d->get_state_head()[0], 0);
        EXPECT_EQ(d->get_motion_id(), robs_->get_rob(1)->get_motion_for_action(0));
        run(1);
    }
    d->set_trn_stance(0, false);
    d->set_trn_stand();
    EXPECT_EQ(d->get_motion_id(), robs_->get_rob(1)->get_motion_for_action(1));
    EXPECT_EQ(d->get_control_mode(), 4);
    d->play_trn_action_72();
    EXPECT_EQ(robs_->get_rob(1)->state.action.slots[4].kind, 9);
    EXPECT_EQ(robs_->get_rob(1)->state.action.slots[4].value, -1);
}

}  // namespace
