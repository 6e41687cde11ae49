// Buffer objects: names, storage, sub-data, mapping and vertex layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_vertex.h"
#include "port/gl/ktgl.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_shared_state.h"
#include "tests/support/gl_context_fixture.h"

namespace {

using GlBuffer = gl_test::GlContextFixture;

uint32_t gen_one()
{
    uint32_t name = 0;
    KTGLtexture::gen_buffers(1, &name);
    return name;
}

TEST_F(GlBuffer, NamesComeFromTheHintAndThenFromBelowIt)
{
    std::vector<uint32_t> names(KTGL_BUFFER_MAX - 1);
    KTGLtexture::gen_buffers(int32_t(names.size()), names.data());
    EXPECT_EQ(names.front(), 1u);
    EXPECT_EQ(names.back(), KTGL_BUFFER_MAX - 1);
    EXPECT_EQ(gl_->buffers.hint, KTGL_BUFFER_MAX - 1);
    const uint32_t first = 1;
    glDeleteBuffers(1, &first);
    EXPECT_FALSE(glIsBuffer(1));
    // Record 4999 follows the hint, record 0 lies below it: both are found.
    uint32_t two[2] = {};
    KTGLtexture::gen_buffers(2, two);
    EXPECT_EQ(two[0], KTGL_BUFFER_MAX);
    EXPECT_EQ(two[1], 1u);

    // With one record free a request for two fails whole.
    const uint32_t last = KTGL_BUFFER_MAX;
    glDeleteBuffers(1, &last);
    sdk_test::LogCapture log;
    uint32_t out[2] = {7, 7};
    KTGLtexture::gen_buffers(2, out);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], 0u);
    EXPECT_FALSE(glIsBuffer(KTGL_BUFFER_MAX));
    EXPECT_NE(log.text().find("KTGLtexture::gen_buffers() can't gen buffer. KTGL_BUFFER_MAX=5000, n=2\n"),
              std::string::npos);
    EXPECT_FALSE(glIsBuffer(0));
    EXPECT_FALSE(glIsBuffer(KTGL_BUFFER_MAX + 1));
}

TEST_F(GlBuffer, StorageGrowsButIsNeverShrunk)
{
    const uint32_t name = gen_one();
    glBindBuffer(GL_ARRAY_BUFFER, name);
    const std::vector<uint8_t> bytes(64, 0xAB);
    glBufferData(GL_ARRAY_BUFFER, 32, bytes.data(), GL_STATIC_DRAW);
    KtglBuffer& r = gl_->buffers.records[name - 1];
    qel::cgs_vb* first = r.vertex_buffer;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->byte_size, 32u);
    glBufferData(GL_ARRAY_BUFFER, 32, nullptr, GL_STATIC_DRAW);
    glBufferData(GL_ARRAY_BUFFER, 8, nullptr, GL_STATIC_DRAW);
    EXPECT_EQ(r.vertex_buffer, first);  // kept, contents and size
    EXPECT_EQ(r.size, 32u);
    glBufferData(GL_ARRAY_BUFFER, 64, bytes.data(), GL_STATIC_DRAW);
    EXPECT_EQ(r.size, 64u);
    ASSERT_NE(r.vertex_buffer, nullptr);
    EXPECT_EQ(r.vertex_buffer->byte_size, 64u);
    int32_t size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, 64);
    int32_t bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(uint32_t(bound), name);

    // Element buffers hold 16-bit indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, 32, nullptr, GL_STATIC_DRAW);  // storage kept: nothing
    EXPECT_EQ(r.index_buffer, nullptr);
    glDeleteBuffers(1, &name);
    // The binding still names the zeroed record.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(uint32_t(bound), name);
    EXPECT_EQ(r.vertex_buffer, nullptr);
    EXPECT_EQ(r.flags, 0u);
}

TEST_F(GlBuffer, SubDataStaysInsideTheStorage)
{
    const uint32_t name = gen_one();
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, 32, nullptr, GL_DYNAMIC_DRAW);
    const std::vector<uint8_t> bytes(64, 1);
    struct Case {
        intptr_t offset, size;
        uint64_t updates;
    };
    const Case cases[] = {{0, 32, 1}, {16, 16, 1}, {16, 17, 0}, {-1, 4, 0}, {40, 4, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        kp_d3d11_clear_record(context_);
        glBufferSubData(GL_ARRAY_BUFFER, c.offset, c.size, bytes.data());
        EXPECT_EQ(count("UpdateSubresource"), c.updates) << c.offset << "+" << c.size;
    }
    // Outside a frame nothing reaches the device.
    outside_frame();
    kp_d3d11_clear_record(context_);
    glBufferSubData(GL_ARRAY_BUFFER, 0, 4, bytes.data());
    EXPECT_EQ(count("UpdateSubresource"), 0u);
    glDeleteBuffers(1, &name);
}

TEST_F(GlBuffer, MapsHandOutMemoryOnlyWhereThereIsSome)
{
    uint32_t names[3] = {};
    KTGLtexture::gen_buffers(3, names);
    // An array buffer without storage, and a pixel buffer without memory: null, not mapped.
    glBindBuffer(GL_ARRAY_BUFFER, names[0]);
    EXPECT_EQ(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY), nullptr);
    EXPECT_FALSE(glUnmapBuffer(GL_ARRAY_BUFFER));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, names[1]);
    EXPECT_EQ(glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY), nullptr);
    EXPECT_FALSE(glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER));

    // A map block of the buffer's size goes up whole at the unmap.
    glBufferData(GL_ARRAY_BUFFER, 48, nullptr, GL_DYNAMIC_DRAW);
    auto* p = static_cast<uint8_t*>(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x11, 48);
    EXPECT_EQ(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY), nullptr);  // mapped already
    kp_d3d11_clear_record(context_);
    EXPECT_TRUE(glUnmapBuffer(GL_ARRAY_BUFFER));
    EXPECT_EQ(count("UpdateSubresource"), 1u);
    EXPECT_EQ(gl_->buffers.records[names[0] - 1].map_block, nullptr);

    // A shadow given fewer bytes than the storage still has the storage's size: the unmap
    // uploads all of it (the sanitizer watches the read).
    const uint8_t four[4] = {1, 2, 3, 4};
    vertex_buffer_create_helper(4, four);
    auto* shadow = static_cast<uint8_t*>(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
    ASSERT_EQ(shadow, gl_->buffers.records[names[0] - 1].shadow);
    EXPECT_EQ(shadow[3], 4);
    EXPECT_EQ(shadow[47], 0);
    EXPECT_TRUE(glUnmapBuffer(GL_ARRAY_BUFFER));

    // Pixel buffers are plain memory, filled by sub-data and maps only.
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 16, four, GL_STREAM_DRAW);
    glBufferSubData(GL_PIXEL_UNPACK_BUFFER, 12, 4, four);
    auto* pixels = static_cast<uint8_t*>(glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY));
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[15], 4);
    EXPECT_TRUE(glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER));

    // Element buffers cannot be mapped: the break hook runs.
    sdk_test::LogCapture log;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, names[2]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, 8, nullptr, GL_STATIC_DRAW);
    qel::sl::current_debug()->break_happened = 0;
    EXPECT_EQ(glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY), nullptr);
    EXPECT_EQ(qel::sl::break_happened(), 1u);
    glDeleteBuffers(3, names);
}

TEST_F(GlBuffer, StorageOfANameBoundWithoutGenIsGivenBack)
{
    glBindBuffer(GL_ARRAY_BUFFER, 7);
    glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
    KtglBuffer& r = gl_->buffers.records[6];
    ASSERT_NE(r.vertex_buffer, nullptr);
    const uint32_t seven = 7;
    glDeleteBuffers(1, &seven);
    EXPECT_EQ(r.vertex_buffer, nullptr);

    glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
    ASSERT_NE(r.vertex_buffer, nullptr);
    std::vector<uint32_t> names(7);
    KTGLtexture::gen_buffers(7, names.data());  // the seventh is record 6, taken over
    EXPECT_EQ(names[6], 7u);
    EXPECT_EQ(r.vertex_buffer, nullptr);
    EXPECT_EQ(r.flags, uint32_t(KTGL_BUFFER_ALLOCATED));
    glDeleteBuffers(7, names.data());
}

// Whether a vertex format holds an element word.
bool has_element(const qel::cgs_vf* f, uint32_t word)
{
    for (uint32_t i = 0; f && i < f->element_count; ++i)
        if (f->elements[i] == word) return true;
    return false;
}

TEST_F(GlBuffer, LayoutsPlaceTheAttributesInBitOrder)
{
    const uint32_t name = gen_one();
    glBindBuffer(GL_ARRAY_BUFFER, name);
    ktgl_buffer_set_layout(0x13, 0);  // position, normal, texture set 0
    const KtglBuffer& r = gl_->buffers.records[name - 1];
    EXPECT_TRUE(r.flags & KTGL_BUFFER_LAYOUT);
    EXPECT_EQ(r.prefix_size, 24u);
    const uint32_t position = 1 | 0x5A2 << 7;
    const uint32_t normal = 13 | 0x5A2 << 7 | 3u << 24;
    const uint32_t tex0 = 33 | 0x3A1 << 7 | 6u << 24;
    const uint32_t tex1 = 34 | 0x3A1 << 7 | 6u << 24;
    const uint32_t white = 25 | 0x7A3 << 7 | 3u << 19;  // COLOR0 from the white buffer
    for (uint32_t a = 0; a < 2; ++a) {
        for (uint32_t b = 0; b < 2; ++b) {
            const qel::cgs_vf* f = r.layout_formats[a][b];
            ASSERT_NE(f, nullptr);
            EXPECT_TRUE(has_element(f, position));
            EXPECT_TRUE(has_element(f, normal));
            EXPECT_TRUE(has_element(f, white));
            EXPECT_EQ(has_element(f, tex0), a == 0) << a << b;
            EXPECT_EQ(has_element(f, tex1), b == 0) << a << b;
        }
    }
    const qel::cgs_vf* two = r.two_stream_format;
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(has_element(two, 2 | 0x5A2 << 7 | 1u << 19));                 // POSITION1
    EXPECT_TRUE(has_element(two, 14 | 0x5A2 << 7 | 1u << 19 | 3u << 24));     // NORMAL1
    EXPECT_TRUE(has_element(two, 38 | 0x3A1 << 7 | 1u << 19 | 6u << 24));     // TEXCOORD5
    // A second layout replaces the formats of the first.
    ktgl_buffer_set_layout(0x101, 0);
    EXPECT_EQ(gl_->buffers.records[name - 1].prefix_size, 12u);
    glDeleteBuffers(1, &name);
}

}  // namespace
