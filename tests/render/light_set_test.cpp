// The light set: construction and start-up values, the setters' rules, and what applying the
// set hands to the GL layer (its lights and the program parameters of the shaders).
#include <gtest/gtest.h>

#include <cmath>

#include "arcade/src/auth3d/camera.h"
#include "arcade/src/render/light.h"
#include "tests/support/gl_context_fixture.h"

namespace {

// Works on the one global light set, rebuilt before and after each test so that no values leak
// between tests. Setters change the set alone; light_set_apply then writes it to the GL context,
// where gl_light, vertex_env and fragment_env read the result back.
class LightSetTest : public gl_test::GlContextFixture {
protected:
    void SetUp() override
    {
        GlContextFixture::SetUp();
        light_set_construct();
        set_ = get_light_set(0);
        ASSERT_NE(set_, nullptr);
        // The view point is shared state as well; fixing it at the origin keeps an earlier test's
        // camera out of the results.
        const float origin[3] = {0, 0, 0};
        camera_set_view_point(origin);
    }
    void TearDown() override
    {
        // Done while the GL context still exists, before the base fixture takes it down.
        light_set_construct();
        GlContextFixture::TearDown();
    }
    Light* light(int32_t i) { return get_light(set_, i); }
    const KtglLight& gl_light(int32_t i) const { return gl_->server.block.lights[i]; }
    // Environment parameter rows as the GL layer keeps them.
    const float* vertex_env(uint32_t i) const { return gl_->programs.params[i]; }
    // Vertex and fragment rows share one array, the fragment rows starting at 36: fragment_env(16)
    // is params[52].
    const float* fragment_env(uint32_t i) const { return gl_->programs.params[36 + i]; }
    static void expect4(const float* v, float a, float b, float c, float d, const char* what)
    {
        EXPECT_NEAR(v[0], a, 1e-5f) << what;
        EXPECT_NEAR(v[1], b, 1e-5f) << what;
        EXPECT_NEAR(v[2], c, 1e-5f) << what;
        EXPECT_NEAR(v[3], d, 1e-5f) << what;
    }

    LightSet* set_ = nullptr;
};

// Construction and reset give different values: the ambient is 0.2 after the first and 0 after the
// second. Index 1 for sets and index 8 for lights are the first ones out of range, and both give
// null.
TEST_F(LightSetTest, ConstructionAndStartUpValues)
{
    EXPECT_EQ(get_light_set(1), nullptr);
    EXPECT_EQ(get_light(set_, 8), nullptr);
    expect4(light(0)->diffuse, 1, 1, 1, 1, "constructed light 0 diffuse");
    expect4(light(3)->position, 0, 0, 1, 0, "constructed position");
    EXPECT_EQ(light(3)->spot_angle, 180.0f);
    expect4(set_->global_ambient, 0.2f, 0.2f, 0.2f, 1, "constructed ambient");

    light_set_reset();
    expect4(set_->global_ambient, 0, 0, 0, 1, "reset ambient");
    EXPECT_EQ(light(0)->type, 1);
    expect4(light(0)->diffuse, 0.5f, 0.5f, 0.5f, 1, "light 0");
    expect4(light(1)->position, 0, 50, 0, 0, "light 1");
    for (int32_t i : {5, 6}) {
        EXPECT_EQ(light(i)->type, 3);
        expect4(light(i)->position, 0, 0, 0, 1, "fighter spot");
        EXPECT_EQ(light(i)->spot_direction[1], 1.0f);
    }
    EXPECT_EQ(light(2)->type, 0);
    EXPECT_EQ(light(7)->type, 0);
}

// The type owns w: type 1 forces 0 and type 2 forces 1, whatever was stored. The three-value
// setter leaves w in line with the type, so the moved light keeps its 1.
TEST_F(LightSetTest, TypeSetsTheWOfThePosition)
{
    Light* l = light(2);
    const float p[4] = {1, 2, 3, 0};
    light_set_position4(l, p);
    light_set_type(l, 2);
    expect4(l->position, 1, 2, 3, 1, "point light");
    light_set_position(l, 4, 5, 6);
    expect4(l->position, 4, 5, 6, 1, "moved point light");
    light_set_type(l, 1);
    EXPECT_EQ(l->position[3], 0.0f);
    // Null lights and null outputs are skipped.
    light_set_type(nullptr, 2);
    float x = -1;
    light_get_position(l, &x, nullptr, nullptr);
    // Going back to type 1 changed only w, so x is still the 4 set above.
    EXPECT_EQ(x, 4.0f);
    EXPECT_EQ(light_get_type(nullptr), 0);
}

// Adjustments made while applying go to the GL copy and not to the stored light. The direction (0,
// 3, 4) has length 5, so GL gets (0, 0.6, 0.8) while the light still holds (0, 3, 4).
TEST_F(LightSetTest, ApplyingALightFollowsItsType)
{
    light_set_reset();
    light_set_type(light(1), 1);
    const float dir[4] = {0, 3, 4, 0};
    light_set_position4(light(1), dir);
    light_set_diffuse(light(0), 0.25f, 0.25f, 0.25f, 1);
    light_set_diffuse(light(1), 0.25f, 0.25f, 0.25f, 1);
    light_set_type(light(2), 3);
    light_set_spot_angle(light(2), 120);
    light_set_type(light(3), 2);
    light_set_spot_angle(light(3), 30);
    light_set_apply(0, true);

    expect4(gl_light(1).position, 0, 0.6f, 0.8f, 0, "directional light normalised");
    expect4(light(1)->position, 0, 3, 4, 0, "stored position kept");
    // Light 0 alone is scaled, alpha included: 0.25 * 4 = 1 and 1 * 4 = 4. Light 1 has the same
    // diffuse and arrives unscaled.
    expect4(gl_light(0).diffuse, 1, 1, 1, 4, "light 0 diffuse x4");
    expect4(gl_light(1).diffuse, 0.25f, 0.25f, 0.25f, 1, "light 1 diffuse");
    // A spot angle of 120 is limited to 90, whose cosine is 0. A point light ignores its stored 30
    // and gets 180, whose cosine is -1.
    EXPECT_NEAR(gl_light(2).spot_cos_cutoff, std::cos(90.0f * 3.14159265f / 180.0f), 1e-5f) << "spot 120 -> 90";
    EXPECT_NEAR(gl_light(3).spot_cos_cutoff, -1.0f, 1e-5f) << "point 30 -> 180";
    EXPECT_TRUE(gl_light(0).enabled);
    EXPECT_FALSE(gl_light(4).enabled);
    EXPECT_TRUE(gl_->server.block.lighting);

    lights_disable();
    EXPECT_FALSE(gl_->server.block.lighting);
    EXPECT_FALSE(gl_light(0).enabled);
}

// Applies the same lights twice, with specular on and then off, and compares the parameter rows of
// the two passes.
TEST_F(LightSetTest, SpecularSwitchZeroesOnlyTheSpecularParameters)
{
    const float colour[4] = {0.5f, 0.5f, 0.5f, 1};
    // The colours must not be zero, or the zero rows of the second pass would prove nothing about
    // the switch.
    for (int32_t i : {0, 1}) {
        light_set_specular_rgba(light(i), colour);
        light_set_lit_color(light(i), colour);
        light_set_lit_color2(light(i), colour);
    }
    const uint32_t vertex_specular[3] = {7, 9, 12}, fragment_specular[3] = {7, 9, 17};
    const uint32_t vertex_plain[3] = {6, 8, 11};
    float with[3][4];
    light_set_apply(0, true);
    for (int k = 0; k < 3; ++k) {
        EXPECT_GT(vertex_env(vertex_specular[k])[0], 0.0f);
        // Keeps the non-specular rows of the first pass, since the second apply writes over them.
        for (int c = 0; c < 4; ++c) with[k][c] = vertex_env(vertex_plain[k])[c];
    }
    const float f16 = fragment_env(16)[0];
    light_set_apply(0, false);
    for (int k = 0; k < 3; ++k) {
        expect4(vertex_env(vertex_specular[k]), 0, 0, 0, 0, "vertex specular");
        expect4(fragment_env(fragment_specular[k]), 0, 0, 0, 0, "fragment specular");
        expect4(vertex_env(vertex_plain[k]), with[k][0], with[k][1], with[k][2], with[k][3], "independent of it");
    }
    EXPECT_EQ(fragment_env(16)[0], f16);
    // Lit colour times R = 1 / (1 - cos(pi / 4)).
    EXPECT_NEAR(vertex_env(8)[0], 0.5f * 3.41421f, 1e-3f);
}

// A zero position has no direction, and normalising it would divide by zero. Fixed vectors are
// expected instead: +z for the half vector, and +y with its negation for the normal.
TEST_F(LightSetTest, HalfVectorAndShadowNormalFallBackOnZeroVectors)
{
    light_set_position(light(1), 0, 0, 0);
    light_set_position(light(0), 0, 0, 0);
    light_set_apply(0, true);
    expect4(vertex_env(17), 0, 0, 1, 0, "half vector");
    expect4(fragment_env(15), 0, 0, 1, 0, "half vector");
    expect4(vertex_env(15), 0, 1, 0, 1, "normal");
    expect4(vertex_env(16), 0, -1, 0, 1, "negated normal");

    // Every light off: lighting is still on and the irradiance reaches program matrices 1 to 3.
    float red[16] = {};
    // Element 5 lies on the diagonal, so the check holds for row and column order alike.
    red[5] = 2.0f;
    light_set_irradiance(set_, red, nullptr, nullptr);
    // Type 0 turns a light off. With all eight off, the irradiance is the only light left, which
    // is why lighting has to stay enabled.
    for (int32_t i = 0; i < 8; ++i) light_set_type(light(i), 0);
    light_set_apply(0, true);
    EXPECT_TRUE(gl_->server.block.lighting);
    EXPECT_EQ(gl_->programs.matrices[1][5], 2.0f);
}

}  // namespace
