// The motion modifiers' decisions: a row's window and blend, its axes and limits, and when the
// head looks at the opponent.
#include <gtest/gtest.h>

#include <cstring>

#include "arcade/src/rob/rob_bits.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/rob/rob_modifier.h"

namespace {

ModifierRow row(int16_t mode, float start, float end, int16_t axes = 0)
{
    ModifierRow r{};
    r.mode = mode;
    r.start = start;
    r.end = end;
    r.axes = axes;
    return r;
}

TEST(RobModifierRow, WindowAndBlend)
{
    const float c[3] = {0.0f, 0.0f, 0.0f};
    const float g[3] = {10.0f, 20.0f, -10.0f};
    struct Case {
        const char* name;
        int16_t mode;
        float start;
        float end;
        float frame;
        bool active;
        float part;  // share of the way from c to g
    };
    const Case cases[] = {
        {"mode 1 at its start", 1, 10, 19, 10, true, 0.9f},
        {"mode 1 near its end", 1, 10, 19, 18, true, 0.1f},
        {"mode 1 at its end: the node's own place", 1, 10, 19, 19, false, 0.0f},
        {"mode 1 after its end", 1, 10, 19, 20, false, 0.0f},
        {"mode 1 before its start", 1, 10, 19, 9, false, 0.0f},
        {"mode 0 at its start", 0, 10, 19, 10, true, 0.1f},
        {"mode 0 at its end", 0, 10, 19, 19, true, 1.0f},
        {"mode 0 long after", 0, 10, 19, 300, true, 1.0f},
        {"mode 0 before its start", 0, 10, 19, 9, false, 0.0f},
        {"mode 0 with end = start - 1", 0, 10, 9, 12, true, 0.0f},
        {"other modes never", 2, 0, 100, 50, false, 0.0f},
        {"mode -1 never", -1, 0, 100, 50, false, 0.0f},
    };
    for (const Case& k : cases) {
        const ModifierRow r = row(k.mode, k.start, k.end);
        float n[3] = {-1.0f, -1.0f, -1.0f};
        ASSERT_EQ(modifier_row_point(r, k.frame, c, g, n), k.active) << k.name;
        if (!k.active) continue;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], g[i] * k.part, 1e-5f) << k.name << " axis " << i;
    }
}

TEST(RobModifierRow, AxesAndLimits)
{
    const float c[3] = {1.0f, 1.0f, 1.0f};
    const float g[3] = {4.0f, 9.0f, 3.0f};  // above the node and ahead of it
    float n[3];
    // Axes 3: only z changes.
    ASSERT_TRUE(modifier_row_point(row(0, 0, 0, 3), 5.0f, c, g, n));
    EXPECT_EQ(n[0], 1.0f);
    EXPECT_EQ(n[1], 1.0f);
    EXPECT_EQ(n[2], 3.0f);
    // Axes 5: x and z.
    ASSERT_TRUE(modifier_row_point(row(0, 0, 0, 5), 5.0f, c, g, n));
    EXPECT_EQ(n[0], 4.0f);
    EXPECT_EQ(n[1], 1.0f);
    EXPECT_EQ(n[2], 3.0f);
    // Limits: y may rise by 2 at most, x may not fall below -0.5 of the node (it rises: free);
    // a zero limit is none.
    ModifierRow r = row(0, 0, 0, 0);
    r.max[1] = 2.0f;
    r.min[0] = -0.5f;
    const float low[3] = {-5.0f, 9.0f, 3.0f};
    ASSERT_TRUE(modifier_row_point(r, 5.0f, c, low, n));
    EXPECT_EQ(n[0], 0.5f);
    EXPECT_EQ(n[1], 3.0f);
    EXPECT_EQ(n[2], 3.0f);
}

TEST(RobModifierLookAt, WhoLooksWhere)
{
    RobImpl a;
    RobImpl b;
    // Control kind 2 never looks: no target and the easing off.
    a.control_kind = 2;
    a.update_look_at();
    for (float v : a.state.results.rsr.look_at_point) EXPECT_EQ(v, 9999.0f);
    EXPECT_EQ(a.state.results.rsr.look_at_on, 0);
    // Without an opponent: no target, but the easing runs.
    b.update_look_at();
    for (float v : b.state.results.rsr.look_at_point) EXPECT_EQ(v, 9999.0f);
    EXPECT_EQ(b.state.results.rsr.look_at_on, 1);
    // An opponent without a skeleton gives nothing to look at either.
    b.opponent = &a;
    b.update_look_at();
    EXPECT_EQ(b.state.results.rsr.look_at_point[0], 9999.0f);
    // Without a skeleton no row applies.
    b.state.mhd.limbs[0] = row(0, 0, 0);
    EXPECT_FALSE(b.apply_modifier_row(0));
    EXPECT_FALSE(b.apply_modifier_row(4));
}

// The modifier step's post-adjustment: a fighter lying at the end of a reaction (action kind 8
// past its push end with flags0 bit 1 or 7) or with motion flag 123 has it run and flags_c bit 1
// set; any other fighter has the bit cleared. No row applies without a skeleton.
TEST(RobModifierStep, PostAdjustmentSetsFlagsCBit1)
{
    struct Case {
        const char* name;
        int32_t kind;
        float frame;
        uint8_t flags0;
        bool flag123;
        bool set;
    };
    const Case cases[] = {
        {"lying, flags0 bit 1", 8, 30.0f, 0x02, false, true},
        {"lying, flags0 bit 7", 8, 20.0f, 0x80, false, true},
        {"before the push end", 8, 19.0f, 0x02, false, false},
        {"action kind 8 without either flag", 8, 30.0f, 0x01, false, false},
        {"another action kind", 7, 30.0f, 0x02, false, false},
        {"motion flag 123 alone", 0, 0.0f, 0, true, true},
    };
    for (const Case& c : cases) {
        RobImpl rob;  // with its motion player
        ASSERT_NE(rob.motion, nullptr);
        RobState& s = rob.state;
        s.action.slots[0].kind = c.kind;
        s.mot.motion_frame = c.frame;
        s.head.push_end = 20.0f;
        s.flags0 = c.flags0;
        set_mflag(s, 123, c.flag123);
        s.results.rsr.flags_c = c.set ? 0x01 : 0x03;
        TaskRobMotionModifier task;
        task.robs.push_back(&rob);
        task.ctrl();
        EXPECT_EQ(s.results.rsr.flags_c, c.set ? 0x03 : 0x01) << c.name;
    }
}

}  // namespace
