// The fighter chain run twice in-process from the same placement, seeds and scripted inputs, on
// a small stage, with attacks traded and throws contested: both fighters' current and previous
// states come out the same to the bit, and one changed input makes the runs differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "arcade/src/rob/rob_load.h"
#include "arcade/src/rob/rob_hit_work.h"
#include "arcade/src/rob/rob_management.h"
#include "port/frame_timer.h"
#include "port/hook.h"
#include "port/random_stream.h"
#include "port/task.h"
#include "tests/support/rob_coli_stage.h"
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
        // Attacks of both fighters in the same frame, standing close: trades and single hits.
        if (step % 41 == 13) {
            for (RobImpl* rob : {a, b}) {
                RobState& s = rob->state;
                s.mhd.attack_kind = 2;
                s.mhd.damage = s.mhd.damage_scaled = uint16_t(step % 3 == 0 ? 12 : 10);
                s.head.attack_state |= 0x02u;
                s.mhd.attack_kind2 = 37;  // every sphere attacks
                s.mhd.flags[0] |= 1u << 14;
                s.mot.attack_phase = 1;
                s.mhd.attack_end = s.mot.motion_frame + 3.0f;
                s.action.hit_bits &= uint8_t(~0x01);
            }
            b->state.place.position[0] = a->state.place.position[0] + 0.3f;
            const float frame = std::min(a->state.mot.motion_frame, b->state.mot.motion_frame);
            a->state.mot.motion_frame = b->state.mot.motion_frame = frame;  // equal frames trade
        }
        // Throw attempts of both fighters in the same frame: the contest draws from stream 1.
        if (step % 53 == 30) {
            a->post_request(5, a->state.mot.motion_id, nullptr, 0);
            b->post_request(5, b->state.mot.motion_id, nullptr, 0);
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
        const RobColiStageField stage(rob_coli_stage_image());  // the fighters touch on a floor
        hits_ = HitCounts{};
        hook_add(21, &RobChainTest::count_hit, &hits_, 1);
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
        hook_remove(21, &RobChainTest::count_hit, &hits_);
        robs_->close_rob_tasks();
        run(4);
        return states;
    }
    struct HitCounts {
        int hits = 0;
        int trades = 0;
    };
    static void count_hit(void* object, void* argument)
    {
        auto* counts = static_cast<HitCounts*>(object);
        ++counts->hits;
        if (static_cast<HitEvent*>(argument)->attacker->state.action.hit_bits & 0x02) ++counts->trades;
    }
    HitCounts hits_;
};

TEST_F(RobChainTest, SameInputsGiveTheSameStates)
{
    const auto first = run_match(-1);
    const HitCounts hits = hits_;
    const auto second = run_match(-1);
    // The run had hits and trades, the same in both runs.
    EXPECT_GT(hits.hits, hits.trades);
    EXPECT_GT(hits.trades, 0);
    EXPECT_EQ(hits_.hits, hits.hits);
    EXPECT_EQ(hits_.trades, hits.trades);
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
