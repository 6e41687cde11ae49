// The brains in the fighters' task chain: "ROB_AI" binds them to the two fighters and hears the
// round events, a computer-controlled fighter's brain drives it from the round start on while
// the human's brain watches, and the chain's end switches both off.
#include <gtest/gtest.h>

#include "arcade/src/ai/ai_brain.h"
#include "arcade/src/ai/ai_rob.h"
#include "port/hook.h"
#include "tests/support/rob_match_fixture.h"

namespace {

using AiChain = RobMatchFixture;

TEST_F(AiChain, AComputerFighterIsDrivenFromTheRoundStartUntilTheChainEnds)
{
    start_versus();
    RobImpl* a = robs_->get_rob(0);
    RobImpl* b = robs_->get_rob(1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(ai_brain(0), nullptr);
    EXPECT_EQ(ai_brain(0)->own, a->detail);
    EXPECT_EQ(ai_brain(1)->own, b->detail);
    EXPECT_EQ(ai_brain(0)->opponent, ai_brain(1));

    a->control_kind = 1;
    b->control_kind = 0;  // binding the training dummies wrote 1 into both; a round start sets them
    run(3);
    EXPECT_FALSE(ai_is_driving(0));  // off until the round start
    hook_call(5, nullptr);
    run(1);
    EXPECT_TRUE(ai_is_driving(0));
    EXPECT_FALSE(ai_is_driving(1));
    EXPECT_EQ(ai_brain(0)->state, kAiStartKamae);
    hook_call(6, nullptr);
    int guarded = 0;
    for (int i = 0; i < 120; ++i) {
        run(1);
        const uint32_t w = ai_get_input_bits(0);
        if (w == 0x1 || w == 0x21) ++guarded;
        EXPECT_EQ(ai_get_input_bits(1), 0u);
    }
    EXPECT_NE(ai_brain(0)->state, kAiStartKamae);
    EXPECT_GT(guarded, 0);  // without learned data the brain guards

    hook_call(8, nullptr);  // the round is decided: a brain of any character but 3 stops
    run(1);
    EXPECT_FALSE(ai_is_driving(0));
    hook_call(5, nullptr);
    run(1);
    EXPECT_TRUE(ai_is_driving(0));
    robs_->close_rob_tasks();
    run(4);
    EXPECT_FALSE(ai_is_driving(0));
}

}  // namespace
