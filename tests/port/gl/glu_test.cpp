// GLU helpers: the perspective and ortho matrices on the current matrix, the look-at
// matrix, the debug sphere's draw, and the stubs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "port/gl/glu.h"
#include "tests/port/gl/gl_draw_fixture.h"

namespace {

class Glu : public gl_test::DrawFixture {
protected:
    std::vector<float> modelview()
    {
        std::vector<float> m(16);
        glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
        return m;
    }
};

TEST_F(Glu, PerspectiveMapsDepthToZeroOne)
{
    glLoadIdentity();
    gluPerspective(90, 1, 0.0001, 3000);
    const auto m = modelview();
    EXPECT_NEAR(m[0], 1.0f, 1e-6f);
    EXPECT_NEAR(m[5], 1.0f, 1e-6f);
    EXPECT_NEAR(m[10], -1.0f, 1e-6f);
    EXPECT_NEAR(m[14], -0.0001f, 1e-7f);
    EXPECT_EQ(m[11], -1.0f);
    EXPECT_EQ(m[15], 0.0f);

    // Degenerate input leaves the matrix alone.
    glLoadIdentity();
    gluPerspective(90, 1, 5, 5);
    gluPerspective(0, 1, 1, 5);
    gluPerspective(90, 0, 1, 5);
    const auto same = modelview();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(same[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

TEST_F(Glu, OrthoAndLookAt)
{
    glLoadIdentity();
    gluOrtho2D(0, 1280, 0, 720);
    auto m = modelview();
    // Depth 0 maps to 0 and -1 to 1.
    EXPECT_EQ(m[14], 0.0f);
    EXPECT_EQ(-m[10] + m[14], 1.0f);

    glLoadIdentity();
    gluLookAt(0, 0, 5, 0, 0, 0, 0, 2, 0);
    m = modelview();
    // Looking down -z from z = 5: the identity rotation and a translation of -5.
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[5], 1.0f);
    EXPECT_EQ(m[10], 1.0f);
    EXPECT_EQ(m[14], -5.0f);
}

TEST_F(Glu, TheSphereIsOneQuadListOfAtMost1024Quads)
{
    ktgl_draw_solid_sphere(1.0, 8, 8);
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].count, 336u);
    EXPECT_EQ(d[0].index_buffer, quad_ib());
    EXPECT_EQ(c_->attribute_pools[0]->last_vertex_count, 224u);
    // The first quad starts at the pole.
    const auto first = read_floats(d[0].vertex_buffers[0], d[0].offsets[0], 3);
    EXPECT_EQ(first, (std::vector<float>{0, 0, 1}));
    // The client arrays are as they were.
    EXPECT_EQ(c_->client.slots[0].enabled, 0);

    kp_d3d11_clear_record(context_);
    ktgl_draw_solid_sphere(1.0, 33, 32);
    ktgl_draw_solid_sphere(1.0, 0, 8);
    EXPECT_TRUE(draws().empty());
}

TEST_F(Glu, TheStubsAnswerNothing)
{
    glDisable(GL_BLEND);
    EXPECT_EQ(glGetError(), 0u);
    EXPECT_EQ(std::string(gluErrorString(1280)), "");
    EXPECT_EQ(std::string(glGetString(0)), "HOGE HOGE");
}

}  // namespace
