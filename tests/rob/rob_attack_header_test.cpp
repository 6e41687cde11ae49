// The attack of a motion as its header gives it, read by the attack hits: the attack entry arms
// the hit (live, unresolved, its body part, damage and push angle), the window table gives the
// stun, the hit-stop blocks the stops, block 58 the motion's own push record, and the re-arming
// frame command lets the motion's second attack connect after the first one did.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "arcade/src/motion/mothead.h"
#include "arcade/src/rob/rob_bits.h"
#include "arcade/src/rob/rob_hit_impl.h"
#include "tests/rob/cmn_header_root.h"

namespace {


constexpr int32_t kAttack = 0x10;
constexpr int32_t kPlain = 0x11;

// A punch of part 7 (damage 30, push angle 0x1000) whose plain-hit timing entry gives a stun of
// 17, with a hit stop of 4 frames for both sides, its own push record, and a second attack
// (part 3, damage 20) re-armed at frame 10.
datagen::MhdHeaderIn attack_header()
{
    datagen::MhdHeaderIn h;
    datagen::MhdAttackIn first;
    first.part = 7;
    first.kind = 2;
    first.damage = 30;
    first.angle = 0x1000;
    datagen::MhdHitStopIn stop;
    stop.kind = 1;
    stop.attacker[0] = 4;
    stop.attacker[1] = 1;
    stop.same = 1;
    datagen::MhdPushIn push;
    push.angles[1] = 0x123;
    push.values[0] = 2.5f;  // launch scale
    h.blocks = {{3, 0, datagen::mhd_attack_payload(first)},
                {6, 0, datagen::payload_s16({17, 25, 12})},  // window 0: stun, recover, hit time
                {76, 0, datagen::mhd_hit_stop_payload(stop)},
                {58, 0, datagen::mhd_push_payload(push)}};
    datagen::MhdAttackIn second;
    second.part = 3;
    second.kind = 2;
    second.damage = 20;
    datagen::Bytes rearm = datagen::payload_s16({0, 0});
    const datagen::Bytes attack = datagen::mhd_attack_payload(second);
    rearm.insert(rearm.end(), attack.begin(), attack.end());
    h.frames = {{34, 10, rearm}};
    return h;
}

class RobAttackHeaderTest : public RobHitPairTest {
protected:
    RobAttackHeaderTest() : RobHitPairTest(kPlain) {}
    static void SetUpTestSuite() { root_ = start_cmn_header_root({{kAttack, attack_header()}}); }
    static void TearDownTestSuite()
    {
        delete root_;
        root_ = nullptr;
    }
    // The attack window is open and the attack touches the opponent.
    static void touch(RobImpl& rob)
    {
        set_mflag(rob.state, 14, true);
        rob.state.shape.attack_contact_mask = 1;
    }

    static MotionRoot* root_;
};

MotionRoot* RobAttackHeaderTest::root_ = nullptr;

TEST_F(RobAttackHeaderTest, TheAttackEntryArmsTheHit)
{
    for (bool mirrored : {false, true}) {
        SetUp();
        if (mirrored) a().state.mot.motion_state_bits |= 0x08;
        a().state.action.hit_bits = 0x01;  // left resolved by an earlier attack
        start_header(a(), kAttack);
        const RobState& s = a().state;
        EXPECT_NE(s.head.attack_state & 0x02u, 0u) << mirrored;
        EXPECT_EQ(s.action.hit_bits & 0x01, 0) << mirrored;
        EXPECT_EQ(s.mhd.attack_kind2, mirrored ? 8 : 7) << mirrored;  // the part's counterpart
        EXPECT_EQ(s.mhd.attack_angle, mirrored ? 0xF000 : 0x1000) << mirrored;
        EXPECT_EQ(s.mhd.attack_count, 1) << mirrored;
        TearDown();
    }
}

TEST_F(RobAttackHeaderTest, AHitReadsTheHeadersValues)
{
    start_header(a(), kAttack);
    touch(a());
    frame();
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].damage, 30);
    EXPECT_EQ(b().vitality, 170);
    // The plain hit's timing entry gives the stun.
    EXPECT_EQ(a().hit_stun_frames(&b()), 17.0f);
    // Both sides take the attacker's stop.
    EXPECT_EQ(a().state.mot.queued_stop.stop, 4.0f);
    EXPECT_EQ(a().state.mot.queued_stop.delay, 1.0f);
    EXPECT_EQ(b().state.mot.queued_stop.stop, 4.0f);
    // Push row 1 is the motion's own record.
    a().state.head.attack.push_kind = 1;
    const RobReactionParams own = rob_hit::push_row(a().state);
    EXPECT_EQ(own.angle_normal, 0x123);
    EXPECT_EQ(own.launch_scale, 2.5f);
    a().state.head.attack.push_kind = 2;
    const RobReactionParams row2 = rob_hit::push_row(a().state);
    EXPECT_EQ(std::memcmp(&row2, get_reaction_params(0, 2), sizeof(row2)), 0);
}

TEST_F(RobAttackHeaderTest, TheRearmedAttackConnectsAfterTheFirst)
{
    start_header(a(), kAttack);
    touch(a());
    frame();
    ASSERT_EQ(events_.size(), 1u);
    // The first attack is resolved: no second hit from it.
    touch(a());
    frame();
    EXPECT_EQ(events_.size(), 1u);
    // Frame 10 re-arms the motion with its second attack.
    a().state.mot.motion_frame = 10.0f;
    run_mhd_frame_cmds(&a().state.mhd, &a(), 10.0f);
    EXPECT_EQ(a().state.mhd.attack_kind2, 3);
    touch(a());
    frame();
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_GT(events_[1].damage, 0);
    EXPECT_LT(b().vitality, 170);
}

// The own push record is read in place, so a record that does not fit in the file disables its
// entry, in the block list and in the frame commands; the file itself loads.
TEST(MhdOwnPushRecord, ARecordPastTheFilesEndDisablesItsEntry)
{
    const auto u32 = [](const datagen::Bytes& b, size_t at) {
        uint32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    for (bool in_frames : {false, true}) {
        for (size_t bytes : {size_t(8), size_t(48)}) {
            datagen::MhdHeaderIn h;
            if (in_frames) {
                h.frames = {{48, 0, datagen::Bytes(bytes, 0)}};
            } else {
                h.blocks = {{58, 0, datagen::Bytes(bytes, 0)}};
                h.no_frames = true;  // the payload is the last thing in the file
            }
            datagen::Bytes file = datagen::mhd_file_image(0x10, 0x10, {{0x10, h}});
            const size_t t = u32(file, 4);
            const size_t header = t + u32(file, t + u32(file, t + 12));
            const size_t list = t + u32(file, header + (in_frames ? 24 : 20));
            EXPECT_TRUE(relocate_mhd_data(file.data(), file.size(), "test")) << in_frames << " " << bytes;
            const int32_t type = int32_t(u32(file, list));
            EXPECT_EQ(type, bytes == 48 ? (in_frames ? 48 : 58) : INT32_MAX) << in_frames << " " << bytes;
        }
    }
}

}  // namespace
