// Immediate mode, client arrays and the draws they become on the device: topologies through the
// quad and fan index buffers, constants with stride 0, the white colour and the ramp buffer,
// uploads of user arrays and indices, the collection limits, and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/port/gl/gl_draw_fixture.h"

namespace {

class GlDraw : public gl_test::DrawFixture {};

TEST_F(GlDraw, PrimitivesBecomeTheirTopologies)
{
    struct Case {
        uint32_t mode;
        uint32_t vertices;
        uint32_t kind;  // 1 Draw, 2 DrawIndexed
        uint32_t topology;
        uint32_t count;
        bool quad_buffer;
    };
    const Case cases[] = {
        {GL_QUADS, 8, 2, 4, 12, true},      {GL_POLYGON, 4, 2, 4, 6, true},   {GL_POLYGON, 3, 1, 4, 3, false},
        {GL_POLYGON, 5, 1, 4, 5, false},    {GL_LINE_LOOP, 4, 1, 4, 4, false}, {GL_TRIANGLE_STRIP, 4, 1, 5, 4, false},
        {GL_TRIANGLE_FAN, 5, 2, 4, 9, false}, {GL_POINTS, 2, 1, 1, 2, false},
    };
    for (const Case& k : cases) {
        kp_d3d11_clear_record(context_);
        glBegin(k.mode);
        for (uint32_t v = 0; v < k.vertices; ++v) glVertex3f(float(v), 0, 0);
        glEnd();
        auto d = draws();
        ASSERT_EQ(d.size(), 1u) << k.mode;
        EXPECT_EQ(d[0].kind, k.kind) << k.mode;
        EXPECT_EQ(d[0].topology, D3D11_PRIMITIVE_TOPOLOGY(k.topology)) << k.mode;
        EXPECT_EQ(d[0].count, k.count) << k.mode;
        EXPECT_EQ(d[0].base_vertex, 0) << k.mode;
        if (k.quad_buffer) {
            EXPECT_EQ(d[0].index_buffer, quad_ib()) << k.mode;
        }
        EXPECT_EQ(d[0].vertex_buffers[0], pool_vb(0)) << k.mode;
        EXPECT_EQ(d[0].strides[0], 12u) << k.mode;
    }
    EXPECT_EQ(c_->immediate.flags & 2, 0u);
}

TEST_F(GlDraw, ArrayFansStartAtTheirFirstVertexAndUploadWhatLiesBefore)
{
    std::vector<float> positions(15 * 3);
    for (size_t i = 0; i < positions.size(); ++i) positions[i] = float(i);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glDrawArrays(GL_TRIANGLE_FAN, 10, 5);
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].count, 9u);
    EXPECT_EQ(d[0].base_vertex, 10);
    EXPECT_EQ(d[0].index_buffer, fan_ib());
    // Vertices 0 to 14 went up, so vertex 10 is the eleventh of the allocation.
    EXPECT_EQ(c_->attribute_pools[0]->last_vertex_count, 15u);
    const auto bytes = read_floats(pool_vb(0), d[0].offsets[0] + 10 * 12, 3);
    EXPECT_EQ(bytes, (std::vector<float>{30, 31, 32}));

    // Quad lists longer than the quad index buffer go in chunks of 768 vertices.
    std::vector<float> many(1000 * 3, 1.0f);
    glVertexPointer(3, GL_FLOAT, 0, many.data());
    kp_d3d11_clear_record(context_);
    glDrawArrays(GL_QUADS, 0, 1000);
    d = draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].count, 1152u);
    EXPECT_EQ(d[1].count, 348u);
    EXPECT_EQ(d[1].base_vertex, 768);
}

TEST_F(GlDraw, ValuesOutsideAPrimitiveAreConstantsWithStrideZero)
{
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(ctx_.vb_key[3], c_->attribute_pools[3]->vb->self & 0xFFFFFFFFFFFFull);
    EXPECT_EQ(ctx_.vb_stride[3], 0u);
    glBegin(GL_TRIANGLES);
    for (int v = 0; v < 3; ++v) glVertex3f(float(v), 0, 0);
    glEnd();
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].vertex_buffers[3], pool_vb(3));
    EXPECT_EQ(d[0].strides[3], 0u);
    EXPECT_EQ(read_floats(pool_vb(3), d[0].offsets[3], 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    // The program state keeps the value as attribute 3's constant.
    EXPECT_EQ(c_->programs.attribute_enabled[3], 1);

    // With the colour array enabled the value is not uploaded.
    const uint64_t key = ctx_.vb_key[3];
    const uint32_t offset = ctx_.vb_offset[3];
    glEnableClientState(GL_COLOR_ARRAY);
    glColor4ub(255, 0, 0, 255);
    EXPECT_EQ(ctx_.vb_key[3], key);
    EXPECT_EQ(ctx_.vb_offset[3], offset);

    // Disabling it binds the white buffer.
    glDisableClientState(GL_COLOR_ARRAY);
    EXPECT_EQ(ctx_.vb_stride[3], 0u);
    EXPECT_EQ(ctx_.vb_offset[3], 0u);
    glBegin(GL_POINTS);
    glVertex3f(0, 0, 0);
    glVertex3f(1, 0, 0);
    glEnd();
    d = draws();
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.back().vertex_buffers[3], c_->white_vertex_buffer->record.buffer);
    EXPECT_EQ(read_floats(d.back().vertex_buffers[3], 0, 4), (std::vector<float>{1, 1, 1, 1}));
}

TEST_F(GlDraw, OneValueInAPrimitiveIsAConstantSeveralAreAnArray)
{
    glBegin(GL_TRIANGLES);
    glColor4f(0, 1, 0, 1);
    glTexCoord2f(0, 0);
    glVertex3f(0, 0, 0);
    glTexCoord2f(1, 0);
    glVertex3f(1, 0, 0);
    glTexCoord2f(1, 1);
    glVertex3f(1, 1, 0);
    glEnd();
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].strides[3], 0u);
    EXPECT_EQ(d[0].strides[8], 8u);
    EXPECT_EQ(read_floats(d[0].vertex_buffers[8], d[0].offsets[8], 6), (std::vector<float>{0, 0, 1, 0, 1, 1}));
    // One texture set: fixed-function format 1.
    EXPECT_EQ(c_->programs.vertex_format, c_->fixed_formats[1]);
}

TEST_F(GlDraw, AShorterAttributeIsPaddedWithZeros)
{
    // Four positions with only two texture coordinates: the last two read zeros, never
    // values beyond what was collected.
    c_->immediate.collections[8].values[4] = 99.0f;
    glBegin(GL_QUADS);
    glTexCoord2f(1, 2);
    glVertex3f(0, 0, 0);
    glTexCoord2f(3, 4);
    glVertex3f(1, 0, 0);
    glVertex3f(1, 1, 0);
    glVertex3f(0, 1, 0);
    glEnd();
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(read_floats(d[0].vertex_buffers[8], d[0].offsets[8], 8), (std::vector<float>{1, 2, 3, 4, 0, 0, 0, 0}));
}

TEST_F(GlDraw, TheRampServesSmallConstants)
{
    glVertexAttrib1s(5, 3);
    EXPECT_EQ(ctx_.vb_key[5], c_->immediate.ramp_vertex_buffer->self & 0xFFFFFFFFFFFFull);
    EXPECT_EQ(ctx_.vb_offset[5], 48u);
    EXPECT_EQ(ctx_.vb_stride[5], 0u);
    EXPECT_EQ(read_floats(c_->immediate.ramp_vertex_buffer->record.buffer, 48, 4), (std::vector<float>{3, 3, 3, 3}));
    EXPECT_EQ(c_->programs.attribute_enabled[5], 0);

    glVertexAttrib1s(5, 12);
    EXPECT_EQ(ctx_.vb_key[5], c_->attribute_pools[5]->vb->self & 0xFFFFFFFFFFFFull);
    EXPECT_EQ(read_floats(pool_vb(5), ctx_.vb_offset[5], 1), (std::vector<float>{12}));
    glVertexAttrib1s(5, -1);
    EXPECT_EQ(read_floats(pool_vb(5), ctx_.vb_offset[5], 1), (std::vector<float>{-1}));
}

TEST_F(GlDraw, ArraysOfUnsupportedTypesAreIgnored)
{
    std::vector<int32_t> ints(12);
    const KtglArraySlot before = c_->client.slots[0];
    glVertexPointer(3, GL_INT, 0, ints.data());
    EXPECT_EQ(c_->client.slots[0].type, before.type);
    EXPECT_EQ(c_->client.slots[0].stride, before.stride);
    EXPECT_EQ(c_->client.slots[0].pointer, before.pointer);

    std::vector<uint16_t> halves(8);
    glTexCoordPointer(3, GL_HALF_FLOAT_ARB, 0, halves.data());
    EXPECT_EQ(c_->client.slots[8].size, 4u);
    EXPECT_EQ(c_->client.slots[8].stride, 8u);
}

TEST_F(GlDraw, UserIndicesKeepTheirOwnOffsets)
{
    std::vector<float> positions(4 * 3, 0.5f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    const uint16_t first[3] = {0, 1, 2};
    const uint16_t second[3] = {3, 2, 1};
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, first);
    glDrawRangeElements(GL_TRIANGLES, 0, 3, 3, GL_UNSIGNED_SHORT, second);
    auto d = draws();
    ASSERT_EQ(d.size(), 2u);
    ID3D11Buffer* ib = c_->index_pool->ib->record.buffer;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(d[i].kind, 2u);
        EXPECT_EQ(d[i].index_buffer, ib);
        EXPECT_EQ(d[i].count, 3u);
    }
    EXPECT_NE(d[0].index_offset, d[1].index_offset);
    const auto a = read(ib, d[0].index_offset, 6), b = read(ib, d[1].index_offset, 6);
    EXPECT_EQ(std::memcmp(a.data(), first, 6), 0);
    EXPECT_EQ(std::memcmp(b.data(), second, 6), 0);

    // Other index types, empty counts and indexed quads draw nothing.
    kp_d3d11_clear_record(context_);
    const uint32_t four[4] = {0, 1, 2, 3};
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, four);
    glDrawElements(GL_TRIANGLES, 0, GL_UNSIGNED_SHORT, first);
    glDrawElements(GL_QUADS, 4, GL_UNSIGNED_SHORT, first);
    EXPECT_TRUE(draws().empty());
}

TEST_F(GlDraw, ACollectionHolds6144Floats)
{
    glBegin(GL_POINTS);
    for (int v = 0; v < 2048; ++v) glVertex3f(0, 0, 0);
    EXPECT_EQ(log_.text().find("primitive stack overflow.\n"), std::string::npos);
    glVertex3f(0, 0, 0);
    EXPECT_NE(log_.text().find("primitive stack overflow.\n"), std::string::npos);
    EXPECT_EQ(c_->immediate.collections[0].value_count, 6144u);
    glEnd();
    auto d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].count, 2048u);

    // A changed component count is reported and still stored.
    glBegin(GL_POINTS);
    glVertex3f(0, 0, 0);
    glVertexAttrib4fv(0, std::vector<float>(4, 1.0f).data());
    glEnd();
    EXPECT_NE(log_.text().find("incoherent vertex.\n"), std::string::npos);
}

TEST_F(GlDraw, RefusedUploadsAndAttributesBeyond15DrawNothing)
{
    // More than attribute 0's pool holds: the pool refuses and nothing is drawn.
    std::vector<float> huge(0x10000 * 4, 0.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(4, GL_FLOAT, 0, huge.data());
    glDrawArrays(GL_POINTS, 0, 0x10000);
    EXPECT_TRUE(draws().empty());

    // Texture unit 8 and beyond have no attribute: nothing is kept, nothing is bound.
    glMultiTexCoord2f(GL_TEXTURE0 + 8, 1, 2);
    glMultiTexCoord2f(GL_TEXTURE0 + 31, 1, 2);
    glClientActiveTexture(GL_TEXTURE0 + 8);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, huge.data());
    glVertexAttrib1s(16, 3);
    for (uint32_t slot = 0; slot < 16; ++slot) EXPECT_EQ(ctx_.vb_key[slot] != 0, slot == 3) << slot;
    glBegin(GL_TRIANGLES);
    glMultiTexCoord2f(GL_TEXTURE0 + 9, 1, 2);
    glEnd();
    EXPECT_TRUE(draws().empty());

    // Fans beyond the fan index buffer and negative first vertices draw nothing either.
    glDrawArrays(GL_TRIANGLE_FAN, 0, 259);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 2);
    glDrawArrays(GL_TRIANGLES, -3, 6);
    EXPECT_TRUE(draws().empty());
}

TEST_F(GlDraw, VertexFormatKeysFollowTheEnabledArrays)
{
    KtglArraySlot slots[16] = {};
    auto set = [&](uint32_t slot, uint32_t size) {
        slots[slot].enabled = 1;
        slots[slot].size = size;
    };
    set(0, 3);
    set(8, 2);
    set(9, 2);
    EXPECT_EQ(ktgl_vertex_format_key(slots), 0x20000003ull);
    slots[9].size = 3;
    EXPECT_EQ(ktgl_vertex_format_key(slots), 0x1028000003ull);
    slots[8].enabled = 0;
    slots[9].size = 2;
    EXPECT_EQ(ktgl_vertex_format_key(slots), 0xf18000003ull);
    set(2, 3);
    set(3, 4);
    EXPECT_EQ(ktgl_vertex_format_key(slots), 0xf18E00403ull);
    // Fixed-function choice: byte colours and the highest texture set.
    slots[3].type = GL_UNSIGNED_BYTE;
    EXPECT_EQ(ktgl_fixed_format_index(slots), 9u + 2u);
    slots[3].type = GL_FLOAT;
    set(15, 2);
    EXPECT_EQ(ktgl_fixed_format_index(slots), 8u);
}

}  // namespace

namespace {

// A client pop specifies every array again as it was pushed: the layouts, the enables and the
// active unit come back, the from-buffer flag and the vertex-slot bindings follow the array
// buffer bound at the pop (every slot binds it, in slot order, before a disabled colour array
// takes the white buffer), and every slot's attribute constant is dropped.
TEST_F(GlDraw, AClientPopSpecifiesTheArraysAgainWithTheBufferBoundAtThePop)
{
    static const float positions[16] = {};
    uint32_t name = 0;
    KTGLtexture::gen_buffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, 256, nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (const bool bound : {false, true}) {
        SCOPED_TRACE(bound);
        ktgl_reset_client_arrays();
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, positions);
        glClientActiveTexture(GL_TEXTURE0 + 1);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(3, GL_HALF_FLOAT_ARB, 0, positions + 2);  // rounded up to 4 halves
        glNormal3f(1, 2, 3);                                        // a constant of slot 2
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);

        glVertexPointer(4, GL_SHORT, 32, positions + 1);
        glDisableClientState(GL_VERTEX_ARRAY);
        glClientActiveTexture(GL_TEXTURE0);
        glVertexAttrib1s(3, 2);  // the ramp on slot 3 while its array is off
        glEnableClientState(GL_COLOR_ARRAY);
        glColor4f(1, 0, 0, 1);  // a constant of slot 3 as well
        const float value[4] = {5, 6, 7, 8};
        glVertexAttrib4fv(5, value);
        ASSERT_EQ(qel::cgs_device_context::attribute_mask(&ctx_) & 0x2C, 0x2Cu);
        if (bound) glBindBuffer(GL_ARRAY_BUFFER, name);
        kp_d3d11_clear_record(context_);
        glPopClientAttrib();

        EXPECT_EQ(c_->client.active_unit, 1u);
        const KtglArraySlot& position = c_->client.slots[0];
        EXPECT_EQ(position.enabled, 1);
        EXPECT_EQ(position.size, 3u);
        EXPECT_EQ(position.type, GL_FLOAT);
        EXPECT_EQ(position.stride, 12u);
        EXPECT_EQ(position.pointer, reinterpret_cast<uint64_t>(positions));
        EXPECT_EQ(position.from_buffer, bound ? 1u : 0u);
        const KtglArraySlot& set1 = c_->client.slots[9];
        EXPECT_EQ(set1.enabled, 1);
        EXPECT_EQ(set1.size, 4u);
        EXPECT_EQ(set1.stride, 8u);
        EXPECT_EQ(set1.from_buffer, bound ? 1u : 0u);
        EXPECT_EQ(c_->client.slots[3].enabled, 0);
        EXPECT_EQ(qel::cgs_device_context::attribute_mask(&ctx_) & 0xFFFF, 0u);
        for (uint32_t a = 0; a < KTGL_ATTRIBUTES; ++a) EXPECT_EQ(c_->programs.attribute_enabled[a], 0) << a;

        std::vector<KP_D3D11_CALL> calls(kp_d3d11_calls(context_, nullptr, 0));
        calls.resize(kp_d3d11_calls(context_, calls.data(), UINT(calls.size())));
        std::vector<UINT> slots;
        for (const KP_D3D11_CALL& call : calls)
            if (std::string(call.method) == "IASetVertexBuffers") slots.push_back(call.start);
        std::vector<UINT> expected{3};
        if (bound) expected = {0, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        EXPECT_EQ(slots, expected);
        EXPECT_EQ(ctx_.vb_key[3], c_->white_vertex_buffer->self & 0xFFFFFFFFFFFFull);
        if (bound) {
            EXPECT_EQ(ctx_.vb_stride[9], 8u);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    glDeleteBuffers(1, &name);
}

}  // namespace
