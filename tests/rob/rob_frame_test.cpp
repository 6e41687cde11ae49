// The fighter frame step on fighters of their own: the stop record and the motion speed, the
// next action and the timers, the motion-level steps of the base update, movement, turning,
// guard level and derived flags, and the action step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_bits.h"
#include "fw/prj/prj_numeric.h"
#include "port/hook.h"
#include "arcade/src/match/game_sequence.h"
#include "arcade/src/select/play_mode.h"
#include "tests/cs/licence_support.h"
#include "tests/support/rob_script.h"
#include "arcade/src/motion/bone_data.h"
#include "arcade/src/motion/motion.h"
#include "tests/motion/motion_root.h"
#include "tools/datagen/skeleton_writers.h"

namespace {

class RobFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        place_pair(a_, b_);
        script_motion(a_, 10, ScriptedMotion{});
        script_motion(b_, 10, ScriptedMotion{});
    }
    // One control preparation step for the fighter alone.
    static void control_step(RobImpl& rob)
    {
        rob.run_stop();
        rob.choose_speed();
        rob.step_frame();
    }
    // Fighter a takes off in action kind 7 towards b, standing `gap` away along x, over 27 air
    // frames.
    void rise_towards(float gap)
    {
        a_.state.flags0 &= uint8_t(~kRobAirborne);
        RobActionSlot& cur = a_.state.action.slots[0];
        cur = RobActionSlot{};
        cur.kind = 7;
        cur.request.flags = 0x10;
        a_.state.action.action_substate = 0;
        a_.state.frame.kind7_air_frames = 27.0f;
        a_.state.results.opponent_distance = 1.0f;
        std::memcpy(b_.prev_state.place.base_position, a_.state.place.base_position, 3 * sizeof(float));
        b_.prev_state.place.base_position[0] += gap;
        a_.state.results.opponent_angle = 0;
        a_.state_kind7();
    }
    RobImpl a_;
    RobImpl b_;
};

uint32_t float_bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// ---- control preparation ----

struct StopCase {
    const char* name;
    RobStopRecord stop;
    RobStopRecord queued;
    std::vector<uint8_t> bits2;  // motion_state_bits2 after each frame
};

TEST_F(RobFrameTest, StopRecord)
{
    const StopCase cases[] = {
        {"three stop frames", {3, 0, 0, 0, 0}, {}, {1, 1, 2, 0}},
        {"delay 2, three stop frames", {3, 2, 0, 0, 0}, {}, {0, 1, 1, 1, 2, 0}},
        {"queued stop waits", {2, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {1, 3, 1, 2, 0}},
        {"full stop", {3, 0, 0, 0, 1}, {}, {5, 5, 2, 0}},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        a_.state.mot.pending_stop = c.stop;
        a_.state.mot.queued_stop = c.queued;
        a_.state.mot.motion_frame = 0.0f;
        for (size_t frame = 0; frame < c.bits2.size(); ++frame) {
            const float before = a_.state.mot.motion_frame;
            control_step(a_);
            EXPECT_EQ(a_.state.mot.motion_state_bits2, c.bits2[frame]) << "frame " << frame + 1;
            // A full stop holds the motion frame; any other stop only holds the displayed one.
            EXPECT_EQ(a_.state.mot.motion_frame, (c.bits2[frame] & 4) ? before : before + 1.0f);
        }
    }
    // Nothing of a stop survives a frame in the air.
    a_.state.mot.pending_stop = RobStopRecord{5, 0, 3, 1, 1};
    a_.state.mot.queued_stop = RobStopRecord{5, 0, 3, 1, 1};
    a_.state.flags0 |= kRobAirborne;
    control_step(a_);
    EXPECT_EQ(a_.state.mot.motion_state_bits2, 0);
    EXPECT_EQ(a_.state.mot.pending_stop.stop, 0.0f);
    EXPECT_EQ(a_.state.mot.queued_stop.resume_blend, 0.0f);
}

TEST_F(RobFrameTest, SpeedSynchronisation)
{
    struct Case {
        uint32_t mode;
        int32_t opp_kind;
        uint32_t opp_attack_state;
        float opp_frame;
        float min, max;
        float speed;
    };
    // The fighter is 10 frames before its target frame 20; the opponent's attack starts at 15.
    const Case cases[] = {
        {0x200, 0, 0, 10.0f, 0.5f, 3.0f, 2.0f},  // 10 frames against 5
        {0x200, 0, 0, 10.0f, 0.5f, 1.5f, 1.5f},  // lowered to the maximum
        {0x200, 0, 0, 16.0f, 1.2f, 3.0f, 1.2f},  // reference passed: 1.0, raised to the minimum
        {1, 2, 2, 10.0f, 0.5f, 3.0f, 1.0f},      // column 1 does not apply to attack kind 2
        {1, 1, 2, 10.0f, 0.5f, 3.0f, 2.0f},      // it does to kind 1 while the attack is on
        {1, 1, 0, 10.0f, 0.5f, 3.0f, 1.0f},      // and not while it is off
    };
    for (const Case& c : cases) {
        a_.state.mot.motion_state_bits |= 0x40;
        a_.state.mot.motion_frame = 10.0f;
        a_.state.head.speed_sync = RobSpeedSync{c.mode, 20.0f, 2, 0.0f, c.min, c.max};
        b_.state.mhd.attack_start = 15.0f;
        b_.state.mhd.attack_kind = c.opp_kind;
        b_.state.head.attack_state = c.opp_attack_state;
        b_.state.mot.motion_frame = c.opp_frame;
        a_.choose_speed();
        EXPECT_FLOAT_EQ(a_.state.mot.motion_speed, c.speed) << c.mode << " " << c.opp_frame;
    }
    // Without an opponent the synchronisation ends at once.
    a_.opponent = nullptr;
    a_.choose_speed();
    EXPECT_EQ(a_.state.mot.motion_speed, 1.0f);
    EXPECT_EQ(a_.state.mot.motion_state_bits & 0x40, 0);
}

// ---- action preparation ----

TEST_F(RobFrameTest, PostedRequestBeatsCommandAndMashes)
{
    a_.take_command();
    a_.state.action.slots[2].kind = 4;  // what a controller command gave
    a_.post_request(1, 77, nullptr, 0);
    a_.take_request();
    EXPECT_EQ(a_.state.action.slots[2].kind, 1);
    EXPECT_EQ(a_.state.action.slots[2].value, 77);
    EXPECT_EQ(a_.state.action.slots[4].kind, 0);
    // A mash only counts and marks the frame.
    a_.post_request(13, -1, nullptr, 0);
    a_.take_request();
    EXPECT_EQ(a_.state.action.slots[2].kind, 0);
    EXPECT_EQ(a_.state.frame.mash_now, 1);
    EXPECT_EQ(a_.state.action.mash_count, 1);
    struct Case {
        uint32_t option;
        int32_t action_state;
        float stun, frame;
    };
    const Case cases[] = {
        {3, 0, 6.0f, 5.0f},  // 3 off the stun besides the ordinary frame
        {2, 0, 9.0f, 8.0f},  // the motion moves 3 frames on instead
        {3, 6, 7.0f, 5.0f},  // no ordinary frame in action state 6
        {0, 0, 9.0f, 5.0f},  // the motion does not act on mashes
    };
    for (const Case& c : cases) {
        a_.state.frame.mash_now = 1;
        a_.state.head.mash_option = c.option;
        a_.state.action.slots[0].kind = c.action_state;
        a_.state.action.stun_frames = 10.0f;
        a_.state.mot.motion_frame = 5.0f;
        a_.tick_timers();
        EXPECT_EQ(a_.state.action.stun_frames, c.stun) << c.option << " " << c.action_state;
        EXPECT_EQ(a_.state.mot.motion_frame, c.frame);
    }
}

TEST_F(RobFrameTest, AirTiming)
{
    a_.state.flags0 |= kRobAirborne;
    a_.state.mhd.move_frames[1] = 5.0f;   // air-timing start
    a_.state.mhd.move_frames[2] = 20.0f;  // landing frame
    a_.state.mot.motion_speed = 1.0f;
    // Landing early: the frame goes back by the step it took, frame after frame.
    a_.state.action.air_frames_left = 15.0f;
    for (int i = 0; i < 3; ++i) {
        a_.state.mot.motion_frame = 10.0f;
        a_.fix_air_timing();
        EXPECT_EQ(a_.state.mot.motion_frame, 9.0f);
    }
    // Landing late: half a step more, one and a half in all with the frame step.
    a_.state.action.air_frames_left = 5.0f;
    a_.state.mot.motion_frame = 10.0f;
    a_.fix_air_timing();
    EXPECT_EQ(a_.state.mot.motion_frame, 10.5f);
    // On time, or before the start frame: left alone.
    a_.state.action.air_frames_left = 10.0f;
    a_.state.mot.motion_frame = 10.0f;
    a_.fix_air_timing();
    EXPECT_EQ(a_.state.mot.motion_frame, 10.0f);
    EXPECT_TRUE(a_.state.flags0 & 0x80);
    // Landed since the last pass in the same action: on to the landing frame.
    a_.state.flags0 &= uint8_t(~kRobAirborne);
    a_.state.action.slots[1].kind = a_.state.action.slots[0].kind;
    set_mflag(a_.state, 3, true);
    a_.fix_air_timing();
    EXPECT_EQ(a_.state.mot.motion_frame, 20.0f);
    EXPECT_FALSE(mflag(a_.state, 3));
    EXPECT_FALSE(a_.state.flags0 & 0x80);
}

TEST_F(RobFrameTest, PreviousBlockEqualsCurrent)
{
    a_.state.action.launch_list = {1, 2, 3};
    a_.state.action.hit_motion_list = {9};
    a_.state.mot.motion_frame = 12.5f;
    a_.state.place.position[2] = -0.0f;
    a_.copy_to_previous();
    EXPECT_EQ(rob_state_bytes(a_.prev_state), rob_state_bytes(a_.state));
    a_.state.action.launch_list.push_back(4);
    EXPECT_NE(rob_state_bytes(a_.prev_state), rob_state_bytes(a_.state));
}

// ---- base update: motion-level steps ----

TEST_F(RobFrameTest, EndlessLoop)
{
    for (int32_t count : {0, -1}) {
        ScriptedMotion m;
        m.next_kind = 1;
        m.loop_count = count;
        m.loop_motion = count == 0 ? 5 : -1;
        script_motion(a_, 10, m);
        for (int32_t loop = 1; loop <= 3; ++loop) {
            a_.state.mot.motion_frame = 60.5f;
            a_.on_motion_end();
            EXPECT_EQ(a_.state.mot.motion_id, 10);
            EXPECT_EQ(a_.state.mot.motion_frame, 0.0f);
            EXPECT_EQ(a_.state.mot.loop_count, loop);
        }
    }
}

TEST_F(RobFrameTest, AttackPhasesInOneFrame)
{
    ScriptedMotion m;
    m.attack_start = m.attack_end = m.recover = 5.0f;
    script_motion(a_, 10, m);
    set_flag_of(a_.state.mhd.head_flags, 14, true);
    set_mflag(a_.state, 0, true);
    set_mflag(a_.state, 7, true);
    a_.state.mot.motion_frame = 6.0f;
    a_.update_attack_phase();
    EXPECT_EQ(a_.state.mot.attack_phase, 3);
    EXPECT_TRUE(mflag(a_.state, 2));
    EXPECT_FALSE(mflag(a_.state, 14));  // on and off again
    EXPECT_FALSE(mflag(a_.state, 0));
    EXPECT_FALSE(mflag(a_.state, 7));
    EXPECT_TRUE(a_.state.flags2 & 0x20);
    // With the recover frame at the frame count and a next motion, the flags stay.
    m.recover = 60.0f;
    m.next_kind = 0;
    script_motion(a_, 10, m);
    set_mflag(a_.state, 0, true);
    a_.state.mot.motion_frame = 60.0f;
    a_.update_attack_phase();
    EXPECT_EQ(a_.state.mot.attack_phase, 3);
    EXPECT_TRUE(mflag(a_.state, 0));
}

void count_hook(void* object, void*) { ++*static_cast<int*>(object); }

TEST_F(RobFrameTest, EventWaitsForItsEntrysFrame)
{
    struct Image {
        MhdBlockItem item;
        uint32_t mask;
        int16_t frame;
        uint8_t pad[2];
        int32_t motion;
        uint32_t flags;
    } image{{49, 4}, 0x100, 8, {}, 33, 0};
    static_assert(offsetof(Image, mask) - offsetof(Image, item.payload) == 4);
    hook_init();
    int branches = 0;
    hook_add(38, &count_hook, &branches, 1);
    a_.state.mhd.b49_first = &image.item;
    a_.state.mhd.b49_count = 1;
    a_.state.mot.event_bits = 0x100;
    a_.state.mot.motion_frame = 5.0f;
    a_.check_event_branch();
    EXPECT_EQ(a_.state.mot.event_bits, 0x100u);  // waits
    a_.state.mot.motion_frame = 8.0f;
    a_.check_event_branch();
    EXPECT_EQ(a_.state.mot.motion_id, 33);
    EXPECT_EQ(a_.state.mot.event_bits, 0u);
    EXPECT_EQ(branches, 1);
    // An event that matches nothing is gone after one frame.
    a_.state.mhd.b49_first = &image.item;
    a_.state.mhd.b49_count = 1;
    a_.state.mot.event_bits = 0x200;
    a_.check_event_branch();
    EXPECT_EQ(a_.state.mot.event_bits, 0u);
    EXPECT_EQ(a_.state.mot.motion_id, 33);
    hook_remove(38, &count_hook, &branches);
    hook_term();
}

// ---- movement ----

TEST_F(RobFrameTest, StillFighterAndDamping)
{
    const float at[3] = {1.25f, 0.5f, -3.7f};
    std::memcpy(a_.state.place.position, at, sizeof(at));
    for (int i = 0; i < 10; ++i) a_.integrate_movement();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(float_bits(a_.state.place.position[i]), float_bits(at[i]));
    for (bool slow : {false, true}) {
        set_mflag(a_.state, 10, slow);
        a_.state.place.velocity[0] = 1.0f;
        a_.state.place.add_move[2] = 0.25f;
        const float x = a_.state.place.position[0];
        const float z = a_.state.place.position[2];
        a_.integrate_movement();
        EXPECT_EQ(a_.state.place.position[0], x + 1.0f);
        EXPECT_EQ(a_.state.place.position[2], z + 0.25f);
        EXPECT_EQ(a_.state.place.velocity[0], slow ? 0.6f : 0.4f);
        EXPECT_EQ(a_.state.place.add_move[2], 0.0f);  // for one frame only
    }
}

TEST_F(RobFrameTest, Gravity)
{
    const float g = prj::tiny_float_constant();
    for (float scale : {1.0f, 0.0f}) {
        a_.state.flags0 |= kRobAirborne;
        a_.state.head.gravity_scale = scale;
        a_.state.place.velocity[0] = 0.1f;
        a_.state.place.velocity[1] = 0.0f;
        a_.integrate_movement();
        a_.integrate_movement();
        EXPECT_EQ(a_.state.place.velocity[0], 0.1f);  // no damping in the air
        EXPECT_EQ(a_.state.place.velocity[1], 0.0f - g * scale - g * scale);
    }
}

TEST_F(RobFrameTest, MoveToArrivesOnItsEndFrame)
{
    for (bool wall : {false, true}) {
        float* base = a_.state.place.base_position;
        float* pos = a_.state.place.position;
        pos[0] = base[0] = 0.0f;
        pos[2] = base[2] = 0.0f;
        MhdWork& h = a_.state.mhd;
        h.target_mode = 1;
        h.target_end = 10.0f;
        h.target[0] = 10.0f;
        h.target[2] = -5.0f;
        const float expected_x[] = {2.0f, 4.0f, 6.0f, 8.0f, 10.0f};  // 1/5, 1/4, 1/3, 1/2, the rest
        for (int f = 6; f <= 11; ++f) {
            a_.state.mot.motion_frame = float(f);
            if (wall && f == 8) a_.state.frame.wall_contact = 1;
            a_.integrate_movement();
            base[0] = pos[0];
            base[2] = pos[2];
            if (f <= 10 && !(wall && f >= 8)) {
                EXPECT_FLOAT_EQ(pos[0], expected_x[f - 6]) << f;
            }
        }
        EXPECT_EQ(h.target_mode, 0);
        EXPECT_FLOAT_EQ(pos[0], wall ? 4.0f : 10.0f);
        EXPECT_FLOAT_EQ(pos[2], wall ? -2.0f : -5.0f);
        a_.state.frame.wall_contact = 0;
    }
}

TEST_F(RobFrameTest, ReanchoringOnANewMotion)
{
    a_.state.place.base_position[0] = 3.0f;
    a_.state.place.base_position[2] = 1.0f;
    a_.state.place.facing = 0x4000;
    a_.state.head.root_travel[0] = 0.1f;
    a_.state.head.root_travel[2] = 0.2f;
    a_.state.mot.motion_speed = 1.0f;
    a_.state.mot.height_ratio = a_.state.mot.base_ratio = 1.0f;
    EXPECT_FALSE(mflag(a_.state, 3));
    a_.anchor_root();
    EXPECT_TRUE(mflag(a_.state, 3));
    // The root taken back by one frame of travel, turned by a quarter turn, under the base.
    EXPECT_NEAR(a_.state.place.position[0], 3.0f + 0.2f, 1e-6f);
    EXPECT_NEAR(a_.state.place.position[2], 1.0f - 0.1f, 1e-6f);
    const float y = a_.state.place.position[1];
    a_.state.place.position[0] = 9.0f;
    a_.anchor_root();  // the motion's first update is past
    EXPECT_EQ(a_.state.place.position[0], 9.0f);
    EXPECT_EQ(a_.state.place.position[1], y);
}

TEST_F(RobFrameTest, PostUpdateWithoutSkeletonStandsAtTheOrigin)
{
    a_.state.place.position[0] = 2.0f;
    a_.state.place.body_facing = 1234;
    a_.post_update();
    EXPECT_EQ(a_.state.place.base_position[0], 2.0f);
    EXPECT_EQ(a_.state.place.body_facing, 1234);
    EXPECT_EQ(angle_from_float(32768.0f), int16_t(-32768));
    EXPECT_EQ(angle_from_float(-32768.0f), int16_t(-32768));
}

// A value with no 32-bit result converts as the processor's truncation does (0x80000000), whose
// low half is angle 0; the range's ends still wrap as any value does.
TEST(AngleFromFloat, NoNumberAndPastTheRangeAreAngleZero)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float units;
        int16_t angle;
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0}, {-std::numeric_limits<float>::quiet_NaN(), 0},
        {inf, 0}, {-inf, 0}, {3e9f, 0}, {-3e9f, 0}, {2147483648.0f, 0},
        {-2147483648.0f, 0}, {2147483520.0f, int16_t(-128)}, {-2147483520.0f, 128}, {65537.5f, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(angle_from_float(c.units), c.angle) << c.units;
}

// ---- turning ----

TEST_F(RobFrameTest, TurnKinds)
{
    RobPlacement& p = a_.state.place;
    p.facing = p.effective_facing = 0;
    std::vector<int32_t> steps;
    for (int i = 0; i < 6; ++i) {
        const int16_t before = p.facing;
        a_.turn_by_kind(0x4000, 0);
        steps.push_back(int16_t(p.facing - before));
        p.effective_facing = p.facing;
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{3640, 3640, 3640, 3640, 1824, 0}));
    // The opponent directly behind: turned around, no turn.
    p.facing = p.effective_facing = 0;
    a_.turn_by_kind(int16_t(0x8000), 0);
    EXPECT_EQ(p.facing, 0);
    // Kind 6 at 20000 turns the other way, by its limit.
    a_.turn_by_kind(20000, 6);
    EXPECT_EQ(p.facing, -1820);
    EXPECT_STREQ(name_of_turn_kind(6), "STRISE");
    // The position swings round the base; airborne with option bit 0 it stays.
    p.facing = p.effective_facing = 0;
    p.base_position[0] = p.base_position[2] = 0.0f;
    p.position[0] = 1.0f;
    p.position[2] = 0.0f;
    a_.turn_by_kind(0x4000, 4);
    EXPECT_NEAR(p.position[0], std::cos(4368 * 3.14159265f / 32768), 1e-6f);
    EXPECT_NEAR(p.position[2], -std::sin(4368 * 3.14159265f / 32768), 1e-6f);
    a_.state.flags0 |= kRobAirborne;
    a_.state.mhd.b57_byte = 1;
    const float x = p.position[0];
    a_.turn_by_kind(0x4000, 4);
    EXPECT_EQ(p.position[0], x);
    EXPECT_EQ(p.facing, 2 * 4368);
    // Kind 12: nothing.
    a_.turn_by_kind(0x4000, 12);
    EXPECT_EQ(p.facing, 2 * 4368);
}

TEST_F(RobFrameTest, TurnDecision)
{
    RobPlacement& p = a_.state.place;
    p.facing = p.effective_facing = 0;
    a_.state.results.opponent_angle = 0x4000;
    a_.turn_to_target();  // free standing: kind 0 towards the opponent
    EXPECT_EQ(p.turn_kind, 0);
    EXPECT_EQ(p.turn_target, 0x4000);
    EXPECT_EQ(p.facing, 3640);
    a_.state.head.turn_bits = 1u << 12;
    a_.turn_to_target();
    EXPECT_EQ(p.turn_kind, 1);
    a_.state.head.turn_bits = 1u;  // turn bit 0: no turn
    a_.turn_to_target();
    EXPECT_EQ(p.turn_kind, 12);
    a_.opponent = nullptr;
    a_.state.head.turn_bits = 0;
    a_.turn_to_target();
    EXPECT_EQ(p.turn_kind, 12);
}

// ---- guard level and derived flags ----

TEST_F(RobFrameTest, GuardLevel)
{
    struct Case {
        const char* name;
        bool f32, f33;
        uint32_t guard_bits;
        uint32_t input;
        float stun;
        int32_t level;
        bool f15;
    };
    const Case cases[] = {
        {"flag 32", true, false, 0x4, 0, 0, 1, false},
        {"flag 33", false, true, 0, 0, 0, 2, false},
        {"both", true, true, 0, 0, 0, 3, false},
        {"bits 0 and 2 without input", false, false, 0x5, 0, 0, 0, false},
        {"bits 0 and 2, input", false, false, 0x5, 1, 0, 1, true},
        {"bits 0 and 2, input bit 1", false, false, 0x5, 3, 0, 2, true},
        {"bit 3: level 3", false, false, 0x8, 0, 0, 3, true},
        {"stunned: bit 1 no guard", false, false, 0x2 | 0x8, 0, 5, 0, false},
        {"mode 0 gives 3", false, false, 0x800 | 0x1000, 0, 0, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_mflag(a_.state, 32, c.f32);
        set_mflag(a_.state, 33, c.f33);
        a_.state.head.guard_bits = c.guard_bits;
        a_.state.action.input_bits = c.input;
        a_.state.action.stun_frames = c.stun;
        a_.update_guard_level();
        EXPECT_EQ(a_.state.action.guard_level, c.level);
        EXPECT_EQ(mflag(a_.state, 15), c.f15);
    }
}

TEST_F(RobFrameTest, CrouchHalfAndDrinkPoints)
{
    a_.state.mhd.frame_count = 11.0f;  // half is frame 5
    a_.state.head.posture_kind = 0x80;
    for (float frame : {0.0f, 5.0f, 5.5f, 9.0f}) {
        a_.state.mot.motion_frame = frame;
        a_.update_state_flags();
        EXPECT_EQ((a_.state.flags0 & 0x20) != 0, frame <= 5.0f) << frame;
    }
    struct Case {
        int32_t drank, delta, result;
    };
    for (const Case& c : {Case{0, 50, 40}, Case{3, -5, 0}, Case{10, 5, 15}}) {
        a_.state.action.drank_point = c.drank;
        a_.add_counter(int8_t(c.delta));
        a_.update_state_flags();
        EXPECT_EQ(a_.state.action.drank_point, c.result);
        EXPECT_EQ(a_.state.action.drink_delta, 0);
    }
}

TEST_F(RobFrameTest, LeavingTheReactionClearsTheLoweredLaunchAndTheReplayKeepsTheDisplayVector)
{
    RobActionWork& a = a_.state.action;
    const float vector[3] = {0.5f, -1.0f, 2.0f};
    std::memcpy(a_.disp->disp_vector, vector, sizeof(vector));
    a.launch_decay = 1;
    set_mflag(a_.state, 10, true);  // still down in the reaction
    a_.update_state_flags();
    EXPECT_EQ(a.launch_decay, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a_.state.results.rsr.disp_vector[i], vector[i]) << i;
    set_mflag(a_.state, 10, false);
    a_.update_state_flags();
    EXPECT_EQ(a.launch_decay, 0);
}

// ---- action step ----

TEST_F(RobFrameTest, StartHandlersKeepOrDropTheNextAction)
{
    RobActionSlot* slots = a_.state.action.slots;
    // A kind-16 reaction before the running one's attack end is dropped.
    a_.state.mhd.attack_end = 10.0f;
    a_.state.mot.motion_frame = 5.0f;
    slots[0].kind = 16;
    slots[0].request.value = 4;
    slots[2].kind = 16;
    slots[2].request.value = 3;
    a_.run_start_step();
    EXPECT_EQ(slots[2].kind, 0);
    EXPECT_EQ(slots[0].kind, 16);
    EXPECT_EQ(slots[0].request.value, 4);
    EXPECT_EQ(slots[3].kind, 16);  // the next action of the frame is kept
    // Kind 4 under stun.
    slots[0].kind = 2;
    a_.state.action.stun_frames = 3.0f;
    slots[2].kind = 4;
    a_.run_start_step();
    EXPECT_EQ(slots[0].kind, 2);
    a_.state.action.stun_frames = 0.0f;
    slots[2].kind = 4;
    a_.run_start_step();
    EXPECT_EQ(slots[0].kind, 4);
    // Kind 7 with a motion that has no type-2 entry plays it as kind 1.
    a_.post_request(7, 44, nullptr, 1);
    slots[2] = slots[4];
    a_.run_start_step();
    EXPECT_EQ(slots[0].kind, 1);
    EXPECT_EQ(slots[0].value, 44);
    EXPECT_EQ(slots[0].flag, 1);
    // A kind outside 1 to 19 is never dispatched.
    slots[2].kind = 25;
    a_.run_start_step();
    EXPECT_EQ(slots[0].kind, 1);
    EXPECT_EQ(slots[2].kind, 0);
}

struct HookSeen {
    RobImpl* rob;
    std::vector<int32_t> substates;
};
void before_state(void* object, void* argument)
{
    auto* seen = static_cast<HookSeen*>(object);
    if (argument == seen->rob) seen->substates.push_back(seen->rob->state.action.action_substate);
}

TEST_F(RobFrameTest, HookBeforeEachStateHandler)
{
    hook_init();
    HookSeen seen{&a_, {}};
    hook_add(32, &before_state, &seen, 1);
    a_.state.action.slots[0].kind = 0;
    a_.run_action_step();  // no current action: no event
    a_.state.action.slots[2].kind = 15;
    a_.run_action_step();
    a_.run_action_step();
    EXPECT_EQ(seen.substates, (std::vector<int32_t>{0, 1}));
    hook_remove(32, &before_state, &seen);
    hook_term();
}

TEST_F(RobFrameTest, DownWaitsFortyFrames)
{
    RobActionSlot* slots = a_.state.action.slots;
    slots[2].kind = 9;
    RobRequest::init(&slots[2].request, 9);
    slots[2].request.value = 0;
    a_.run_action_step();  // sub-states 0 to 3 in one frame: the wait begins
    EXPECT_EQ(a_.state.action.action_substate, 3);
    EXPECT_EQ(a_.state.frame.kind9_timer, 40.0f);
    int frames = 0;
    while (a_.state.action.action_substate == 3 && frames < 100) {
        a_.tick_timers();
        a_.run_action_step();
        ++frames;
    }
    EXPECT_EQ(frames, 40);
    EXPECT_EQ(a_.state.action.action_substate, 4);
    EXPECT_EQ(a_.state.frame.kind9_timer, 0.0f);
}

TEST_F(RobFrameTest, GuardBreakHitTimes)
{
    RobActionSlot* slots = a_.state.action.slots;
    // The opponent's attack is on with bits 1 and 5: the side is open.
    b_.prev_state.head.attack_state = 0x22;
    a_.state.action.hit_time = 10.0f;
    b_.state.action.hit_time = 30.0f;
    slots[2].kind = 18;
    RobRequest::init(&slots[2].request, 18);
    slots[2].request.value = 1;
    a_.run_action_step();
    EXPECT_EQ(a_.state.action.hit_time, 32.0f);
    EXPECT_EQ(b_.state.action.hit_time, 30.0f);  // only raised to 23
    EXPECT_TRUE(slots[0].request.flags & 1u);
    EXPECT_EQ(a_.state.action.action_substate, 1);
    // A closed side sets the timers instead.
    a_.state.action.hit_time = 0.0f;
    b_.state.action.hit_time = 0.0f;
    b_.prev_state.head.attack_state = 0;
    slots[2].kind = 18;
    slots[2].request.value = 1;
    a_.run_action_step();
    EXPECT_EQ(a_.state.action.hit_time, 0.0f);
    EXPECT_EQ(a_.state.frame.timer_b, 25.0f);
    EXPECT_EQ(a_.state.frame.timer_a, 60.0f);
}

TEST_F(RobFrameTest, RiseTowardsTheOpponent)
{
    for (float gap : {0.0f, 2.0f}) {
        script_motion(a_, 10, ScriptedMotion{});
        rise_towards(gap);
        EXPECT_EQ(a_.state.action.action_substate, 1);
        EXPECT_TRUE(a_.state.flags0 & kRobAirborne);
        // No direction to go in gives no horizontal speed (never a division by a zero length).
        EXPECT_FLOAT_EQ(a_.state.place.velocity[0], gap / 27.0f);
        EXPECT_EQ(a_.state.place.velocity[2], 0.0f);
        EXPECT_TRUE(std::isfinite(a_.state.place.velocity[1]));
    }
}

// In a kind-16 challenge step a slow motion (motion flag 10) rises towards the opponent over half
// the target length; a motion without the flag, and any other step, over the whole length.
TEST_F(RobFrameTest, RiseTowardsTheOpponentInASlowChallengeStep)
{
    set_play_mode(2);
    ASSERT_TRUE(create_game_sequence(0));
    struct Case {
        int32_t kind;
        bool slow;
        float speed;  // over 27 air frames, for a target 2 away
    } cases[] = {{16, true, 1.0f / 27.0f}, {16, false, 2.0f / 27.0f}, {15, true, 2.0f / 27.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.slow);
        licence_test::one_step(c.kind, 0);
        script_motion(a_, 10, ScriptedMotion{});
        set_mflag(a_.state, 10, c.slow);
        rise_towards(2.0f);
        EXPECT_FLOAT_EQ(a_.state.place.velocity[0], c.speed);
        // Airborne, frame 0: the same length again over the frames from the push end.
        a_.state_kind7();
        EXPECT_FLOAT_EQ(a_.state.place.velocity[0] * (float(a_.state.head.air_frame_count) - a_.state.head.push_end),
                        c.speed * 27.0f);
    }
    destroy_game_sequence();
    lc::DB::get_data()->release();
    reset_play_mode();
}

}  // namespace

namespace {

// The fighter over a real motion player: bone data and the fighter motion file of the sample
// writers, a skeleton a tenth taller than the standard one.
class RobMotionPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = new MotionRoot;
        root_->put_sample_files();
        root_->put("rom/bone_data.bin", datagen::fighter_bone_data());
        root_->put("rom/mot_db.bin", datagen::fighter_mot_db());
        root_->put("rom/mot_fgt.bin", datagen::fighter_mot_file());
        started_ = root_->start();
        if (started_) {
            request_load_bone_data();
            MotionRoot::settle([] { return check_bone_data_loaded(); });
            request_load_mot_file(datagen::kFighterMotionFile);
            MotionRoot::settle([] { return is_mot_file_busy(datagen::kFighterMotionFile); });
        }
    }
    static void TearDownTestSuite()
    {
        release_mot_file(datagen::kFighterMotionFile);
        release_bone_data();
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(started_);
        Motion* m = rob_.motion;
        m->chara_id = 0;
        m->select_skeleton(4);
        m->compute_body_ratios();
    }

    static inline MotionRoot* root_ = nullptr;
    static inline bool started_ = false;
    RobImpl rob_;
};

// Root anchoring in the motion player's scaled mode: the motion's travel is scaled by the
// ratios relative to the fighter's own height ratio.
TEST_F(RobMotionPlayerTest, ScaledModeAnchorsRelativeToTheOwnHeightRatio)
{
    Motion* m = rob_.motion;
    const float own = m->get_param_a();
    ASSERT_GT(own, 1.05f);
    float p[3];
    m->get_root_position(p);

    RobState& s = rob_.state;
    s.place.base_position[0] = 3.0f;
    s.place.base_position[1] = 0.5f;
    s.place.base_position[2] = 1.0f;
    s.place.facing = 0;
    s.head.root_travel[0] = 0.1f;
    s.head.root_travel[1] = 0.3f;
    s.head.root_travel[2] = 0.2f;
    s.mot.motion_speed = 2.0f;
    s.mot.base_ratio = 0.9f;
    s.mot.height_ratio = 1.2f;
    struct Case {
        uint8_t mode;
        float divisor;
    } const cases[] = {{1, own}, {0, 1.0f}, {2, 1.0f}};  // only mode 1 is the scaled mode
    for (const Case& c : cases) {
        m->set_scaled_mode(c.mode, 1.5f);
        set_mflag(s, 3, false);
        set_mflag(s, 92, true);
        rob_.anchor_root();
        const float kx = 0.9f / c.divisor * 2.0f;
        const float ky = 1.2f / c.divisor * 2.0f;
        EXPECT_NEAR(s.place.position[0], 3.0f - (p[0] - kx * 0.1f), 1e-5f) << int(c.mode);
        EXPECT_NEAR(s.place.position[1], 0.5f - (p[1] - ky * 0.3f), 1e-5f) << int(c.mode);
        EXPECT_NEAR(s.place.position[2], 1.0f - (p[2] - kx * 0.2f), 1e-5f) << int(c.mode);
    }
}

// Landing puts the root the motion player took out of the airborne pose back under the body:
// the origin moves so that it plus that root, turned by the facing, is the base position.
TEST_F(RobMotionPlayerTest, LandingPlacesTheOriginByTheRootTakenOutOfThePose)
{
    Motion* m = rob_.motion;
    m->set_motion(datagen::kFighterMotionA);
    m->set_frame(6.0f);
    m->set_flag4(1);  // airborne: the root comes out of the pose
    m->evaluate();
    m->compute_matrices(nullptr);
    const MotVec3 taken = m->get_root_offset();
    ASSERT_GT(std::fabs(taken.x) + std::fabs(taken.z), 1e-4f);

    RobState& s = rob_.state;
    s.flags0 |= kRobAirborne;
    s.place.facing = 0x4000;
    s.place.base_position[0] = 2.0f;
    s.place.base_position[1] = 1.5f;
    s.place.base_position[2] = -1.0f;
    s.mot.root_offset[1] = 0.25f;  // the fighter's own offset (the scale centre) plays no part
    rob_.land(0.0f, 1);
    // A quarter turn takes (x, z) to (z, -x).
    EXPECT_NEAR(s.place.position[0], 2.0f - taken.z, 1e-5f);
    EXPECT_NEAR(s.place.position[2], -1.0f + taken.x, 1e-5f);
    EXPECT_EQ(s.place.position[1], 0.0f);
    EXPECT_FALSE(s.flags0 & kRobAirborne);
    float root[3];
    m->get_root_position(root);
    EXPECT_NEAR(root[0], taken.x, 1e-5f);
    EXPECT_NEAR(root[1], 1.5f, 1e-5f);
    EXPECT_NEAR(root[2], taken.z, 1e-5f);
}

}  // namespace
