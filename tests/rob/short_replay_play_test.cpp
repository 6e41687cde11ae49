// A scripted fight recorded by the fighter chain and played back: both fighters are re-posed
// from the ring to the bit, every recorded hit event fires once per played frame, a knock-out
// loops three times, and the drink points and the match clock come back afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/src/rob/rob_hit_work.h"
#include "arcade/src/rob/short_replay.h"
#include "port/hook.h"
#include "port/random_stream.h"
#include "tests/support/rob_coli_stage.h"
#include "tests/support/rob_match_fixture.h"

namespace {

class ShortReplayPlayback : public RobMatchFixture {
protected:
    static void count_hit(void* object, void* argument)
    {
        auto* seen = static_cast<std::vector<int16_t>*>(object);
        seen->push_back(static_cast<HitEvent*>(argument)->damage);
    }
    // Both fighters swing at each other close up every few frames, so hits land and get recorded.
    static void script(int step, RobImpl* a, RobImpl* b)
    {
        if (step % 23 == 4) a->post_request(3, 3, nullptr, 0);
        if (step % 31 == 9) b->post_request(9, 5, nullptr, 0);
        if (step % 17 != 5) return;
        for (RobImpl* rob : {a, b}) {
            RobState& s = rob->state;
            s.mhd.attack_kind = 2;
            s.mhd.damage = s.mhd.damage_scaled = uint16_t(5 + step % 7);
            s.head.attack_state |= 0x02u;
            s.mhd.attack_kind2 = 37;
            s.mhd.flags[0] |= 1u << 14;
            s.mot.attack_phase = 1;
            s.mhd.attack_end = s.mot.motion_frame + 3.0f;
            s.action.hit_bits &= uint8_t(~0x01);
        }
        b->state.place.position[0] = a->state.place.position[0] + 0.3f;
    }

};

TEST_F(ShortReplayPlayback, ARecordedFightPlaysBackWithItsKnockOutLoop)
{
    struct Case {
        int32_t knock_out_step;
        int32_t loop_start;
    };
    // Deep in the window the loop starts 15 frames before the mark; near its start, at the start.
    for (const Case c : {Case{150, 135}, Case{10, 0}}) {
        SCOPED_TRACE(c.knock_out_step);
        start_versus();
        random_seed(20261217, 1);
        RobImpl* a = robs_->get_rob(0);
        RobImpl* b = robs_->get_rob(1);
        robs_->set_round_start(0, 0, 221, 221);
        const RobColiStageField stage(rob_coli_stage_image());
        short_replay_set_record();
        for (int step = 0; step < 200; ++step) {
            script(step, a, b);
            if (step == c.knock_out_step) {
                struct {
                    RobImpl* rob;
                    int32_t flag;
                } ko{b, 1};
                hook_call(29, &ko);
            }
            run(1);
        }
        short_replay_play_last(-1);
        ShortReplayCursors k{};
        ASSERT_TRUE(short_replay_get_cursors(&k));
        ASSERT_EQ(k.play_start, 0);
        ASSERT_EQ(k.play_end, 199);

        a->state.action.drank_point = 7;
        b->state.action.drank_point = 9;
        std::vector<int16_t> hits;
        hook_add(22, &ShortReplayPlayback::count_hit, &hits, 1);
        short_replay_set_play_plain();
        std::vector<int32_t> played;
        std::vector<int16_t> expected_hits;
        int32_t saved_time = -1;
        for (int guard = 0; short_replay_get_state() != 0 && guard < 400; ++guard) {
            ASSERT_TRUE(short_replay_get_cursors(&k));
            const int32_t index = k.read_cursor;
            if (played.empty()) saved_time = robs_->get_vs_time();
            if (played.size() == 1) {
                EXPECT_NE(robs_->get_vs_time(), saved_time + 1);  // the cut set the recorded clock
            }
            run(1);
            played.push_back(index);
            for (RobImpl* rob : {a, b}) {
                const RSRData& r = *short_replay_get_record(rob->player_index, index);
                if (r.flags_b & 0x01) expected_hits.push_back(r.hit_event.damage);
                if (short_replay_get_state() == 0) continue;  // the last frame ends with the reset
                const RobState& s = rob->state;
                ASSERT_EQ(std::memcmp(s.place.position, r.position, sizeof(r.position)), 0) << index;
                ASSERT_EQ(std::memcmp(s.place.base_position, r.base_position, sizeof(r.position)), 0) << index;
                ASSERT_EQ(s.place.facing, r.facing) << index;
                ASSERT_EQ(std::memcmp(&s.mot.motion_frame, &r.motion_frame, sizeof(float)), 0) << index;
                ASSERT_EQ(s.action.drank_point, r.drank_point) << index;
            }
            // Once the loop is armed its two repeats count in the length.
            if (index == 180) {
                EXPECT_EQ(short_replay_length(), 199 + 60);
            }
        }
        hook_remove(22, &ShortReplayPlayback::count_hit, &hits);

        // 0 up to the loop's end, the loop twice more, then on to the end of the window.
        std::vector<int32_t> expected;
        for (int32_t i = 0; i < c.loop_start + 30; ++i) expected.push_back(i);
        for (int pass = 0; pass < 2; ++pass)
            for (int32_t i = c.loop_start; i < c.loop_start + 30; ++i) expected.push_back(i);
        for (int32_t i = c.loop_start + 30; i < 200; ++i) expected.push_back(i);
        EXPECT_EQ(played, expected);
        EXPECT_FALSE(expected_hits.empty());
        EXPECT_EQ(hits, expected_hits);
        EXPECT_EQ(short_replay_get_state(), 0);
        EXPECT_EQ(a->state.action.drank_point, 7);
        EXPECT_EQ(b->state.action.drank_point, 9);
        // The clock as the playback found it, counted on by the one clock step of the last frame.
        EXPECT_EQ(robs_->get_vs_time(), saved_time + 1);
        robs_->close_rob_tasks();
        run(4);
    }
}

}  // namespace
