// The fighter chain run twice in-process from the same placement, seeds and scripted inputs:
// both fighters' current and previous states come out the same to the bit, and one changed
// input makes the runs differ.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "arcade/src/rob/rob_load.h"
#include "arcade/src/rob/rob_management.h"
#include "port/frame_timer.h"
#include "port/random_stream.h"
#include "port/task.h"
#include "tests/support/rob_match_fixture.h"
#include "tests/support/rob_script.h"

namespace {

constexpr int kSteps = 400;

class RobChainTest : public RobMatchFixture {
protected:
    // The scripted inputs of one step; `changed` alters the request of one step.
    void script(int step, RobImpl* a, RobImpl* b, int changed)
    {
        static const int32_t kKinds[] = {1, 3, 9, 14, 15, 16, 17, 18, 7, 4, 2, 8, 10, 11, 12, 19};
        if (step % 23 == 4) a->post_request(kKinds[(step / 23) % 16], step == changed ? 8 : 3, nullptr, 0);
        if (step % 31 == 9) b->post_request(kKinds[(step / 31 + 5) % 16], 5, nullptr, uint8_t(step & 1));
        if (step == 60) {
            a->state.action.slow_time = 40.0f;  // slowed frames
            a->state.action.slow_speed = 0.5f;
        }
        if (step == 150) {
            b->state.action.slow_time = 30.0f;  // accelerated frames
            b->state.action.slow_speed = 2.0f;
        }
        if (step % 50 == 20) a->queue_stop(4.0f, float(step % 3), 3.0f, 0, uint8_t(step & 1));
        if (step == 200) a->state.place.velocity[0] = 0.05f;
        if (step == 260) {
            b->set_air_flag();
            b->state.place.velocity[1] = 0.04f;
        }
    }
    // Every step's states of both fighters, current and previous.
    std::vector<std::vector<uint8_t>> run_match(int changed)
    {
        start_versus();
        random_seed(20261217, 1);
        RobImpl* a = robs_->get_rob(0);
        RobImpl* b = robs_->get_rob(1);
        robs_->set_round_start(0, 0, 221, 221);
        std::vector<std::vector<uint8_t>> states;
        for (int step = 0; step < kSteps; ++step) {
            script(step, a, b, changed);
            run(1);
            std::vector<uint8_t> bytes;
            for (const RobState* s : {&a->state, &a->prev_state, &b->state, &b->prev_state}) {
                const std::vector<uint8_t> one = rob_state_bytes(*s);
                bytes.insert(bytes.end(), one.begin(), one.end());
            }
            states.push_back(std::move(bytes));
        }
        robs_->close_rob_tasks();
        run(4);
        return states;
    }
};

TEST_F(RobChainTest, SameInputsGiveTheSameStates)
{
    const auto first = run_match(-1);
    const auto second = run_match(-1);
    ASSERT_EQ(first.size(), size_t(kSteps));
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "step " << i;
    // The fighters did something: their states moved on over the run.
    EXPECT_NE(first.front(), first.back());
    const auto changed = run_match(4 + 23 * 5);
    size_t differ = 0;
    for (size_t i = 0; i < first.size(); ++i) differ += first[i] != changed[i];
    EXPECT_GT(differ, 0u);
    EXPECT_EQ(first[4 + 23 * 5 - 1], changed[4 + 23 * 5 - 1]);  // the same up to the change
}

}  // namespace
