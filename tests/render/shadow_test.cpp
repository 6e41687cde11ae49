// The shadow maps: the shadow pass without casters, the draw state with and without casters,
// the self-shadow set-up, the settings' rules and the culling of occluders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arcade/src/render/shader.h"
#include "tests/render/render_pass_fixture.h"

namespace {

// Each test drives the shared Shadow object directly or through the fixture's render pass, then
// reads results back from GL program environment parameters, shader parameters, texture bytes or
// the object's own fields. Casters follow one path: place the character, clear and mark the caster
// flags, then call update_light_cameras(), which derives the eyes, averages and caster count that
// later calls use. Several tests first plant an odd value in a register, so that a write, or the
// lack of one, shows.
class ShadowTest : public render_test::RenderPassFixture {
protected:
    // Fetched anew on each call, so it follows the replacement made by init_shadow(). The pointer
    // must not be null.
    Shadow& shadow() { return *get_shadow(); }
    static void expect4(const float* v, float a, float b, float c, float d, const char* what)
    {
        EXPECT_NEAR(v[0], a, 1e-5f) << what;
        EXPECT_NEAR(v[1], b, 1e-5f) << what;
        EXPECT_NEAR(v[2], c, 1e-5f) << what;
        EXPECT_NEAR(v[3], d, 1e-5f) << what;
    }
    // One caster on the light axis (0, 0, -1) at the origin.
    void one_caster(int32_t i)
    {
        // Direction, position and flag go in before update_light_cameras(), since the cameras are
        // computed from them.
        const float down[3] = {0, 0, -1};
        const float origin[3] = {0, 0, 0};
        shadow().set_light_dir(down);
        shadow().set_chara_position(i, origin);
        shadow().clear_casters();
        shadow().caster[i] = 1;
        shadow().update_light_cameras();
    }
};

TEST_F(ShadowTest, WithoutCastersTheMapsAreWhiteAndTheDrawStateNeutral)
{
    ASSERT_NE(get_shadow(), nullptr);
    // The fives make the zeros expected below proof that the draw wrote this register, not that it
    // was untouched.
    glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 1, 5, 5, 5, 5);
    rndpass_render_pass(0);
    EXPECT_EQ(shadow().caster_count, 0);
    for (int32_t i : {2, 3}) {
        const std::vector<uint8_t> bytes = level_bytes(sdk_handle(shadow().targets[i].get_texture_name()));
        // Stops the test here on an empty read, because front() and back() need at least one byte.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.front(), 255);
        EXPECT_EQ(bytes.back(), 255);
    }
    rndpass_draw_objects(false);
    for (uint32_t k = 0; k < 3; ++k) expect4(vertex_env(k), 0, 0, 0, 0, "vertex 0-2");
    expect4(fragment_env(12), 1, 1, 1, 1, "shadow colour");
    expect4(fragment_env(13), 0, 0, 0, 0, "its complement");
}

TEST_F(ShadowTest, OnlyTheSecondCasterGivesOneMapAndItsAverages)
{
    const float p[3] = {0.5f, 0, 0.25f};
    shadow().set_chara_position(1, p);
    shadow().clear_casters();
    shadow().caster[1] = 1;
    shadow().update_light_cameras();
    EXPECT_EQ(shadow().caster_count, 1);
    for (int k = 0; k < 3; ++k) {
        // The averages divide by the casters present, not by the two slots: x stays 0.5, where
        // halving would give 0.25.
        EXPECT_FLOAT_EQ(shadow().eye_average[k], shadow().eye[1][k]);
        EXPECT_FLOAT_EQ(shadow().target_average[k], p[k]);
    }
    // A non-zero start shows that begin_make_self_shadow() itself clears the parameter.
    set_shader_param(24, 5);
    shadow().begin_make_self_shadow();
    EXPECT_EQ(get_shader_param(24), 0);
    shadow().end_make_self_shadow();
    shadow().end_pass();
}

TEST_F(ShadowTest, DrawStateCarriesDistanceAttenuationAndTheShadowColour)
{
    one_caster(0);
    Shadow::set_dist_attn(&shadow(), 1.5f);
    Light* light4 = get_light(get_light_set(0), 4);
    // With type 1 the light's ambient becomes the shadow colour, and register 13 gets one minus
    // each component: 1 - 0.3 = 0.7, and 1 - 1 = 0 for alpha.
    light_set_type(light4, 1);
    const float ambient[4] = {0.3f, 0.2f, 0.1f, 1};
    light_set_ambient_rgba(light4, ambient);
    shadow().set_draw_state();
    EXPECT_NEAR(vertex_env(2)[0], 2.0f, 1e-6f);
    EXPECT_NEAR(vertex_env(2)[1], 0.4f, 1e-6f);
    expect4(fragment_env(12), 0.3f, 0.2f, 0.1f, 1, "light 4 ambient");
    expect4(fragment_env(13), 0.7f, 0.8f, 0.9f, 0, "complement");
    // The caster at the light target lies at the light view's depth -1000.
    EXPECT_NEAR(vertex_env(0)[2], -1000.0f, 1e-2f);

    // The ambient is still set on the light, yet type 2 makes the draw state fall back to 0.4
    // grey.
    light_set_type(light4, 2);
    shadow().set_draw_state();
    expect4(fragment_env(12), 0.4f, 0.4f, 0.4f, 1, "default level");
    shadow_clear_draw_state();
}

TEST_F(ShadowTest, SettingsRefuseWhatTheyCannotTake)
{
    ::testing::internal::CaptureStdout();
    Shadow::set_dist_attn(&shadow(), 0.0f);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Shadow::set_dist_attn() : invalid param. dist_attn=0.0"), std::string::npos) << out;
    // The refused zero leaves the earlier 1.0 in place.
    EXPECT_EQ(shadow().dist_attn, 1.0f);

    const float p[3] = {1, 2, 3};
    // Only slots 0 and 1 exist. The x of 1 would show in the checks below if a bad index landed in
    // either.
    shadow().set_chara_position(2, p);
    shadow().set_chara_position(-1, p);
    EXPECT_EQ(shadow().chara_position[0][0], 0.0f);
    EXPECT_EQ(shadow().chara_position[1][0], 0.0f);

    // filter_mode 6 leaves fragment parameter 10 and shader parameter 29 alone.
    one_caster(0);
    shadow().filter_mode = 6;
    glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 10, 9, 9, 9, 9);
    set_shader_param(29, 3);
    shadow().begin_make_self_shadow();
    shadow().end_make_self_shadow();
    EXPECT_EQ(fragment_env(10)[0], 9.0f);
    EXPECT_EQ(get_shader_param(29), 3);
    // Mode 0 is the contrast: the same pair of calls now overwrites the planted 9.
    shadow().filter_mode = 0;
    shadow().begin_make_self_shadow();
    shadow().end_make_self_shadow();
    EXPECT_FLOAT_EQ(fragment_env(10)[0], 1.0f / 1024.0f);
}

TEST_F(ShadowTest, AnInitOverAShadowReplacesIt)
{
    ::testing::internal::CaptureStdout();
    init_shadow();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("init_shadow() : It is already initialized."), std::string::npos);
    ASSERT_NE(get_shadow(), nullptr);
    EXPECT_EQ(shadow().targets[0].color_texture, nullptr) << "a fresh shadow without targets";
    // The render pass holds its own pointer, which must name the new shadow and not the replaced
    // one.
    rp_->shadow = get_shadow();
}

TEST_F(ShadowTest, OccludersBeyondHalfTheExtentAreCulled)
{
    one_caster(0);
    // The cull test applies the current modelview, so it has to start from identity.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Centre and radius: the near edge is at 1.6 - 0.5 = 1.1 here and at 1.3 for the next two, so
    // the limit lies between.
    const float visible[4] = {1.6f, 0, 0, 0.5f};
    const float culled[4] = {1.8f, 0, 0, 0.5f};
    const float above[4] = {0, 1.8f, 0, 0.5f};
    EXPECT_TRUE(shadow_cull_caster0(visible));
    EXPECT_FALSE(shadow_cull_caster0(culled));
    EXPECT_FALSE(shadow_cull_caster0(above));
    // The modelview moves the sphere first.
    glTranslatef(-0.5f, 0, 0);
    // The centre moves from 1.8 to 1.3, which brings the near edge to 0.8, inside the limit.
    EXPECT_TRUE(shadow_cull_caster0(culled));
    glLoadIdentity();
}

}  // namespace
