// The program flush: which programs a draw uses, the constant blocks their masks ask for and
// what they hold, the commit to the device context, the attribute constants, the alpha-test
// row and the vertex-format cache.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gs/qel_gs_shader.h"
#include "tests/port/gl/gl_draw_fixture.h"

namespace {

using test_support::Bytes;

// Flags words of test programs: texture slot mask in bits 0-15, constant-buffer mask above.
constexpr uint64_t cb_mask(uint32_t slots) { return uint64_t(slots) << 16; }

// Runs the program flush and commit against a hand-made table of four programs and reads the
// outcome from the device context. The flush picks a vertex and a fragment program from the
// enables and bindings, then uploads the constant blocks named in their flags; the commit hands
// the shaders over. A test therefore sets flags, enables or parameters first, flushes, commits
// where it looks at shaders or the alpha row, and reads ctx_ last. The table belongs to the
// fixture, which lends it to the GL context between SetUp and TearDown.
class GlFlush : public gl_test::DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        // The default programs 0 and 1 and two of the game's, 2 (vertex) and 3 (fragment).
        programs_.assign(4, KtglProgram{});
        // A program's id equals its index in the table, which is how the applied and bound numbers
        // find it.
        for (uint32_t i = 0; i < 4; ++i) programs_[i].id = i;
        vs_[0] = make_vs(1, cb_mask(1u << 2));
        // 0x7F asks for constant slots 0-6, and with bits 9 and 13 the mask is 0x227F. The low
        // bits 1 | 8 ask for texture slots 0 and 3, so the whole word is 0x227F0009.
        vs_[1] = make_vs(2, cb_mask(0x7F | 1u << 9 | 1u << 13) | 1 | 8);
        ps_[0] = make_ps(3, 0);
        // 0x1F asks for constant slots 0-4. Bit 23 of the word is bit 7 of the constant-buffer
        // mask (23 - 16), the slot of the alpha row.
        ps_[1] = make_ps(4, cb_mask(0x1F) | uint64_t(1) << 23);
        set(0, vs_[0], cb_mask(1u << 2));
        set(1, ps_[0], 0);
        set(2, vs_[1], cb_mask(0x7F | 1u << 9 | 1u << 13) | 1 | 8);
        set(3, ps_[1], cb_mask(0x1F) | uint64_t(1) << 23);
        KtglProgramState& s = c_->programs;
        s.programs = programs_.data();
        s.program_count = 4;
        s.bound_vertex = 2;
        s.bound_fragment = 3;
        // 0xffff matches none of the ids 0-3, so the first flush of each test sees both programs
        // as changed.
        s.applied_vertex = s.applied_fragment = 0xffff;
        // Elements 0, 5, 10 and 15 are the diagonal, so this makes identities, provided the other
        // elements are zero.
        for (auto& m : s.matrices) m[0] = m[5] = m[10] = m[15] = 1.0f;
    }
    void TearDown() override
    {
        for (uint32_t h : vs_) qel::gs::vs_release(h);
        for (uint32_t h : ps_) qel::gs::ps_release(h);
        // The table is storage of this fixture's vector. The context must let go of it before the
        // base class tears down and the vector is destroyed.
        c_->programs.programs = nullptr;
        c_->programs.program_count = 0;
        DrawFixture::TearDown();
    }
    uint32_t make_vs(uint8_t id, uint64_t flags)
    {
        test_support::StageContainerDesc d = gs_test::vs_desc(id, "GSVTX", id);
        d.flags = flags;
        const Bytes b = test_support::stage_container(d);
        const uint32_t h = qel::gs::vs_create(b.data(), b.size());
        EXPECT_NE(h, 0u);
        return h;
    }
    uint32_t make_ps(uint8_t id, uint64_t flags)
    {
        test_support::StageContainerDesc d = gs_test::stage_desc("GSPS", test_support::STAGE_PIXEL, id, id);
        d.flags = flags;
        const Bytes b = test_support::stage_container(d);
        const uint32_t h = qel::gs::ps_create(b.data(), b.size());
        EXPECT_NE(h, 0u);
        return h;
    }
    // The handle is one word for both stages: a vertex shader sits in bits 0-15 and a pixel shader
    // in bits 16-31. ps_create already returns its value in the upper position, so neither needs a
    // shift here.
    void set(uint32_t id, uint64_t handle, uint64_t flags)
    {
        programs_[id].handle = handle;
        programs_[id].flags = flags;
    }
    // The first index of applied_cb is the stage, 0 for vertex and 1 for pixel; the second is the
    // constant slot.
    ID3D11Buffer* vs_cb(uint32_t slot) { return ctx_.applied_cb[0][slot]; }
    ID3D11Buffer* ps_cb(uint32_t slot) { return ctx_.applied_cb[1][slot]; }

    std::vector<KtglProgram> programs_;
    uint32_t vs_[2] = {}, ps_[2] = {};
};

TEST_F(GlFlush, TheProgramEnablesChooseBetweenBoundAndDefaultPrograms)
{
    // Programs 2 and 3 are bound, but with both enables off the flush has to fall back to 0 and 1.
    ktgl_program_flush();
    EXPECT_EQ(c_->programs.applied_vertex, 0u);
    EXPECT_EQ(c_->programs.applied_fragment, 1u);
    EXPECT_EQ(c_->programs.applied_handle & 0xFFFF, vs_[0]);
    EXPECT_EQ(c_->programs.applied_handle & 0xFFFF0000, ps_[0]);

    c_->server.vertex_program_enabled = 1;
    c_->server.fragment_program_enabled = 1;
    ktgl_program_flush();
    EXPECT_EQ(c_->programs.applied_vertex, 2u);
    EXPECT_EQ(c_->programs.applied_fragment, 3u);
    ktgl_program_commit();
    EXPECT_EQ(ctx_.vs_id, vs_[1]);
    // The context keeps the pixel shader id without its shift, so it is moved up 16 bits to
    // compare with the handle.
    EXPECT_EQ(uint32_t(ctx_.ps_id) << 16, ps_[1]);
    EXPECT_EQ(ctx_.dirty[0] & 0xF0, 0xF0u);
    EXPECT_EQ(c_->programs.dirty & 7, 0u);

    // A bound fragment program without a pixel shader keeps the previous one, with a message.
    programs_[3].handle = 0;
    c_->programs.bound_fragment = 3;
    // Program 3 is already the applied one. Forgetting that makes the flush look at its handle
    // again and meet the 0.
    c_->programs.applied_fragment = 0xffff;
    ktgl_program_flush();
    EXPECT_NE(log_.text().find("ps not load (3)\n"), std::string::npos);
    EXPECT_EQ(c_->programs.applied_handle & 0xFFFF0000, ps_[1]);
}

TEST_F(GlFlush, AnUnchangedFlushHandsNoShaderButUploadsItsBlocksAgain)
{
    // (Without attribute constants, which choose their vertex format at every flush.)
    programs_[2].flags &= ~cb_mask(1u << 9 | 1u << 13);
    c_->server.vertex_program_enabled = 1;
    c_->server.fragment_program_enabled = 1;
    ktgl_program_flush();
    ktgl_program_commit();
    // The bounds follow the masks: 0x7F gives vertex slots 0-6 and 0x1F gives pixel slots 0-4.
    for (uint32_t slot = 0; slot < 7; ++slot) EXPECT_NE(vs_cb(slot), nullptr) << slot;
    for (uint32_t slot = 0; slot < 5; ++slot) EXPECT_NE(ps_cb(slot), nullptr) << slot;
    // The shared blocks are built once and bound to both stages.
    EXPECT_EQ(vs_cb(2), ps_cb(2));
    qel::cgs_cb* matrix = ctx_.applied_cb_record[0][2];
    qel::cgs_cb* env = ctx_.applied_cb_record[0][0];
    // The top 16 bits of self go up by one with each upload, so they serve as an upload counter
    // here.
    const uint64_t matrix_uploads = matrix->self >> 48, env_uploads = env->self >> 48;

    // Cleared by hand, so that a shader bit found after the second commit can come from nothing
    // but that round.
    ctx_.dirty[0] = 0;
    ktgl_program_flush();
    EXPECT_EQ(c_->programs.dirty & 7, 0u);
    ktgl_program_commit();
    EXPECT_EQ(ctx_.dirty[0] & 0xF0, 0u);
    EXPECT_EQ(matrix->self >> 48, matrix_uploads + 1);
    EXPECT_EQ(env->self >> 48, env_uploads + 1);
}

TEST_F(GlFlush, TheBlocksHoldTheirRows)
{
    c_->server.vertex_program_enabled = 1;
    // Matrices are stored by columns: elements 12-14 hold the translation (1, 2, 3).
    float modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    float projection[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // The stack tops are pointed at local arrays and saved first. They have to be restored before
    // the test returns, or the context would keep pointers to dead locals.
    float* const tops[2] = {c_->matrices.stacks[0].top, c_->matrices.stacks[1].top};
    c_->matrices.stacks[0].top = modelview;
    c_->matrices.stacks[1].top = projection;
    // Program matrix 6: a quarter turn about z and a translation.
    const float turn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    ktgl_set_program_matrix(6, turn);
    glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 31, 1, 2, 3, 4);
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 2, 5, 6, 7, 8);
    c_->server.block.fog_density = 0.5f;
    c_->server.block.fog_scale = 0.25f;
    c_->server.block.point_size = 3.0f;
    ktgl_program_flush();
    // 40 rows of four floats are read, so row r starts at float 4 * r and row 20 at float 80. The
    // block holds rows where the GL arrays hold columns, so a translation appears as the fourth
    // float: projection scale 2 times x offset 1 gives {2, 0, 0, 2}.
    const auto rows = read_floats(vs_cb(2), 0, 40 * 4);
    // Rows 20-23: projection x modelview; 24-27: the modelview; 32-35: the rigid inverse.
    EXPECT_EQ(std::vector<float>(rows.begin() + 80, rows.begin() + 84), (std::vector<float>{2, 0, 0, 2}));
    EXPECT_EQ(std::vector<float>(rows.begin() + 88, rows.begin() + 92), (std::vector<float>{0, 0, 2, 6}));
    EXPECT_EQ(std::vector<float>(rows.begin() + 96, rows.begin() + 100), (std::vector<float>{1, 0, 0, 1}));
    // A rigid inverse is the transposed rotation with the translation turned back through it. For
    // the offset (5, 6, 7) and the quarter turn, the fourth column becomes -6, 5, -7.
    EXPECT_EQ(std::vector<float>(rows.begin() + 128, rows.begin() + 144),
              (std::vector<float>{0, 1, 0, -6, -1, 0, 0, 5, 0, 0, 1, -7, 0, 0, 0, 1}));
    EXPECT_EQ(read_floats(vs_cb(0), 31 * 16, 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(read_floats(vs_cb(1), 2 * 16, 4), (std::vector<float>{5, 6, 7, 8}));
    // Row 5 carries the fog density first and the fog scale last.
    EXPECT_EQ(read_floats(vs_cb(3), 5 * 16, 4), (std::vector<float>{0.5f, 0, 1, 0.25f}));
    EXPECT_EQ(read_floats(vs_cb(6), 16, 4)[0], 3.0f);
    c_->matrices.stacks[0].top = tops[0];
    c_->matrices.stacks[1].top = tops[1];
}

TEST_F(GlFlush, AttributeConstantsNeedBothMaskBits)
{
    c_->server.vertex_program_enabled = 1;
    const float colour[4] = {0.5f, 0.25f, 1, 1};
    ktgl_set_attribute_constant(3, colour, 4);
    // Attribute 3 is bit 3 of the mask, value 8, and its row starts at float 3 * 4 = 12 of the
    // uniform block.
    EXPECT_EQ(qel::cgs_device_context::attribute_mask(&ctx_) & 8, 8u);
    EXPECT_EQ(c_->programs.attribute_enabled[3], 1);
    float* rows = ctx_.uniforms->data[818];  // the vertex stage's "SYS_USER" block

    // Bit 9 alone: the flush leaves the uniform block and the vertex format alone.
    programs_[2].flags &= ~cb_mask(1u << 13);
    // 256 bytes are 16 rows of four floats. Zeroing them means that any value found at float 12
    // was written by the flush.
    std::memset(rows, 0, 256);
    ktgl_program_flush();
    EXPECT_EQ(c_->programs.vertex_format, nullptr);
    EXPECT_EQ(rows[12], 0.0f);

    // Bits 9 and 13: the rows go to the uniform block and the constant format is chosen.
    programs_[2].flags |= cb_mask(1u << 13);
    ktgl_program_flush();
    EXPECT_EQ(std::memcmp(rows + 12, colour, 16), 0);
    qel::cgs_vf* constant_format = c_->programs.vertex_format;
    ASSERT_NE(constant_format, nullptr);
    EXPECT_EQ(constant_format->element_count, 5u);

    // Back to an array: the mask bit goes.
    ktgl_set_attribute_constant(3, nullptr, 0);
    EXPECT_EQ(qel::cgs_device_context::attribute_mask(&ctx_) & 8, 0u);
    EXPECT_EQ(c_->programs.attribute_enabled[3], 0);
}

TEST_F(GlFlush, TheAlphaRowGoesToPixelSlot7AtCommit)
{
    c_->server.fragment_program_enabled = 1;
    ktgl_set_alpha_test(true, GL_ALWAYS, 0.5f);
    // GL_ALWAYS lets every fragment pass, so the row stays inactive although the test is switched
    // on, and there is nothing to upload.
    EXPECT_EQ(c_->programs.alpha_row[0], 0u);
    EXPECT_EQ(c_->programs.alpha_row[1], 0u);
    EXPECT_EQ(c_->programs.dirty & 0x10000, 0u);

    ktgl_set_alpha_test(true, GL_GREATER, 0.5f);
    EXPECT_EQ(c_->programs.dirty & 0x10000, 0x10000u);
    ktgl_program_flush();
    ktgl_program_commit();
    ASSERT_NE(ps_cb(7), nullptr);
    // The row starts with an integer flag followed by a float reference. The bytes are copied out
    // because the two have different types.
    const auto row = read(ps_cb(7), 0, 8);
    uint32_t active;
    float reference;
    std::memcpy(&active, row.data(), 4);
    std::memcpy(&reference, row.data() + 4, 4);
    EXPECT_EQ(active, 1u);
    EXPECT_EQ(reference, 0.5f);
    EXPECT_EQ(c_->programs.dirty & 0x10000, 0u);
}

TEST_F(GlFlush, EachKeyGetsOneCachedFormat)
{
    const uint64_t keys[3] = {0x20000003, 0x1028000003, 0xf18000003};
    qel::cgs_vf* formats[3];
    for (int i = 0; i < 3; ++i) {
        ktgl_set_vertex_format_key(keys[i]);
        formats[i] = c_->programs.vertex_format;
        ASSERT_NE(formats[i], nullptr) << i;
    }
    EXPECT_NE(formats[0], formats[1]);
    EXPECT_NE(formats[1], formats[2]);
    // A second request for the same key has to find the cached format and take no further
    // reference on it.
    const int32_t refs = formats[0]->ref_count;
    ktgl_set_vertex_format_key(keys[0]);
    EXPECT_EQ(c_->programs.vertex_format, formats[0]);
    EXPECT_EQ(formats[0]->ref_count, refs);

    // An array draw from a buffer without a layout takes the key of its enabled arrays.
    uint32_t name = 0;
    KTGLtexture::gen_buffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, 256, nullptr, GL_STATIC_DRAW);
    glEnableClientState(GL_VERTEX_ARRAY);
    // One vertex is 28 bytes: three position floats (12) and two texture coordinate pairs of 8
    // each. The pairs start at 12 + 8 * unit, that is 12 and 20, and with a buffer bound these
    // pointers are byte offsets.
    glVertexPointer(3, GL_FLOAT, 28, nullptr);
    for (uint32_t unit = 0; unit < 2; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 28, reinterpret_cast<const void*>(uintptr_t(12 + 8 * unit)));
    }
    // Emptied so that the format found after the draw must have been chosen by the draw.
    c_->programs.vertex_format = nullptr;
    glDrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(c_->programs.vertex_format, formats[0]);
    EXPECT_EQ(draws().size(), 1u);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &name);

    ktgl_clear_vf_cache();
    EXPECT_EQ(c_->programs.vf_cache_root, 0u);
}

TEST_F(GlFlush, AVertexTextureIsBoundOnlyAroundTheDraw)
{
    KtglTexture unit14{}, unit3{};
    unit14.state = unit3.state = KTGL_TEXTURE_INITIALISED;
    // Arbitrary, distinct handles: the value found in a slot tells which unit it came from.
    unit14.handle = 0x51;
    unit3.handle = 0x52;
    c_->textures.unit_entry[14] = &unit14;
    c_->textures.unit_entry[3] = &unit3;
    c_->server.vertex_program_enabled = 1;
    // Texture mask bits 0 and 3: only slot 0, from unit 14.
    ktgl_program_flush();
    EXPECT_EQ(ctx_.texture_handle[0][0], 0x51u);
    EXPECT_EQ(ctx_.texture_handle[0][3], 0u);
    // The flush leaves the texture bound for the draw, and this call takes it off again. Each
    // flush here is paired with one.
    ktgl_program_post_draw();
    EXPECT_EQ(ctx_.texture_handle[0][0], 0u);
    // Bit 3 alone: slot 3 from unit 3.
    programs_[2].flags &= ~uint64_t(1);
    ktgl_program_flush();
    EXPECT_EQ(ctx_.texture_handle[0][3], 0x52u);
    ktgl_program_post_draw();
    EXPECT_EQ(ctx_.texture_handle[0][3], 0u);
    // The two textures are locals, so the context must drop its pointers before they go out of
    // scope.
    c_->textures.unit_entry[14] = c_->textures.unit_entry[3] = nullptr;
}

}  // namespace
