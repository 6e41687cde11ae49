// Throws between two fighters of their own, over a common motion-header file made in code
// (motion 0x10 is a throw whose victim motion is 0x11 and whose header marks a thrower's stage):
// the contest of two attempts in one frame on seeded draws, special over plain throws, the
// condition mask, the side-dependent victim motion, and the next stage of a linked throw with
// the fall-out of a broken link; the release frame of a throw motion, the thrown fighter's damage
// on landing and the turn to the throw facing.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "arcade/src/rob/rob_bits.h"
#include "arcade/src/rob/rob_throw.h"
#include "port/hook.h"
#include "port/random_stream.h"
#include "tests/rob/cmn_header_root.h"

namespace {

constexpr int32_t kThrow = 0x10;   // throw entry: victim 0x11 (side flag 1), side-dependent victim 0x0f
constexpr int32_t kVictim = 0x11;  // frame commands only
constexpr int32_t kSideVictim = 0x0f;

datagen::Bytes throw_entry()
{
    const int32_t words[5] = {kVictim, 1, 0, kSideVictim, 0};
    const auto* p = reinterpret_cast<const uint8_t*>(words);
    return datagen::Bytes(p, p + sizeof(words));
}

datagen::Bytes int_payload(int32_t value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    return datagen::Bytes(p, p + sizeof(value));
}

class RobThrowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        datagen::MhdHeaderIn thrower;
        thrower.flags[0] = 0x80000;  // a throw motion: its stage is posted as kind 5
        thrower.blocks = {{45, 0, throw_entry()}};
        datagen::MhdHeaderIn victim;  // clears flag 50 at frame 5 and flag 51 (the release) at 12
        victim.frames = {{4, 5, int_payload(50)}, {4, 12, int_payload(51)}};
        root_ = start_cmn_header_root({{kThrow, thrower}, {kVictim, victim}});
    }
    static void TearDownTestSuite()
    {
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override
    {
        reset_rob_pair(robs_);
    }
    RobImpl& a() { return robs_[0]; }
    RobImpl& b() { return robs_[1]; }
    // A throw attempt in slot 2, counted against the opponent as the request step does.
    static void attempt(RobImpl& rob, uint32_t flags, int32_t motion = kThrow)
    {
        RobActionSlot& slot = rob.state.action.slots[2];
        slot.kind = 5;
        RobRequest::init(&slot.request, 5);
        slot.request.flags = flags;
        slot.value = motion;
        slot.flag = 0;
        rob.opponent->state.frame.throw_aim_count++;
    }
    void resolve()
    {
        a().resolve_throw();
        b().resolve_throw();
    }

    static MotionRoot* root_;
    RobImpl robs_[2];
};

MotionRoot* RobThrowTest::root_ = nullptr;

TEST_F(RobThrowTest, MutualPlainThrowsDrawOnceForPlayer0)
{
    int wins[2] = {};
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SetUp();
        attempt(a(), 0);
        attempt(b(), 0);
        random_seed(seed, 1);
        MtRandom reference(seed);
        const bool player0_wins = (uint64_t(reference.next()) + 1) % 2 == 0;
        resolve();
        RobImpl& thrower = player0_wins ? a() : b();
        RobImpl& victim = player0_wins ? b() : a();
        EXPECT_EQ(thrower.state.action.slots[2].kind, 5) << seed;
        EXPECT_EQ(victim.state.action.slots[2].kind, 6) << seed;
        EXPECT_EQ(victim.state.action.slots[2].value, kVictim) << seed;
        EXPECT_EQ(victim.state.action.slots[2].flag, 1) << seed;
        EXPECT_EQ(thrower.state.action.throw_partner, &victim);
        EXPECT_EQ(victim.state.action.throw_partner, &thrower);
        EXPECT_EQ(a().state.frame.throw_aim_count, 0) << seed;
        EXPECT_EQ(b().state.frame.throw_aim_count, 0) << seed;
        EXPECT_EQ(random_u32(1), reference.next()) << seed;  // one draw in the frame
        ++wins[player0_wins ? 0 : 1];
    }
    EXPECT_GT(wins[0], 0);
    EXPECT_GT(wins[1], 0);
}

TEST_F(RobThrowTest, SpecialThrowBeatsPlain)
{
    struct Case {
        uint32_t flags_a, flags_b;
        int32_t kind_a, kind_b;
    } const cases[] = {
        {0, 0x2, 6, 5},       // player 0's plain attempt fails, player 1's special takes
        {0x10000, 0, 5, 6},   // a special throw of player 0 takes at once
        {0, 0x20000, 6, 5},
    };
    for (const Case& c : cases) {
        SetUp();
        attempt(a(), c.flags_a);
        attempt(b(), c.flags_b);
        random_seed(7, 1);
        resolve();
        EXPECT_EQ(a().state.action.slots[2].kind, c.kind_a) << c.flags_a << " " << c.flags_b;
        EXPECT_EQ(b().state.action.slots[2].kind, c.kind_b) << c.flags_a << " " << c.flags_b;
    }
}

TEST_F(RobThrowTest, ConditionMaskAndSituation)
{
    struct Case {
        const char* name;
        uint32_t flags;
        uint64_t mask;
        uint64_t situation;
        int32_t kind;        // slot 2 of the thrower afterwards
        uint64_t mask_after;
        bool situational;    // request bit 21 on the victim
    } const cases[] = {
        {"empty mask is not tested", 0x800, 0, 0, 5, 0, false},
        {"mask met", 0x800, 0x4, 0x4, 5, 0, false},
        {"mask missed drops the attempt", 0x800, 0x4, 0x8, 0, 0, false},
        {"without bit 11 no test", 0, 0x4, 0x8, 5, 0x4, true},
        {"situation 0x2 marks the throw", 0, 0, 0x2, 5, 0, true},
        {"situation bit 38", 0, 0, 1ull << 38, 5, 0, true},
    };
    for (const Case& c : cases) {
        SetUp();
        attempt(a(), c.flags);
        a().state.head.attack.throw_condition = c.mask;
        a().state.results.situation_bits_work = c.situation;
        a().resolve_throw();
        EXPECT_EQ(a().state.action.slots[2].kind, c.kind) << c.name;
        EXPECT_EQ(a().state.head.attack.throw_condition, c.mask_after) << c.name;
        EXPECT_EQ(b().state.frame.throw_aim_count, 0) << c.name;
        const RobActionSlot& victim = b().state.action.slots[2];
        EXPECT_EQ(victim.kind, c.kind == 5 ? 6 : 0) << c.name;
        if (c.kind == 5) {
            EXPECT_EQ((victim.request.flags & 0x200000u) != 0, c.situational) << c.name;
        }
    }
}

TEST_F(RobThrowTest, FailuresAndMissingThrowEntry)
{
    attempt(a(), 0);
    b().state.frame.throw_aim_count = 0;  // nobody aimed at player 1
    a().resolve_throw();
    EXPECT_EQ(a().state.action.slots[2].kind, 2);
    EXPECT_EQ(a().state.action.slots[2].value, -1);

    SetUp();
    attempt(a(), 0);
    a().opponent = nullptr;
    a().resolve_throw();
    EXPECT_EQ(a().state.action.slots[2].kind, 2);

    SetUp();
    attempt(a(), 0, kVictim);  // a motion without a throw entry
    a().resolve_throw();
    EXPECT_EQ(a().state.action.slots[2].kind, 5);
    EXPECT_EQ(b().state.action.slots[2].kind, 0);
    EXPECT_EQ(a().state.action.throw_partner, nullptr);
    EXPECT_EQ(b().state.frame.throw_aim_count, 0);
}

TEST_F(RobThrowTest, SideDependentVictimMotion)
{
    attempt(a(), 0);
    a().state.action.slots[2].flag = 1;
    a().state.mot.motion_state_bits = 0x04;  // the fighters' sides differ
    a().resolve_throw();
    const RobActionSlot& victim = b().state.action.slots[2];
    EXPECT_EQ(victim.value, kSideVictim);
    EXPECT_EQ(victim.flag, 1);  // side flag 0 of the side motion, turned by the thrower's flag
    EXPECT_NE(victim.request.flags & 0x200u, 0u);
}

struct StageCase {
    const char* name;
    bool partner_points_back;
    bool partner_held_flag;  // motion flag 20
    int32_t partner_posted;
    bool partner_down;
    int16_t vitality;
    int32_t posted_kind;
    int32_t posted_value;
};

TEST_F(RobThrowTest, NextStageOrFallOut)
{
    const StageCase cases[] = {
        {"linked: the next stage", true, true, 0, false, 200, 5, kThrow},
        {"victim posted a kind-6 request: still linked", true, true, 6, false, 200, 5, kThrow},
        {"victim no longer points back: fall-out, standing", false, true, 0, false, 200, 1, -2},
        {"victim lacks flag 20", true, false, 0, false, 200, 1, -2},
        {"victim posted another kind", true, true, 3, false, 200, 1, -2},
        {"victim down", true, true, 0, true, 200, 1, -2},
        {"broken link without vitality: the fall", false, true, 0, false, 0, 8, 3234},
    };
    for (const StageCase& c : cases) {
        SetUp();
        RobState& s = a().state;
        set_mflag(s, 19, true);
        s.mhd.frame_count = 30.0f;
        s.mot.motion_frame = 30.0f;
        s.mhd.next_kind = 4;
        s.mhd.next_motion = kThrow;
        s.action.throw_partner = &b();
        a().vitality = c.vitality;
        RobState& p = b().state;
        p.action.throw_partner = c.partner_points_back ? &a() : nullptr;
        set_mflag(p, 20, c.partner_held_flag);
        p.action.slots[4].kind = c.partner_posted;
        if (c.partner_down) p.flags0 |= kRobDown;
        a().request_next_throw_stage();
        const RobActionSlot& posted = s.action.slots[4];
        EXPECT_EQ(posted.kind, c.posted_kind) << c.name;
        const int32_t value = c.posted_value == -2 ? a().get_motion_for_action(0) : c.posted_value;
        EXPECT_EQ(posted.value, value) << c.name;
        if (c.posted_kind == 5) {
            EXPECT_NE(posted.request.flags & 0x10000u, 0u) << c.name;
        }
        if (c.posted_kind == 8) {
            EXPECT_EQ(s.frame.rise_timer, 2.0f) << c.name;
        }
    }
    // Not at the end of the motion: nothing.
    SetUp();
    a().state.mhd.frame_count = 30.0f;
    a().state.mot.motion_frame = 12.0f;
    a().state.mhd.next_kind = 4;
    a().state.mhd.next_motion = kThrow;
    a().request_next_throw_stage();
    EXPECT_EQ(a().state.action.slots[4].kind, 0);
}

TEST_F(RobThrowTest, ReleaseFrame)
{
    EXPECT_EQ(mhd_release_frame(kVictim, 20.7f), 12.0f);
    EXPECT_EQ(mhd_release_frame(kVictim, 12.0f), 12.0f);  // the command must lie before the frame
    EXPECT_EQ(mhd_release_frame(kVictim, 9.9f), 9.0f);
    EXPECT_EQ(mhd_release_frame(kThrow, 30.5f), 30.0f);
}

// Hook 26's damage values.
struct ThrowDamageLog {
    std::vector<int16_t> damage;
    static void on(void* object, void* argument)
    {
        static_cast<ThrowDamageLog*>(object)->damage.push_back(static_cast<ThrowDamageEvent*>(argument)->values[0]);
    }
};

TEST_F(RobThrowTest, ThrownFighterTakesTheDamageOnLanding)
{
    struct Case {
        int16_t vitality;
        int32_t kind_after;   // the current action afterwards
        int32_t posted_kind;  // slot 4
    } const cases[] = {{200, 0, 0}, {20, 6, 8}};
    for (const Case& c : cases) {
        SetUp();
        ThrowDamageLog log;
        hook_add(26, &ThrowDamageLog::on, &log, 1);
        RobState& s = b().state;
        b().vitality = c.vitality;
        s.action.slots[0].kind = 6;
        s.action.action_substate = 4;
        s.action.throw_partner = &a();
        s.action.hit.throw_damage = 30;
        s.flags1 |= 0x08;
        s.flags0 |= 0x10;
        s.mhd.next_kind = -1;
        s.mhd.move_frames[2] = 10.0f;
        s.mot.motion_frame = 10.0f;
        b().state_kind6();
        hook_remove(26, &ThrowDamageLog::on, &log);
        EXPECT_EQ(b().vitality, c.vitality > 30 ? c.vitality - 30 : 0) << c.vitality;
        EXPECT_EQ(s.action.combo_count, 1);
        ASSERT_EQ(log.damage.size(), 1u);
        EXPECT_EQ(log.damage[0], 30);
        // The same record waits in the short-replay record to be fired again as event 27.
        ASSERT_TRUE(s.results.rsr.flags_b & 0x40);
        ThrowDamageEvent replayed;
        std::memcpy(&replayed, s.results.rsr.event27, sizeof replayed);
        EXPECT_EQ(replayed.values[0], 30);
        EXPECT_EQ(replayed.fighter, &b());
        EXPECT_EQ(replayed.partner, &a());
        EXPECT_EQ(s.action.slots[0].kind, c.kind_after) << c.vitality;
        EXPECT_EQ(s.action.slots[4].kind, c.posted_kind) << c.vitality;
    }
}

TEST_F(RobThrowTest, TurnToThrowTarget)
{
    RobState& s = a().state;
    s.place.facing = 0;
    s.mot.motion_speed = 1.0f;
    s.mhd.frame_count = 30.0f;
    RobHitWork& h = s.action.hit;
    h.throw_target_facing = 0x4000;
    h.throw_target_frame = 4.0f;
    h.anchor[0] = 2.0f;
    EXPECT_FALSE(a().turn_to_throw_target());
    EXPECT_EQ(s.place.facing, 0x4000 / 5);  // a fifth of the way over five frames
    s.mot.motion_frame = 4.0f;
    EXPECT_TRUE(a().turn_to_throw_target());
    EXPECT_EQ(s.place.facing, 0x4000);
    EXPECT_EQ(s.place.position[0], 2.0f);
}

}  // namespace

namespace {

// The throw entry and the catch entry are read whole: an entry that runs past the end of its
// file is disabled at load (the search no longer finds it); the file itself loads.
TEST(RobThrowHeader, ShortThrowAndCatchEntriesAreDisabled)
{
    const auto u32 = [](const datagen::Bytes& b, size_t at) {
        uint32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    for (int32_t type : {45, 60}) {
        for (size_t size : {size_t(8), size_t(40)}) {
            datagen::MhdHeaderIn header;
            header.blocks = {{type, 0, datagen::Bytes(size, 0)}};
            datagen::Bytes file = datagen::mhd_file_image(0x10, 0x10, {{0x10, header}});
            const size_t t = u32(file, 4);
            const size_t list = t + u32(file, t + u32(file, t + u32(file, t + 12)) + 20);
            const bool whole = size >= mhd_block_payload_size(type);
            EXPECT_TRUE(relocate_mhd_data(file.data(), file.size(), "test")) << type << " " << size;
            EXPECT_EQ(int32_t(u32(file, list)), whole ? type : INT32_MAX) << type << " " << size;
        }
    }
}

}  // namespace
