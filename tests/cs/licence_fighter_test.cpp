// The challenge's fighter rules: the chain records of kind 15, the early recover frame by its
// three rules, and the slow scale of kind 16.
#include <gtest/gtest.h>

#include "arcade/src/match/game_sequence.h"
#include "arcade/src/rob/rob_bits.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/select/play_mode.h"
#include "cs/licence/lc_fighter.h"
#include "cs/licence_challenge.h"
#include "tests/cs/licence_support.h"
#include "tests/support/rob_script.h"

namespace {

class LicenceFighter : public ::testing::Test {
protected:
    void SetUp() override { lc_reset_fighter_checks(); }
    void TearDown() override { lc_reset_fighter_checks(); }
    // A move of side 0 in action kind 1 whose attack may recover early.
    static lc::ChainFighter move(int32_t motion, int32_t chain = -1)
    {
        lc::ChainFighter f;
        f.side = 0;
        f.action_kind = 1;
        f.motion = motion;
        f.type34_frame = chain;
        f.motion_frame = 2.0f;
        f.early_recovery = 20.0f;
        f.recover_frame = 40.0f;
        f.attack_phase = 1;
        f.state_bit14 = true;
        return f;
    }
};

TEST_F(LicenceFighter, ARepeatedMoveSpoilsTheChain)
{
    float frame = 0.0f;
    EXPECT_TRUE(lc::lc_special_check(move(10, 15), &frame));
    EXPECT_TRUE(lc::lc_special_check(move(11, 16), &frame));
    EXPECT_FALSE(lc_fighter_failed(0));
    EXPECT_FALSE(lc::lc_special_check(move(10, 15), &frame));
    EXPECT_TRUE(lc_fighter_failed(0));
    EXPECT_FALSE(lc_fighter_flag(0));
    // From then on nothing is recorded and the recover frame is never shortened.
    EXPECT_FALSE(lc::lc_special_check(move(12, 30), &frame));
    EXPECT_EQ(lc_fighter_move_count(0), 3);
    lc_reset_fighter_check(0);
    EXPECT_TRUE(lc::lc_special_check(move(10, 15), &frame));
}

TEST_F(LicenceFighter, TheHundredthMoveSetsFailedAndEmptiesTheCount)
{
    for (int32_t m = 0; m < 99; ++m) lc::lc_record_move(move(100 + m));
    EXPECT_EQ(lc_fighter_move_count(0), 99);
    EXPECT_TRUE(lc_fighter_recorded(0));
    lc::lc_record_move(move(500));
    EXPECT_TRUE(lc_fighter_failed(0));
    EXPECT_FALSE(lc_fighter_recorded(0));
    EXPECT_EQ(lc_fighter_move_count(0), 0);
}

TEST_F(LicenceFighter, MovesThatAreNotRecorded)
{
    lc::lc_record_move(move(1));
    EXPECT_TRUE(lc_fighter_recorded(0));
    lc::ChainFighter marked = move(2);
    marked.has_type6 = true;  // never recorded; `recorded` keeps its value
    lc::lc_record_move(marked);
    EXPECT_TRUE(lc_fighter_recorded(0));
    EXPECT_EQ(lc_fighter_move_count(0), 1);
    lc::ChainFighter other = move(3);
    other.action_kind = 4;  // not an action kind of moves
    lc::lc_record_move(other);
    EXPECT_FALSE(lc_fighter_recorded(0));
    EXPECT_EQ(lc_fighter_move_count(0), 1);
    lc::lc_record_move(move(4));
    EXPECT_EQ(lc::fighter_check(0)->entries[1].chain_frame, -1.0f);  // no type-34 or type-2 entry
}

// The chain frame when there is one (one past the early recovery when it lies below it); else
// with state bit 6 the span's 0.4 rounded half up; else one past the early recovery.
TEST_F(LicenceFighter, TheThreeRecoverFrameRules)
{
    struct Case {
        int32_t chain;
        bool bit6;
        float early, later;
        float expected;
    } cases[] = {
        {30, false, 20.0f, 40.0f, 30.0f},
        {12, false, 20.0f, 40.0f, 21.0f},
        {-1, true, 20.0f, 40.0f, 28.0f},   // 0.4 x 20 = 8
        {-1, true, 20.0f, 23.75f, 22.0f},  // 0.4 x 3.75 = 1.5, rounded up to 2
        {-1, true, 20.0f, 23.5f, 21.0f},   // 0.4 x 3.5 = 1.4
        {-1, true, 20.0f, 20.5f, 21.0f},   // at least 1
        {-1, false, 20.0f, 40.0f, 21.0f},
    };
    int32_t motion = 1;
    for (const Case& c : cases) {
        lc_reset_fighter_checks();
        lc::ChainFighter f = move(motion++, c.chain);
        f.state_bit6 = c.bit6;
        f.early_recovery = c.early;
        f.recover_frame = c.later;
        float frame = -1.0f;
        EXPECT_TRUE(lc::lc_special_check(f, &frame));
        EXPECT_FLOAT_EQ(frame, c.expected) << c.chain << " " << c.later;
        EXPECT_TRUE(lc_fighter_flag(0));
        EXPECT_FLOAT_EQ(lc_fighter_value(0), c.later);  // the recover frame before the check
    }
    // Classes 12 and 14, no attack phase or no state bit 14: the recover frame stays.
    for (auto change : {+[](lc::ChainFighter& f) { f.move_class = 12; }, +[](lc::ChainFighter& f) { f.move_class = 14; },
                        +[](lc::ChainFighter& f) { f.attack_phase = 0; }, +[](lc::ChainFighter& f) { f.state_bit14 = false; }}) {
        lc_reset_fighter_checks();
        lc::ChainFighter f = move(7, 30);
        change(f);
        float frame = -1.0f;
        EXPECT_FALSE(lc::lc_special_check(f, &frame));
        EXPECT_EQ(frame, -1.0f);
        EXPECT_FALSE(lc_fighter_flag(0));
    }
    // The chain ends once the motion frame reaches the stored recover frame.
    lc_reset_fighter_checks();
    lc::lc_special_check(move(8, 30), nullptr);
    lc_chain_end_check(0, 39.0f);
    EXPECT_EQ(lc_fighter_move_count(0), 1);
    lc_chain_end_check(0, 40.0f);
    EXPECT_EQ(lc_fighter_move_count(0), 0);
}

TEST_F(LicenceFighter, SlowScaleFactors)
{
    EXPECT_FLOAT_EQ(lc_scale_factor(0), 0.5f);
    EXPECT_FLOAT_EQ(lc_scale_factor(1), 0.6f);
    EXPECT_FLOAT_EQ(lc_scale_factor(2), 0.7f);
    EXPECT_FLOAT_EQ(lc_scale_factor(5), 0.5f);
    const uint32_t slow[4] = {0x400u, 0, 0, 0}, plain[4] = {0x3FFu, 0, 0, 0};
    EXPECT_TRUE(lc_motion_scaled(slow));
    EXPECT_FALSE(lc_motion_scaled(plain));
    EXPECT_FALSE(lc_motion_scaled(nullptr));
    // Outside a challenge game neither rule applies.
    EXPECT_FALSE(lc_step_is_type15());
    EXPECT_FALSE(lc_step_is_type16());
}

// In the fighters' frame: a fighter that starts an attack in action kind 1 during a kind-15
// step gets the early recover frame before its other work; the chain ends once the motion frame
// reaches the move's normal recover frame. Other kinds leave the recover frame alone.
TEST_F(LicenceFighter, TheFightersFrameRunsTheChainCheckInKindFifteenSteps)
{
    set_play_mode(2);
    ASSERT_TRUE(create_game_sequence(0));
    RobImpl a, b;
    place_pair(a, b);
    TaskRobBase base;
    base.robs = {&a};
    // An attack move just started: action kind 1, attack end 20, recover frame 40.
    const auto start_attack = [&] {
        ScriptedMotion m;
        m.attack_start = 10.0f;
        m.attack_end = 20.0f;
        m.recover = 40.0f;
        script_motion(a, 10, m);
        a.state.action.slots[0].kind = 1;
        a.state.action.action_substate = 1;  // the attack runs: its handler starts nothing
        a.state.mhd.has_attack = 1;
        set_flag_of(a.state.mhd.head_flags, 14, true);
        a.state.mot.motion_state_bits |= 0x10;
    };
    struct Case {
        int32_t kind;
        float recover;  // after the frame
        int32_t moves;  // in side 0's chain
    } cases[] = {{15, 21.0f, 1}, {16, 40.0f, 0}, {21, 40.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        lc_reset_fighter_checks();
        licence_test::one_step(c.kind, 0);
        start_attack();
        EXPECT_EQ(lc_step_is_type15(), c.kind == 15);
        base.ctrl();
        EXPECT_FLOAT_EQ(a.state.mhd.recover_frame, c.recover);
        EXPECT_EQ(lc_fighter_move_count(0), c.moves);
        EXPECT_EQ(lc_fighter_flag(0), c.kind == 15);
    }
    // Kind 15: the chain stays while the move runs before its normal recovery, and ends at it.
    licence_test::one_step(15, 0);
    lc_reset_fighter_checks();
    start_attack();
    base.ctrl();
    a.state.mot.motion_state_bits &= uint8_t(~0x10);
    a.state.mot.motion_frame = 38.0f;
    base.ctrl();
    EXPECT_EQ(lc_fighter_move_count(0), 1);
    a.state.mot.motion_frame = 40.0f;
    base.ctrl();
    EXPECT_EQ(lc_fighter_move_count(0), 0);
    base.robs.clear();
    destroy_game_sequence();
    lc::DB::get_data()->release();
    reset_play_mode();
}

}  // namespace
