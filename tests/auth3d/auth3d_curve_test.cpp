// Curves of authored scenes: loading from keys, evaluation, cuts, references and transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "arcade/src/auth3d/auth3d_scene.h"
#include "tools/datagen/props_text.h"

namespace {

// Checks curves from their text form up to the matrix of a transform. Curves come either from
// property text, through CurveText, or directly from a list of keys, through keyed(), so that
// evaluation is tested without the reader. The later tests build on evaluation: references shift
// the frame before they evaluate another curve, and a transform turns evaluated values into
// visibility and a matrix.
struct CurveText {
    CanonicalProperties p;
    char buffer[a3d::kKeyBufferSize];
    a3d::KeyBuilder root{buffer, buffer, buffer + sizeof buffer};

    explicit CurveText(const std::string& text) { p.load(text.data(), text.size()); }
    a3d::Fcurve curve(const char* key)
    {
        a3d::Fcurve c;
        c.load(p, root + key);
        return c;
    }
};

// The reader's checks are bypassed, so a test can hold keys such as one with a NaN frame. Each key
// is given as frame, value and the two tangents.
a3d::Fcurve keyed(int32_t type, float max, std::initializer_list<a3d::Fcurve::KeyData> keys)
{
    a3d::Fcurve c;
    c.type = type;
    c.max = max;
    c.keys = keys;
    return c;
}

TEST(A3dCurve, LoadsEachKeyForm)
{
    CurveText t(props_fixture::text({"c.type=3", "c.max=20", "c.key.length=4", "c.key.0.type=0", "c.key.0.data=1",
                                     "c.key.1.type=1", "c.key.1.data=(2,5)", "c.key.2.type=2",
                                     "c.key.2.data=(3,6,0.5)", "c.key.3.type=3", "c.key.3.data=(4,7,1,2)", "s.type=1",
                                     "s.value=3", "s.max=9", "s.key.length=1"}));
    const a3d::Fcurve c = t.curve("c");
    EXPECT_EQ(c.type, 3);
    EXPECT_EQ(c.max, 20.0f);
    ASSERT_EQ(c.keys.size(), 4u);
    // Type 0 gives the frame alone, type 1 adds the value, type 2 one tangent that serves both
    // sides, type 3 both tangents. What a form leaves out is 0.
    const float expected[4][4] = {{1, 0, 0, 0}, {2, 5, 0, 0}, {3, 6, 0.5f, 0.5f}, {4, 7, 1, 2}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(c.keys[k].frame, expected[k][0]) << k;
        EXPECT_EQ(c.keys[k].value, expected[k][1]) << k;
        EXPECT_EQ(c.keys[k].tangent_in, expected[k][2]) << k;
        EXPECT_EQ(c.keys[k].tangent_out, expected[k][3]) << k;
    }
    // A static curve reads only its value and gives it at every frame.
    const a3d::Fcurve s = t.curve("s");
    // The text does give this curve a max of 9 and a key length of 1; type 1 skips both.
    EXPECT_EQ(s.max, 0.0f);
    EXPECT_TRUE(s.keys.empty());
    EXPECT_EQ(s.evaluate(-5.0f), 3.0f);
    EXPECT_EQ(s.evaluate(500.0f), 3.0f);
}

TEST(A3dCurve, KeyCountBeyondTheTextIsRefused)
{
    CurveText t(props_fixture::text({"c.type=2", "c.max=10", "c.key.length=100000", "c.key.0.type=1",
                                     "c.key.0.data=(0,1)"}));
    const a3d::Fcurve c = t.curve("c");
    // The single key present is not kept either, so frame 3 gives 0 and not that key's value of 1.
    EXPECT_TRUE(c.keys.empty());
    EXPECT_EQ(c.evaluate(3.0f), 0.0f);
}

TEST(A3dCurve, EvaluatesLikeItsType)
{
    const a3d::Fcurve linear = keyed(2, 20, {{0, 0, 0, 0}, {10, 100, 0, 0}});
    const a3d::Fcurve late = keyed(2, 20, {{5, 1, 0, 0}, {10, 2, 0, 0}});
    const a3d::Fcurve step = keyed(4, 20, {{0, 1, 0, 0}, {10, 2, 0, 0}});
    const a3d::Fcurve hermite = keyed(3, 20, {{0, 2, 0, 0}, {10, 6, 0, 0}});
    const a3d::Fcurve unknown = keyed(7, 20, {{0, 2, 0, 0}});
    const a3d::Fcurve empty = keyed(2, 20, {});
    // A key frame that is not a number leaves no interval: the earlier key's value.
    const a3d::Fcurve broken = keyed(2, 20, {{0, 1, 0, 0}, {NAN, 5, 0, 0}});
    struct Case {
        const a3d::Fcurve* curve;
        float frame;
        float expected;
    };
    // Frame 2.5 is a quarter of the way from 0 to 10. With flat tangents the blend is 3 * 0.0625 -
    // 2 * 0.015625 = 0.15625, so the value is 2 + 4 * 0.15625 = 2.625.
    const float s = 0.25f;
    // Frames before the first key give its value, frames past the last key give the last value,
    // and a NaN frame gives the first. A step curve holds 1 up to frame 9.9 and takes 2 exactly at
    // 10. An unknown type and a curve without keys give 0.
    const Case cases[] = {
        {&linear, 5, 50},    {&linear, -3, 0},     {&linear, 10, 100},        {&linear, 30, 100},
        {&linear, NAN, 0},   {&late, 0, 1},        {&late, 5, 1},             {&step, 9.9f, 1},
        {&step, 10, 2},      {&unknown, 1, 0},     {&empty, 4, 0},            {&broken, 3, 1},
        {&hermite, 2.5f, 2 + 4 * (3 * s * s - 2 * s * s * s)},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.curve->evaluate(c.frame), c.expected) << c.frame;
}

TEST(A3dCurve, ShortSegmentsMarkCuts)
{
    const a3d::Fcurve close = keyed(2, 10, {{0, 0, 0, 0}, {1.5f, 1, 0, 0}});
    const a3d::Fcurve apart = keyed(2, 10, {{0, 0, 0, 0}, {2, 1, 0, 0}});
    // Keys 1.5 frames apart form a short segment; keys 2 apart, as in the other curve, do not.
    EXPECT_TRUE(close.in_short_segment(1.0f));
    EXPECT_FALSE(close.in_short_segment(1.5f));  // at the last key
    EXPECT_FALSE(close.in_short_segment(7.0f));
    EXPECT_FALSE(apart.in_short_segment(1.0f));
    EXPECT_FALSE(keyed(1, 10, {}).in_short_segment(1.0f));
}

TEST(A3dCurve, ReferencesWrapTheirOffsetOverTheCurve)
{
    a3d::Curve target;
    target.cv = keyed(2, 20, {{0, 0, 0, 0}, {20, 20, 0, 0}});
    a3d::CurveRef ref;
    ref.curve = &target;
    ref.offset = 5;
    ref.evaluate(18);
    // 18 + 5 = 23 lies past the curve's max of 20, so 20 is taken off and the target is evaluated
    // at 3.
    EXPECT_FLOAT_EQ(ref.value, 3);
    EXPECT_EQ(target.value, 0.0f);  // the curve's own value stays
    ref.offset = 45;
    ref.evaluate(0);  // 45 - 20 = 25, clamped to 20 (the warning is printed)
    EXPECT_FLOAT_EQ(ref.value, 20);
    a3d::CurveRef none;
    none.value = 7;
    none.evaluate(3);
    // Without a curve to follow, the reference keeps the value it had.
    EXPECT_EQ(none.value, 7.0f);
}

TEST(A3dCurve, TransformVisibilityAndMatrix)
{
    a3d::ModelTransform t;
    t.visibility.type = 1;
    // Just under the limit; 0.999 itself already counts as visible.
    t.visibility.value = 0.9989f;
    t.evaluate(0);
    EXPECT_FALSE(t.visible);
    t.visibility.value = 0.999f;
    t.evaluate(0);
    EXPECT_TRUE(t.visible);

    // Scaled, turned a quarter about y, then moved: (1, 0, 0) goes to (2, 0, -2) + (5, 0, 0).
    t.scale_value[0] = t.scale_value[1] = t.scale_value[2] = 2;
    t.rot_value[1] = float(M_PI / 2);
    t.trans_value[0] = 5;
    t.set_matrix(a3d::identity_matrix());
    prj::vecmath::Point3<float> in(1, 0, 0), out;
    t.matrix.transform_point(in, out);
    // The scale makes (2, 0, 0), the turn (0, 0, -2) and the move (5, 0, -2). The tolerance covers
    // the rounding of the quarter turn.
    EXPECT_NEAR(out.x, 5, 1e-5);
    EXPECT_NEAR(out.z, -2, 1e-5);
}

}  // namespace
