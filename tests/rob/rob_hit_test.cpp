// The attack hits on two fighters of their own, over a common motion-header file made in code
// (motion 0x10 carries an armour entry and a follow-up entry): the trade of two attacks, the outcomes with their event
// kinds and damage, the hit history ring, guard levels, counter and minor damage, armour, stun
// and guard stun, the juggle decay, the launch vector, the parry and the follow-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "arcade/src/auth3d/gamecam.h"
#include "arcade/src/rob/rob_bits.h"
#include "arcade/src/rob/rob_hit.h"
#include "arcade/src/rob/rob_hit_impl.h"
#include "port/hook.h"
#include "arcade/src/ctrl/mono_stm.h"
#include "arcade/src/ctrl/rob_controller.h"
#include "tests/rob/cmn_header_root.h"

namespace {

// The tests of this fixture take 0x10 as the motion with special entries and 0x11 as the one
// without. RobNamedCounterTest reuses both numbers but gives 0x10 a different header.
constexpr int32_t kArmoured = 0x10;  // its header has the armour entry (type 68)
constexpr int32_t kPlain = 0x11;     // no header

class RobHitTest : public RobHitPairTest {
protected:
    RobHitTest() : RobHitPairTest(kPlain) {}
    static void SetUpTestSuite()
    {
        // One header carries both blocks, so a fighter started in motion 0x10 has the armour and
        // the follow-up together. ArmourAbsorbs uses the first and FollowUpAfterAHit the second.
        datagen::MhdHeaderIn armoured;
        // A follow-up (type 49) after a hit from the front: motion 0x11, option 1, request flags 4.
        const uint32_t follow[5] = {0x30, 0, uint32_t(kPlain), 1, 0x4};
        const auto* f = reinterpret_cast<const uint8_t*>(follow);
        // Armour without a mask: damage above 10 is halved, never below 10; a slow motion of
        // 6 frames for the attacker.
        datagen::MhdArmorIn armor;
        armor.min_damage = 10;
        armor.percent = 50;
        armor.slow_time = 6;
        armoured.blocks = {{68, 0, datagen::mhd_armor_payload(armor)}, {49, 0, datagen::Bytes(f, f + sizeof(follow))}};
        // The header file is built once for the whole suite and shared by its tests, so a test
        // must not change it. TearDownTestSuite deletes it after the last one.
        root_ = start_cmn_header_root({{kArmoured, armoured}});
    }
    static void TearDownTestSuite()
    {
        delete root_;
        root_ = nullptr;
    }
    // A live attack that touched the opponent this frame.
    static void arm(RobImpl& rob, int32_t kind, int16_t damage, uint64_t attribute = 0)
    {
        // Everything written here belongs to the attacking side. Guard level, hit bits, motion
        // frame and vitality are left alone, so a test that reuses a fighter must reset those
        // itself or call SetUp again.
        RobState& s = rob.state;
        s.mhd.attack_kind = kind;
        // Raw and scaled damage get the same number, so no scaling blurs the expected values. A
        // negative damage keeps its bit pattern: -4 is stored as 0xFFFC.
        s.mhd.damage = s.mhd.damage_scaled = uint16_t(damage);
        s.mhd.damage_alt = 0xFFFF;
        s.head.attack.attribute = attribute;
        // The bit is or-ed in, so other attack state bits survive.
        // DroppedContactAndHighAttackOverCrouchingGuard reads the same bit back to see whether the
        // attack is still live.
        s.head.attack_state |= 0x02u;
        set_mflag(s, 14, true);
        s.shape.attack_contact_mask = 1;
    }

    static MotionRoot* root_;
};

MotionRoot* RobHitTest::root_ = nullptr;

// ---- the trade ----

struct TradeCase {
    const char* name;
    int16_t vitality_a, vitality_b;
    int16_t damage_a, damage_b;
    float frame_a, frame_b;
    // The expected result for each side; both true means a real trade, in which each fighter takes
    // the other's damage.
    bool a_hits, b_hits;
};

// With all else equal, a vitality gap of 51 (100 against 151) lets the weaker fighter hit alone,
// while a gap of 49 lets both hit. With equal vitality, 12 damage beats 10, and with equal damage,
// frame 6 beats frame 5.
TEST_F(RobHitTest, Trades)
{
    const TradeCase cases[] = {
        {"vitality 100 against 151: only the weaker hits", 100, 151, 10, 10, 5, 5, true, false},
        {"vitality 100 against 149: both hit", 100, 149, 10, 10, 5, 5, true, true},
        {"vitality 151 against 100", 151, 100, 10, 10, 5, 5, false, true},
        {"the larger damage hits alone", 100, 100, 12, 10, 5, 5, true, false},
        {"the later frame hits alone", 100, 100, 10, 10, 5, 6, false, true},
    };
    for (const TradeCase& c : cases) {
        // Googletest runs SetUp before the test body and TearDown after it, so these calls in the
        // loop give each case fresh fighters at the price of repeats. Both functions must
        // therefore stand being called twice in a row.
        SetUp();
        a().vitality = c.vitality_a;
        b().vitality = c.vitality_b;
        arm(a(), 2, c.damage_a);
        arm(b(), 2, c.damage_b);
        a().state.mot.motion_frame = c.frame_a;
        b().state.mot.motion_frame = c.frame_b;
        frame();
        // Bit 0 of hit_bits marks an attack that landed. Bit 1 is expected on both fighters when
        // both landed, and on neither otherwise.
        const bool both = c.a_hits && c.b_hits;
        EXPECT_EQ((a().state.action.hit_bits & 1) != 0, c.a_hits) << c.name;
        EXPECT_EQ((b().state.action.hit_bits & 1) != 0, c.b_hits) << c.name;
        EXPECT_EQ((a().state.action.hit_bits & 2) != 0, both) << c.name;
        EXPECT_EQ((b().state.action.hit_bits & 2) != 0, both) << c.name;
        // The full damage comes off, traded or not: in the first case b drops from 151 to 141 and
        // a stays at 100.
        EXPECT_EQ(b().vitality, c.vitality_b - (c.a_hits ? c.damage_a : 0)) << c.name;
        EXPECT_EQ(a().vitality, c.vitality_a - (c.b_hits ? c.damage_b : 0)) << c.name;
        // One event per landed attack, so a trade leaves two and a one-sided hit leaves one.
        EXPECT_EQ(events_.size(), size_t(c.a_hits) + size_t(c.b_hits)) << c.name;
        // Without a reaction table the defender's motion is left as it is.
        EXPECT_EQ(b().state.action.slots[4].kind, 0) << c.name;
        TearDown();
        // Emptied by hand, so that the next case's event count starts from zero.
        events_.clear();
    }
}

TEST_F(RobHitTest, DroppedContactAndHighAttackOverCrouchingGuard)
{
    arm(a(), 2, 10);
    // Bit 0 set beforehand makes the pass clear the contact mask and post no event, so one attack
    // cannot land again on a later frame.
    a().state.action.hit_bits = 1;  // this attack was already resolved
    frame();
    EXPECT_EQ(a().state.shape.attack_contact_mask, 0u);
    EXPECT_TRUE(events_.empty());

    SetUp();
    // Kind 1 is the high attack. Against guard level 2 it passes over the defender: no event, no
    // damage and no hit bit, so it is neither a hit nor a guarded attack.
    arm(a(), 1, 10);
    b().state.action.guard_level = 2;
    frame();
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(a().state.action.hit_bits, 0);
    EXPECT_NE(a().state.head.attack_state & 0x02u, 0u);  // still live
    EXPECT_EQ(b().vitality, 200);
}

// ---- outcomes ----

struct OutcomeCase {
    const char* name;
    // 0 is no guard, 1 the standing guard and 2 the crouching guard.
    int32_t guard_level;
    // 2 is a mid attack and 3 a low one; the height decides which guard can stop it.
    int32_t kind;
    uint64_t attribute;
    // This number is not the outcome number: outcome 6 posts event kind 9, and outcome 7 posts 17.
    // Change one without the other and these cases fail.
    int32_t event_kind;
    uint32_t hit_class;
    bool damaged;
};

TEST_F(RobHitTest, Outcomes)
{
    const OutcomeCase cases[] = {
        {"ordinary hit", 0, 2, 0, 1, 0x1, true},
        {"guarded", 1, 2, 0, 15, 0x400, false},
        {"guard push (6)", 1, 2, 1ull << 12, 9, 0x2000, false},
        {"deflect (7)", 1, 2, 1ull << 10, 17, 0x800, false},
        {"low attack deflected by a standing guard", 1, 3, 1ull << 9, 17, 0x800, false},
        {"low attack beats a standing guard", 1, 3, 0, 1, 0x1, true},
        {"crouching guard takes a low attack", 2, 3, 0, 15, 0x400, false},
        {"guard break", 2, 2, 1ull << 13, 5, 0x2000, true},
        {"mid attack beats a crouching guard", 2, 2, 0, 1, 0x1, true},
        {"unguardable", 1, 2, 1ull << 7, 1, 0x1, true},
    };
    for (const OutcomeCase& c : cases) {
        SetUp();
        b().state.action.guard_level = c.guard_level;
        arm(a(), c.kind, 20, c.attribute);
        // Resolved directly instead of through frame(), so the trade rules play no part and a
        // single attack is judged on its own.
        a().resolve_hit(&b(), false);
        // An assertion that ends the test, because the next line reads events_[0] and would run
        // off an empty list.
        ASSERT_EQ(events_.size(), 1u) << c.name;
        const HitEvent& e = events_[0];
        EXPECT_EQ(e.kind, c.event_kind) << c.name;
        EXPECT_EQ(a().state.action.hit_class, c.hit_class) << c.name;
        EXPECT_EQ(e.damage != 0, c.damaged) << c.name;
        // Holds for guarded cases as well: their event carries damage 0, so vitality stays at the
        // starting 200.
        EXPECT_EQ(b().vitality, 200 - e.damage) << c.name;
        EXPECT_EQ(e.attacker, &a());
        EXPECT_EQ(e.defender, &b());
        EXPECT_NE(a().state.action.hit_bits & 1, 0) << c.name;
        EXPECT_NE(a().state.results.rsr.flags_b & 1, 0) << c.name;
        // The same event must also be found in the attacker's results, not just in the posted
        // list.
        EXPECT_EQ(a().state.results.rsr.hit_event.kind, c.event_kind) << c.name;
        TearDown();
        events_.clear();
    }
}

// The camera block of the attacker's motion header: its flags choose the hits that pass it to
// the fight camera, and its five values arrive there.
TEST_F(RobHitTest, TheHeadersCameraRequestReachesTheFightCamera)
{
    GameCamera* cam = get_game_camera();
    ASSERT_NE(cam, nullptr);
    struct Case {
        const char* name;
        // Bit 0 asks for the camera on a hit and bit 1 on a counter hit; bits 3 and 4 are passed
        // on as hold_eye and interest. So 0x11 gives interest 1 and hold_eye 0, and 0x9 the
        // reverse.
        uint32_t flags;
        int32_t guard_level;
        bool passed;
    } const cases[] = {
        {"on a hit", 0x1 | 0x10, 0, true},
        {"on a hit, holding the eye", 0x1 | 0x8, 0, true},
        {"only on a counter hit", 0x2, 0, false},
        {"on a hit, but guarded", 0x1, 1, false},
        {"no request", 0x0, 0, false},
    };
    for (const Case& c : cases) {
        SetUp();
        // The camera object outlives the case, so an old request has to be wiped here, or a case
        // that expects none would see the one before. The last line of the test clears it again
        // for later tests.
        cam->request = CameraRequest{};
        cam->request_pending = 0;
        const float values[5] = {0.5f, 1.5f, 2.5f, 12.0f, 4.0f};  // offset x, y, z; frames; ease frames
        int32_t* words = a().state.mhd.camera;
        words[0] = int32_t(c.flags);
        // Word 0 holds the flags and words 1 to 5 hold the bits of five floats. Plain assignment
        // into the int32_t array would convert the values, turning 0.5 into 0.
        std::memcpy(words + 1, values, sizeof(values));
        b().state.action.guard_level = c.guard_level;
        arm(a(), 2, 20);
        a().resolve_hit(&b(), false);
        ASSERT_EQ(events_.size(), 1u) << c.name;
        EXPECT_EQ(cam->request_pending, c.passed ? 1 : 0) << c.name;
        if (c.passed) {
            const CameraRequest& r = cam->request;
            EXPECT_EQ(r.interest, (c.flags >> 4) & 1) << c.name;
            EXPECT_EQ(r.hold_eye, (c.flags >> 3) & 1) << c.name;
            EXPECT_EQ(r.offset[0], 0.5f) << c.name;
            EXPECT_EQ(r.offset[1], 1.5f) << c.name;
            EXPECT_EQ(r.offset[2], 2.5f) << c.name;
            // The two frame counts are stored as floats in the header and arrive as whole numbers.
            EXPECT_EQ(r.frames, 12) << c.name;
            EXPECT_EQ(r.ease_frames, 4) << c.name;
        }
        TearDown();
        events_.clear();
    }
    cam->request_pending = 0;
}

TEST_F(RobHitTest, ArmourAbsorbs)
{
    // With 30 damage the armour leaves 15; 8 is not above the minimum of 10 and stays 8. In the
    // third case the halved 15 would use up all of the 15 vitality, and the hit is not absorbed.
    // Its taken value of 0 is never compared.
    struct Case {
        int16_t damage;
        int16_t vitality;
        bool absorbed;
        int16_t taken;
    } const cases[] = {{30, 200, true, 15}, {8, 200, true, 8}, {30, 15, false, 0}};
    for (const Case& c : cases) {
        SetUp();
        b().vitality = c.vitality;
        start_header(b(), kArmoured);
        set_mflag(b().state, 86, true);
        arm(a(), 2, c.damage);
        // test_armor reads and rewrites the defender's action.damage. It is called here without
        // resolve_hit, so the test has to fill in the value first.
        b().state.action.damage = c.damage;
        EXPECT_EQ(a().test_armor(&b(), false), c.absorbed) << c.damage;
        if (c.absorbed) {
            EXPECT_EQ(b().state.action.damage, c.taken);
            EXPECT_FALSE(mflag(b().state, 86));  // one absorbed hit per flag
            // The slow motion goes to the attacker, with the 6 frames from the armour entry.
            EXPECT_EQ(a().state.action.slow_time, 6.0f);
        }
        TearDown();
    }
    // Outcome 14 through the pass: damage without a reaction.
    SetUp();
    start_header(b(), kArmoured);
    set_mflag(b().state, 86, true);
    arm(a(), 2, 30);
    a().resolve_hit(&b(), false);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].kind, 11);
    EXPECT_EQ(events_[0].damage, 15);
    EXPECT_EQ(b().vitality, 185);
    EXPECT_EQ(b().state.action.slots[4].kind, 0);
    // A low attack against an armour without a mask is not absorbed.
    SetUp();
    start_header(b(), kArmoured);
    set_mflag(b().state, 86, true);
    arm(a(), 3, 30);
    b().state.action.damage = 30;
    EXPECT_FALSE(a().test_armor(&b(), false));
}

TEST_F(RobHitTest, HitHistoryWrapsAt33)
{
    // The guard also keeps the defender's vitality out of the test: 34 open hits of 10 would
    // exceed the starting 200.
    b().state.action.guard_level = 1;  // every resolution is a guard
    arm(a(), 2, 10);
    a().state.mot.motion_id = 0x200;
    for (int32_t i = 0; i < 34; ++i) {
        // The direct call lets one attack be resolved 34 times; through frame() it would be
        // dropped once bit 0 of hit_bits is set.
        a().resolve_hit(&b(), false);
        const RobHitHistory& h = b().state.mot.hit_history;
        // The expected repeat climbs from 0 to 31, then starts over: 0 at i = 32 and 1 at i = 33.
        // The count wraps one step earlier, to 0 at i = 31, and ends at 2.
        const int32_t n = i < 32 ? i : i - 32;
        EXPECT_EQ(h.repeat, n) << i;
        EXPECT_EQ(h.count, (i + 1) % 32) << i;
    }
    EXPECT_EQ(b().state.mot.hit_history.entries[1].motion_id, 0x200);
}

// ---- the guard and hit decisions ----

TEST_F(RobHitTest, GuardLevel3PicksTheHeight)
{
    // Level 3 is a request to choose: classify_guard overwrites it with 2 for a low attack and 1
    // for a mid one, and returns 2, the guarded outcome. The level must be set to 3 again before
    // the second call because the first replaced it.
    arm(a(), 3, 10);
    b().state.action.guard_level = 3;
    EXPECT_EQ(a().classify_guard(&b()), 2);
    EXPECT_EQ(b().state.action.guard_level, 2);
    arm(a(), 2, 10);
    b().state.action.guard_level = 3;
    EXPECT_EQ(a().classify_guard(&b()), 2);
    EXPECT_EQ(b().state.action.guard_level, 1);
    // A guard_block above zero switches the guard off, although the level is still 1 from the call
    // before.
    b().state.action.hit.guard_block = 1.0f;
    EXPECT_EQ(a().classify_guard(&b()), 0);
}

TEST_F(RobHitTest, CrouchingGuardBreakAgainstVitality)
{
    // Both sides of the boundary with the same 40 damage: at vitality 20 the guard does not hold
    // and the result is a plain hit (0), at 21 it is a guard break (5).
    for (const auto& [vitality, outcome] : {std::pair<int16_t, int32_t>{20, 0}, {21, 5}}) {
        arm(a(), 2, 40, (1ull << 13) | (1ull << 8));
        b().vitality = vitality;
        b().state.action.damage = 40;
        EXPECT_EQ(a().classify_crouch_guard(&b()), outcome) << vitality;
    }
}

struct CounterCase {
    const char* name;
    // Both flags are set together to make the defender count as attacking, which turns the hit
    // into a counter.
    bool attacking;    // action flag 14 and motion flag 0
    bool minor_flag;   // motion flag 87
    // The strength of the defender's own attack, which decides between strong and weak: 30 gives
    // the strong counter and 24 the weak one. The same 20 damage becomes 35 or 30.
    int16_t own_damage;
    int16_t damage;
    int16_t result;
    uint32_t hit_class;
    // For the counters this is the bit number of hit_class, such as 0x8 and bit 3. The ordinary
    // hit is checked by bit 19 instead, which the test sets beforehand and which must survive.
    uint32_t flag_bit;
};

TEST_F(RobHitTest, CounterAndMinorDamage)
{
    const CounterCase cases[] = {
        {"strong counter", true, false, 30, 20, 35, 0x8, 3},
        {"weak counter", true, false, 24, 20, 30, 0x10, 4},
        {"minor counter", false, true, 0, 10, 12, 0x40000, 18},
        {"no counter", false, false, 0, 10, 10, 0x1, 19},
    };
    for (const CounterCase& c : cases) {
        SetUp();
        arm(a(), 2, c.damage);
        RobState& ds = b().state;
        set_flag_of(ds.mhd.head_flags, 14, c.attacking);
        set_mflag(ds, 0, c.attacking);
        set_mflag(ds, 87, c.minor_flag);
        ds.mhd.damage_scaled = uint16_t(c.own_damage);
        ds.action.damage = c.damage;
        // Class and flags go in as those of an ordinary hit, and compute_hit_damage replaces them
        // through the pointers when a counter applies.
        uint32_t hit_class = 1;
        uint32_t flags = 1u | (1u << 19);
        a().compute_hit_damage(&b(), &hit_class, &flags);
        EXPECT_EQ(ds.action.damage, c.result) << c.name;
        EXPECT_EQ(ds.action.apply_damage, c.result) << c.name;
        EXPECT_EQ(hit_class, c.hit_class) << c.name;
        EXPECT_TRUE(bit_of(flags, int32_t(c.flag_bit))) << c.name;
        TearDown();
    }
}

// A defender in motion flag 75 counters with the strength of the motion its controller has named
// to follow: motion 0x10, whose attack entry deals 20, raised by the defender's drink points;
// a named motion without an attack entry counts as 0.
class RobNamedCounterTest : public RobHitTest {
protected:
    // This hides the base fixture's function, so googletest runs this one for the suite, and
    // motion 0x10 carries an attack entry here instead of armour and follow-up.
    static void SetUpTestSuite()
    {
        datagen::MhdAttackIn attack;
        attack.damage = 20;
        datagen::MhdHeaderIn named;
        named.blocks = {{3, 0, datagen::mhd_attack_payload(attack)}};
        root_ = start_cmn_header_root({{kArmoured, named}});
    }
    static void TearDownTestSuite()
    {
        delete root_;
        root_ = nullptr;
    }
    // A pointer of its own, hiding the base's, so each suite deletes the root it started.
    static inline MotionRoot* root_ = nullptr;
};

TEST_F(RobNamedCounterTest, TheNamedMotionDecidesTheCounterStrength)
{
    // own_damage is set to point the other way where the named motion should decide. Own damage 40
    // alone is strong, as the last case shows, so a weak result with 40 proves that the named
    // motion was used.
    struct Case {
        const char* name;
        bool flag75;
        int32_t named;
        int32_t drank;
        int16_t own_damage;
        uint32_t hit_class;
    } const cases[] = {
        {"own attack, weak", false, kArmoured, 40, 10, 0x10},
        {"named 20 is weak", true, kArmoured, 0, 40, 0x10},
        {"named 20 with 40 drink points is 26: strong", true, kArmoured, 40, 10, 0x8},
        {"named without an attack entry: weak", true, kPlain, 40, 40, 0x10},
        {"nothing named: own attack, strong", true, -1, 0, 40, 0x8},
    };
    for (const Case& c : cases) {
        SetUp();
        // The group, controller and handle live on the stack for one case. The defender holds a
        // pointer to the handle, so ctrl_handle must be cleared before the loop body ends.
        MonoStmGroup stm;
        stm.last = stm.add_machine(1, nullptr, 0);  // the machine that ran last names the motion
        stm.last->post_motion = c.named;
        RobController controller;
        controller.stm = &stm;
        RobCtrlHandle handle;
        handle.controller = &controller;
        arm(a(), 2, 20);
        RobState& ds = b().state;
        b().ctrl_handle = &handle;
        set_flag_of(ds.mhd.head_flags, 14, true);
        set_mflag(ds, 0, true);
        set_mflag(ds, 75, c.flag75);
        ds.action.drank_point = c.drank;
        ds.mhd.damage_scaled = uint16_t(c.own_damage);
        ds.action.damage = 20;
        uint32_t hit_class = 1;
        uint32_t flags = 1u | (1u << 19);
        a().compute_hit_damage(&b(), &hit_class, &flags);
        EXPECT_EQ(hit_class, c.hit_class) << c.name;
        b().ctrl_handle = nullptr;
        TearDown();
    }
}

struct ParryCase {
    const char* name;
    // The low bits name the attack classes that can be parried and bit 25 allows kind 2 attacks.
    // Bits 27 and 33 are conditions on direction and on the attack, not classes.
    uint64_t parry_mask;
    uint64_t attack_class;
    uint64_t attribute;
    int16_t damage;
    uint8_t rel_flags;  // the defender's first relative-direction byte
    float parry_block;
    bool parried;
};

TEST_F(RobHitTest, Parry)
{
    constexpr uint64_t kMid = 1ull << 25;  // the level bit of kind 2
    const ParryCase cases[] = {
        {"class and level", kMid | 1, 1, 0, 10, 0, 0.0f, true},
        {"no level bit", 1, 1, 0, 10, 0, 0.0f, false},
        {"no shared class", kMid | 2, 1, 0, 10, 0, 0.0f, false},
        {"blocked", kMid | 1, 1, 0, 10, 0, 1.0f, false},
        {"bit 33 refuses attribute 2", kMid | 1 | (1ull << 33), 1, 1ull << 2, 10, 0, 0.0f, false},
        {"bit 33 refuses heavy damage", kMid | 1 | (1ull << 33), 1, 0, 30, 0, 0.0f, false},
        {"attribute 6 lets heavy damage be parried", kMid | 1 | (1ull << 33), 1, 1ull << 6, 30, 0, 0.0f, true},
        {"the opponent off to the side", kMid | 1, 1, 0, 10, 0x01, 0.0f, false},
        {"bit 27 needs it off to the side", kMid | 1 | (1ull << 27), 1, 0, 10, 0x01, 0.0f, true},
    };
    for (const ParryCase& c : cases) {
        SetUp();
        arm(a(), 2, c.damage, c.attribute);
        a().state.head.attack.attack_class = c.attack_class;
        RobState& ds = b().state;
        ds.head.attack.parry_mask = c.parry_mask;
        ds.action.damage = c.damage;
        ds.results.rel_flags[0] = c.rel_flags;
        ds.action.hit.parry_block = c.parry_block;
        EXPECT_EQ(a().test_sabaki(&b()), c.parried) << c.name;
        if (c.parried) {
            // The result holds the shared class bits plus the level bit: mask bit 25 | 1 against
            // class 1 gives bit 25 | 1. Bit 27 is left out of the comparison, and bit 33 must not
            // appear.
            EXPECT_EQ(ds.action.parry_result & ~(1ull << 27), (c.parry_mask & c.attack_class) | kMid) << c.name;
        }
        // A parrying stance takes the attack through the standing guard as outcome 10.
        ds.action.guard_level = 1;
        ds.head.attack_state |= 0x04u;
        // A refused parry gives 0, not 2, although a standing guard without the stance bit stops a
        // kind 2 attack.
        EXPECT_EQ(a().classify_guard(&b()), c.parried ? 10 : 0) << c.name;
    }
}

TEST_F(RobHitTest, FollowUpAfterAHit)
{
    struct Case {
        // Bit 0 or bit 10 lets the follow-up start. Bit 20 stops it even with bit 0 set, and bit 2
        // alone does not start it.
        uint32_t last_hit_flags;
        int32_t posted_kind;
    } const cases[] = {{1u, 5}, {1u << 10, 5}, {1u | (1u << 20), 0}, {1u << 2, 0}};
    for (const Case& c : cases) {
        SetUp();
        a().set_motion(kArmoured, 0, 0.0f, 0);
        a().state.action.last_hit_flags = c.last_hit_flags;
        a().hit_follow_up();
        const RobActionSlot& posted = a().state.action.slots[4];
        EXPECT_EQ(posted.kind, c.posted_kind) << c.last_hit_flags;
        if (c.posted_kind == 5) {
            EXPECT_EQ(posted.value, kPlain);
            EXPECT_EQ(posted.flag, 1);
            // The 4 comes from the header entry; hit_follow_up adds 0x800 on top.
            EXPECT_EQ(posted.request.flags, 0x804u);
        }
    }
}

// ---- timing ----

TEST_F(RobHitTest, HitStun)
{
    // The formula uses the defender's damage, fixed at 30 below, while the side bonus goes by the
    // attacker's base damage. So base 20 gives 32 + 3 = 35, not a smaller sum.
    struct Case {
        uint32_t flags;
        int16_t base_damage;
        float table_stun;  // entry 0; 0: not given
        uint32_t link_word;
        float stun;
    } const cases[] = {
        {0, 30, 0.0f, 0, 32.0f},         // 4 × 30 / 5 + 8
        {1u << 25, 30, 0.0f, 0, 38.0f},  // + 6 from the side
        {1u << 25, 20, 0.0f, 0, 35.0f},  // + 3
        {1u << 0, 30, 12.0f, 0, 12.0f},   // the table's value
        {1u << 0, 30, 12.0f, 2, 32.0f},   // a linked attack takes the default
    };
    for (const Case& c : cases) {
        arm(a(), 2, c.base_damage);
        a().state.action.last_hit_flags = c.flags;
        a().state.mhd.windows[0].value = c.table_stun;
        a().state.head.attack.link_word = c.link_word;
        b().state.action.damage = 30;
        EXPECT_EQ(a().hit_stun_frames(&b()), c.stun) << c.flags << " " << c.base_damage;
    }
}

TEST_F(RobHitTest, GuardStun)
{
    // With equal damage of 40, the attacker's motion flag 7 lengthens the stun by 10 frames, from
    // 26 to 36.
    struct Case {
        int16_t damage;
        bool giver_flag7;
        float stun;
    } const cases[] = {{12, false, 14.0f}, {40, false, 26.0f}, {40, true, 36.0f}, {3, false, 10.0f}};
    for (const Case& c : cases) {
        a().state.action.last_hit_flags = 0;
        set_mflag(a().state, 7, c.giver_flag7);
        b().state.action.damage = c.damage;
        EXPECT_EQ(a().guard_stun_frames(&b()), c.stun) << c.damage << " " << c.giver_flag7;
    }
}

TEST_F(RobHitTest, HitTimeOnlyForForcedReactions)
{
    arm(a(), 2, 20);
    // A leftover 7 shows that an ordinary hit actively resets the time to 0 instead of leaving it
    // untouched.
    b().state.action.hit_time = 7.0f;
    a().state.action.last_hit_flags = 1;
    a().set_hit_times(&b(), 15.0f);
    EXPECT_EQ(b().state.action.hit_time, 0.0f);
    a().state.action.last_hit_flags = 1u << 13;
    a().set_hit_times(&b(), 15.0f);
    EXPECT_EQ(b().state.action.hit_time, 16.0f);  // the attacker lacks motion flag 46
    EXPECT_EQ(a().state.action.hit_time, 16.0f);
}

// ---- knock-back ----

TEST_F(RobHitTest, LaunchVector)
{
    const float zero[3] = {};
    float flat[3], up[3];
    // Angles are 16-bit, with 0x4000 a quarter turn. Pitch 0 with that facing must point along x;
    // pitch 0x4000 must point straight up whatever the facing.
    a().launch_vector(1.0f, 0, 0x4000, zero, flat);
    a().launch_vector(1.0f, 0x4000, 0x4000, zero, up);
    const float w = a().chara_data->params->p[4];
    // A larger p[4] gives a slower launch: at 0 the speed would be sqrt(1/20), about 0.224, for
    // the 1.0 passed in.
    const float u = std::sqrt(1.0f / (w * 0.17f + 20.0f));
    EXPECT_NEAR(flat[0], u, 1e-6f);
    EXPECT_EQ(flat[1], 0.0f);
    EXPECT_NEAR(flat[2], 0.0f, 1e-6f);
    EXPECT_NEAR(up[1], u, 1e-6f);
    EXPECT_NEAR(std::hypot(up[0], up[2]), 0.0f, 1e-6f);
}

TEST_F(RobHitTest, KnockSpeedAndPushRows)
{
    EXPECT_EQ(rob_hit::knock_speed_of(-5, 1.0f), 0.0f);  // negative damage: no knock-back, no NaN
    EXPECT_FLOAT_EQ(rob_hit::knock_speed_of(30, 1.0f), 30.0f * 0.0025f);
    // Kinds below and above the table's range must fall back to row (0, 0) instead of indexing
    // outside it.
    for (int32_t kind : {-1, 14, 1000}) {
        a().state.head.attack.push_kind = kind;
        const RobReactionParams row = rob_hit::push_row(a().state);
        EXPECT_EQ(std::memcmp(&row, get_reaction_params(0, 0), sizeof(row)), 0) << kind;
    }
    // A hit of negative damage leaves the defender still.
    arm(a(), 2, -4);
    a().resolve_hit(&b(), false);
    for (float v : b().state.action.hit_velocity) EXPECT_EQ(v, 0.0f);
}

TEST_F(RobHitTest, JuggleDecay)
{
    struct Case {
        int16_t down_hits;
        bool known;
        // Worked through, 8960 - 10272 = -1312, so the third step already points the launch below
        // the horizontal. The floor of -0x3e00 is -15872, just short of straight down at -16384.
        int32_t angle;
        uint8_t decay;
    } const cases[] = {
        {5, true, 8960 - 3 * 3424, 1},  // three steps of 3424
        {10, true, -0x3e00, 1},         // never below the floor
        {5, false, 8960, 0},            // a new launch keeps its angle
    };
    for (const Case& c : cases) {
        SetUp();
        arm(a(), 2, 30);
        a().state.mot.motion_id = 0x300;
        a().state.action.last_hit_class = 1;
        RobActionWork& d = b().state.action;
        d.down_hit_count = c.down_hits;
        // The motion id in the launch list is what marks the attack as already used in this
        // juggle; it must equal the attacker's motion_id set above.
        if (c.known) d.launch_list.push_back(0x300);
        d.knock_speed = 0.2f;
        a().apply_juggle_hit(&b());
        const RobReactionParams* row = get_reaction_params(0, 0);
        const float zero[3] = {};
        float expected[3];
        // The expected vector is built on the defender, whose own parameters set the speed, but
        // with the attacker's facing, since that gives the direction of flight.
        b().launch_vector(0.2f * row->speed_normal, int16_t(c.angle), a().state.place.facing, zero, expected);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(d.hit_velocity[i], expected[i]) << c.down_hits << " " << i;
        EXPECT_EQ(d.launch_decay, c.decay);
        // A known motion is not added twice and a new one is added, so the list holds one entry
        // either way.
        EXPECT_EQ(d.launch_list.size(), 1u);
        // A reaction of kind 3 as the defender's next action, after its bit 3 of flags1 was
        // dropped again (as a landing drops it): a lowered launch leaves the bit clear.
        d.slots[2].kind = 3;
        b().state.flags1 &= uint8_t(~0x08);
        b().flag_next_action();
        EXPECT_EQ((b().state.flags1 & 0x08) != 0, c.decay == 0) << c.down_hits;
        TearDown();
    }
}

}  // namespace
