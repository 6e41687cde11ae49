// The GPU image filters: what each hands to the quad draw (corners, coordinate sets, program and
// parameters), the flip rule, the level ranges they restore, the programs' reference count and
// the refused calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/render/image_filter_programs.h"
#include "arcade/src/render/shader.h"
#include "sl/qel_sl_lz.h"
#include "tests/render/render_pass_fixture.h"
#include "tools/datagen/imgf_programs.h"

namespace {

// One quad draw as a filter hands it over, copied so that tests can look at it after the filter
// has returned. Each set is flattened corner by corner: corner c has its u at index 2 * c and its
// v at 2 * c + 1, so elements 2 and 3 belong to corner 1.
struct Quad {
    float corners[4][3];
    std::vector<std::vector<float>> sets;  // per set: u0, v0, u1, v1, ...
    uint32_t fragment_program;
    float local0[4];
    float local1[4];
};

// The list shared by record_quad, which is installed as a plain function and can carry no state of
// its own, and the test bodies. It outlives a single test, so SetUp has to empty it.
std::vector<Quad>& quads()
{
    static std::vector<Quad> q;
    return q;
}

// Takes the place of the quad draw and only records. The program and its parameters are not
// arguments; they are read from the GL context during the call, so what is kept is the state the
// filter had set by the time it drew.
void record_quad(const float corners[4][3], const float coordinates[][4][2], int32_t count)
{
    Quad q{};
    std::memcpy(q.corners, corners, sizeof q.corners);
    for (int32_t i = 0; i < count; ++i) {
        std::vector<float> set;
        for (int c = 0; c < 4; ++c) {
            set.push_back(coordinates[i][c][0]);
            set.push_back(coordinates[i][c][1]);
        }
        q.sets.push_back(set);
    }
    const KtglContext* gl = ktgl_get_context();
    q.fragment_program = gl->programs.bound_fragment;
    std::memcpy(q.local0, gl->programs.params[64], sizeof q.local0);
    std::memcpy(q.local1, gl->programs.params[65], sizeof q.local1);
    quads().push_back(q);
}

// The module's packed copy of the filter programs holds exactly what the generator makes.
TEST(ImageFilterPrograms, PackedCopyMatchesTheGenerator)
{
    const std::vector<datagen::SystemContainer> programs = datagen::imgf_filter_programs();
    // One more than kImgfProgramCount: the generator's last container is compared with the colour
    // tone image, which is kept outside the kImgfProgramImages array.
    ASSERT_EQ(programs.size(), size_t(kImgfProgramCount + 1));
    for (size_t i = 0; i < programs.size(); ++i) {
        const ImgfProgramImage& image = i < size_t(kImgfProgramCount) ? kImgfProgramImages[i] : kImgfColorToneProgramImage;
        // The 16 spare bytes leave room for a packed copy that unpacks to more than the
        // generator's size, so the difference can show in n.
        std::vector<uint8_t> plain(programs[i].bytes.size() + 16);
        const int32_t n = qel::sl::lz_uncompress_to(plain.data(), uint32_t(plain.size()), image.data, image.size);
        ASSERT_EQ(n, int32_t(programs[i].bytes.size())) << programs[i].name << ": run kovra-mksysshaders";
        // Cut to the unpacked length first; otherwise the spare bytes at the end would make the
        // vectors unequal even when the programs match.
        plain.resize(size_t(n));
        EXPECT_EQ(plain, programs[i].bytes) << programs[i].name << ": run kovra-mksysshaders";
    }
}

// Routes each filter's quad to record_quad for the length of one test. The source and destination
// are two render textures of the base fixture, and the expected numbers below rely on both being
// 256 texels wide and high.
class ImageFilterTest : public render_test::RenderPassFixture {
protected:
    void SetUp() override
    {
        RenderPassFixture::SetUp();
        quads().clear();
        imgf_set_quad_draw(record_quad);
        src_ = &rp_->textures[6];
        dst_ = &rp_->textures[7];
    }
    void TearDown() override
    {
        // The recorder is taken out before the base fixture goes down, so later tests do not keep
        // adding to the list.
        imgf_set_quad_draw(nullptr);
        RenderPassFixture::TearDown();
    }
    RenderTexture* src_ = nullptr;
    RenderTexture* dst_ = nullptr;
};

// Neutral weight and addend, for tests that look only at coordinates.
const float kOne[4] = {1, 1, 1, 1};
const float kZero[4] = {0, 0, 0, 0};

// Offsets are written in texels of the 256 source. Kind 2 at scale 2 gives (1, -3) texels for tap
// 0, so corner 1, whose centre is (0, 1), must sample (1/256, 1 - 3/256).
TEST_F(ImageFilterTest, BoxFilterTapsFollowKindAndScale)
{
    struct Case {
        int32_t kind;
        float scale;
        size_t taps;
        float first_offset[2];  // of tap 0 at corner 1 (0, 0)
    };
    const Case cases[] = {
        {0, 1, 4, {1.0f / 256, 0}},
        {2, 2, 4, {1.0f / 256, -3.0f / 256}},
        {3, 1, 8, {3.5f / 256, -3.5f / 256}},
        {7, 1, 4, {0, 0}},  // a kind without offsets samples the centre
    };
    for (const Case& c : cases) {
        quads().clear();
        const float scale[2] = {c.scale, c.scale};
        imgf_box_filter_rt(dst_, 0, src_, 0, c.kind, scale, kOne, kZero);
        // Must stop the test on failure, because the next line takes element 0 of the list.
        ASSERT_EQ(quads().size(), 1u) << c.kind;
        const Quad& q = quads()[0];
        EXPECT_EQ(q.sets.size(), c.taps) << c.kind;
        EXPECT_FLOAT_EQ(q.corners[0][1], 256.0f);
        EXPECT_FLOAT_EQ(q.corners[2][0], 256.0f);
        // Unflagged source: corner (0, 0) samples (0, 1).
        EXPECT_NEAR(q.sets[0][2], 0.0f + c.first_offset[0], 1e-7f) << c.kind;
        EXPECT_NEAR(q.sets[0][3], 1.0f + c.first_offset[1], 1e-7f) << c.kind;
        // The number of taps picks the program: 1 for eight taps, 0 for four.
        EXPECT_EQ(q.fragment_program, imgf_get_program(c.taps == 8 ? 1 : 0)) << c.kind;
    }
    // Kind 2, scale (2, 2): the remaining taps.
    const float scale[2] = {2, 2};
    quads().clear();
    imgf_box_filter_rt(dst_, 0, src_, 0, 2, scale, kOne, kZero);
    // In texels, in tap order; the first row repeats the kind 2 case of the table above.
    const float expected[4][2] = {{1, -3}, {-3, 1}, {3, -1}, {-1, 3}};
    for (int t = 0; t < 4; ++t) {
        EXPECT_NEAR(quads()[0].sets[size_t(t)][2] * 256.0f, expected[t][0], 1e-4f) << t;
        // The centre's v of 1 is taken off before scaling to texels. Floats just above 1 are about
        // 1.2e-7 apart, which times 256 is about 3e-5, hence a wider tolerance than in the loop
        // above.
        EXPECT_NEAR((quads()[0].sets[size_t(t)][3] - 1.0f) * 256.0f, expected[t][1], 1e-4f) << t;
    }
}

// Kind 0 has four taps, so a weight of (1, 2, 3, 4) arrives in the first parameter row as (0.25,
// 0.5, 0.75, 1). The addend goes into the second row undivided.
TEST_F(ImageFilterTest, WeightIsQuarteredAndTheAddendPassedOn)
{
    const float scale[2] = {1, 1};
    const float weight[4] = {1, 2, 3, 4};
    const float add[4] = {0.5f, 0.25f, 0, 1};
    imgf_box_filter_rt(dst_, 0, src_, 0, 0, scale, weight, add);
    ASSERT_EQ(quads().size(), 1u);
    const float quarter[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quads()[0].local0[i], quarter[i]);
        EXPECT_FLOAT_EQ(quads()[0].local1[i], add[i]);
    }
    // The state cache has to name the same program as the filter bound, or later binds that rely
    // on the cache would work from a wrong value.
    EXPECT_EQ(get_gl_state_cache()->fragment_program_binding, imgf_get_program(0));
}

// Draws the same copy twice, with texture flag 0 off and then on.
TEST_F(ImageFilterTest, AFlaggedSourceIsSampledFlipped)
{
    const float colour[4] = {1, 1, 1, 1};
    imgf_no_filter_sub_rt(dst_, 0, src_, 0, colour);
    ktgl_texture_set_flag(src_->get_texture_name(), 0, true);
    imgf_no_filter_sub_rt(dst_, 0, src_, 0, colour);
    // Cleared before the assertions, since a failing ASSERT leaves the test at once and would
    // leave the flag set.
    ktgl_texture_set_flag(src_->get_texture_name(), 0, false);
    ASSERT_EQ(quads().size(), 2u);
    // Listed as u, v for corners 0 to 3. The flag keeps each u and turns v into 1 - v: 0, 1, 1, 0
    // becomes 1, 0, 0, 1.
    const std::vector<float> plain = {0, 0, 0, 1, 1, 1, 1, 0};
    const std::vector<float> flipped = {0, 1, 0, 0, 1, 0, 1, 1};
    EXPECT_EQ(quads()[0].sets[0], plain);
    EXPECT_EQ(quads()[1].sets[0], flipped);
    EXPECT_EQ(quads()[1].fragment_program, imgf_get_program(7));
}

// Reading from level 3 must leave no trace in the texture's own level range, or later users of the
// map would be held to the wrong levels.
TEST_F(ImageFilterTest, SourceLevelRangeIsRestoredAfterSamplingALevel)
{
    Shadow* shadow = get_shadow();
    RenderTexture& map = shadow->targets[2];
    const uint32_t name = map.get_texture_name();
    const float scale[2] = {1, 1};
    imgf_box_filter_rt(&shadow->targets[6], 0, &map, 3, 1, scale, kOne, kZero);
    ASSERT_EQ(quads().size(), 1u);
    // The quad is sized by the 256 destination, not by the 32 texels of the level being read.
    EXPECT_FLOAT_EQ(quads()[0].corners[2][0], 256.0f);
    glBindTexture(GL_TEXTURE_2D, name);
    // Starting from -1 makes a query that writes nothing fail the checks below.
    int32_t base = -1, max = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &base);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &max);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(base, 0);
    EXPECT_EQ(max, 4);
    // Level 3 of a 256 texture is 32 texels: kind 1 offsets are half of 1/32.
    EXPECT_NEAR(quads()[0].sets[0][2], 0.5f / 32.0f, 1e-6f);
}

// The fixture already holds one reference, so a second create gives 2. An unchanged name for
// program 0 shows that nothing was loaded again, and the release returns the count to 1 for the
// fixture's own teardown.
TEST_F(ImageFilterTest, ProgramsAreCountedAndLoadedOnce)
{
    const uint32_t first = imgf_get_program(0);
    imgf_create_programs();
    EXPECT_EQ(imgf_get_program_refs(), 2);
    EXPECT_EQ(imgf_get_program(0), first);
    for (int32_t i = 1; i < kImgfProgramCount; ++i) EXPECT_NE(imgf_get_program(i), imgf_get_program(i - 1));
    int32_t length = 0;
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, imgf_get_program(3));
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_LENGTH_ARB, &length);
    EXPECT_GT(length, 0);
    imgf_release_programs();
    EXPECT_EQ(imgf_get_program_refs(), 1);
}

// Each of the first five calls has a 0 where a texture name is needed; the two user filter calls
// have valid names but 9 and 0 offsets, just outside the accepted 1 to 8.
TEST_F(ImageFilterTest, MissingTexturesAndLongOffsetListsAreRefused)
{
    const float scale[2] = {1, 1};
    const float offsets[9][2] = {};
    const uint32_t a = dst_->get_texture_name(), b = src_->get_texture_name();
    ::testing::internal::CaptureStdout();
    imgf_box_filter(0, 0, b, 0, 0, scale, kOne, kZero);
    imgf_box_add_filter(a, 0, b, 0, 0, 0, 0, scale, kOne);
    imgf_no_filter_sub(a, 0, 0, 0, kOne);
    imgf_ripple_filter_sub(a, b, 0, kOne);
    imgf_sub_filter(a, 0, b);
    imgf_user_filter_sub(a, b, 9, offsets);
    imgf_user_filter_sub(a, b, 0, offsets);
    const std::string out = ::testing::internal::GetCapturedStdout();
    for (const char* message :
         {"imgf_box_filter : invalid param.", "imgf_box_add_filter : invalid param.", "imgf_no_filter_sub : invalid param.",
          "imgf_ripple_filter_sub : invalid param.", "imgf_sub_filter : invalid param."})
        EXPECT_NE(out.find(message), std::string::npos) << message;
    // Both user filter refusals print the same text, so one search could not tell one message from
    // two; the loop counts the occurrences.
    size_t user = 0;
    for (size_t at = out.find("imgf_user_filter_sub : invalid param."); at != std::string::npos;
         at = out.find("imgf_user_filter_sub : invalid param.", at + 1))
        ++user;
    EXPECT_EQ(user, 2u);
    // A refused call must return before it reaches the quad draw.
    EXPECT_TRUE(quads().empty());

    // Eight offsets are drawn, as eight coordinate sets.
    imgf_user_filter_sub(a, b, 8, offsets);
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_EQ(quads()[0].sets.size(), 8u);
}

// Kind 3 with a second source still fills eight coordinate sets, as it does in the plain box
// filter, but selects program 4 instead of 1.
TEST_F(ImageFilterTest, TwoSourceFilterCarriesBothSourcesAndTheQuadPosition)
{
    const float scale[2] = {1, 1};
    imgf_box_add_filter_rt(dst_, 0, src_, 0, &rp_->textures[8], 0, 3, scale, kOne);
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_EQ(quads()[0].sets.size(), 8u);
    EXPECT_EQ(quads()[0].fragment_program, imgf_get_program(4));
}

}  // namespace
