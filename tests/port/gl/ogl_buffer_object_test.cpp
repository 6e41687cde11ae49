// The game's flip vertex buffers over GL buffer objects, plain buffer names and their byte
// counters, and the vertex size of the mesh component flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/gl/ogl_buffer_object.h"
#include "tests/port/gl/gl_draw_fixture.h"

namespace {

// These tests check a vertex buffer whose flip slots all stand on one GL buffer name, along with
// the byte counters that its creation and release move. Creation takes a name and adds the size to
// the counters, flipping steps through the slots, and release empties the buffer and takes the
// size off again. The refusal cases check that a failed creation changes neither the buffer nor
// the count.
class GlVertexBuffer : public gl_test::DrawFixture {};

TEST_F(GlVertexBuffer, FlipSlotsShareOneName)
{
    VertexBuffer vb;
    vb.init();
    // The counters cover more than this one buffer, so every later expectation is relative to what
    // was held before.
    int32_t held = 0, peak = 0;
    get_vertex_buffer_bytes(&held, &peak);
    const std::vector<uint8_t> data(96, 7);
    ASSERT_EQ(vb.create(96, data.data(), 3, 0x13), 0);
    EXPECT_EQ(vb.flip_count(), 3u);
    EXPECT_NE(vb.name(0), 0u);
    EXPECT_EQ(vb.name(1), vb.name(0));
    EXPECT_EQ(vb.name(2), vb.name(0));
    EXPECT_EQ(vb.name(3), 0u);
    EXPECT_EQ(vb.target(), GL_ARRAY_BUFFER);
    // With three slots current_ runs 0, 1, 2, 0, so the fourth round shows the wrap.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(vb.current_, uint32_t(i % 3));
        EXPECT_EQ(vb.current_name(), vb.name(0));
        vb.flip();
    }
    EXPECT_EQ(vb.get_size(), 96);
    int32_t now = 0;
    // The 96 bytes count once, not 3 * 96 = 288, as the slots share one name.
    EXPECT_EQ(get_vertex_buffer_bytes(&now, nullptr), held + 96);
    EXPECT_EQ(now, held + 96);

    vb.release();
    EXPECT_EQ(vb.flip_count(), 0u);
    EXPECT_EQ(vb.current_name(), 0u);
    EXPECT_EQ(vb.name(0), 0u);
    EXPECT_EQ(vb.get_size(), 0);
    int32_t after = 0, after_peak = 0;
    get_vertex_buffer_bytes(&after, &after_peak);
    EXPECT_EQ(after, held);
    // Release does not lower the peak, and an earlier peak may have been higher still, hence GE.
    EXPECT_GE(after_peak, held + 96);
}

TEST_F(GlVertexBuffer, RefusedCreationsLeaveTheBufferEmpty)
{
    VertexBuffer vb;
    vb.init();
    const uint8_t data[16] = {};
    EXPECT_EQ(vb.create(0, data, 1, 1), -1);
    EXPECT_NE(log_.text().find("VertexBuffer::create() : error. size == 0\n"), std::string::npos);
    // Counts just outside 1 to 3. The number in the message tells the two rounds apart in the
    // accumulated log.
    for (uint32_t flips : {0u, 4u}) {
        EXPECT_EQ(vb.create(16, data, flips, 1), -1);
        EXPECT_NE(log_.text().find("VertexBuffer::create() : error. num_flip == " + std::to_string(flips) + "\n"),
                  std::string::npos);
    }
    EXPECT_EQ(vb.flip_count(), 0u);

    // Without a free name nothing is counted.
    int32_t held = 0;
    get_vertex_buffer_bytes(&held, nullptr);
    std::vector<uint32_t> names(KTGL_BUFFER_MAX);
    KTGLtexture::gen_buffers(int32_t(names.size()), names.data());
    EXPECT_EQ(vb.create(16, data, 1, 1), -1);
    EXPECT_EQ(get_vertex_buffer_bytes(nullptr, nullptr), held);
    EXPECT_EQ(vb.flip_count(), 0u);
    glDeleteBuffers(int32_t(names.size()), names.data());

    free_vertex_buffer(uint32_t(4999));
    EXPECT_NE(log_.text().find("free_vertex_buffer(): vb is not buffer object.\n"), std::string::npos);
    free_index_buffer(4999);
    EXPECT_NE(log_.text().find("free_index_buffer(): ib is not buffer object.\n"), std::string::npos);
}

TEST_F(GlVertexBuffer, VertexSizesOfComponentFlags)
{
    EXPECT_EQ(vertex_size_from_flags(0x3), 24u);
    EXPECT_EQ(vertex_size_from_flags(0x1FFF), 164u);
    EXPECT_EQ(vertex_size_from_flags(0xE000), 0u);
    // Bits 0 to 12 together make 164 bytes, while bits 13 to 15 add nothing.
    EXPECT_EQ(vertex_size_from_flags(0x104), 32u);
}

}  // namespace
