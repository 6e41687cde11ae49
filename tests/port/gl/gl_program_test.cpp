// ARB programs: the built-in defaults, the program table and its growth, binding, loading
// packed containers of each kind, the parameter rows and their ranges, and the release.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gs/qel_gs_shader.h"
#include "sl/qel_sl_lz.h"
#include "tests/port/gl/gl_draw_fixture.h"
#include "tools/datagen/system_shaders.h"

namespace {

using test_support::Bytes;

// Takes ARB programs from a container built in memory to the record it fills in the program table.
// The helpers build vertex and pixel containers and compress them, and glProgramStringARB is given
// both packed and plain ones. The fixture loads the built-in programs first, so records 0 and 1
// are taken and generated ids start at 2. A load names a target rather than an id, so a test has
// to bind its program before loading into it.
Bytes pack(const Bytes& plain)
{
    // Twice the input plus 64 bytes leaves room for data that does not shrink, even for very small
    // inputs.
    Bytes packed(plain.size() * 2 + 64);
    const int32_t n = qel::sl::lz_compress_to(packed.data(), uint32_t(packed.size()), plain.data(),
                                              uint32_t(plain.size()), qel::sl::kLzMethodLz);
    // A result of 0 or less means failure and gives an empty array, so a caller would hand over a
    // string of length 0.
    packed.resize(n > 0 ? size_t(n) : 0);
    return packed;
}

Bytes vertex_container(uint8_t id, uint64_t flags)
{
    test_support::StageContainerDesc d = gs_test::vs_desc(id, "GSVTX", id);
    // This word reappears as the flags of the program record once the container is loaded.
    d.flags = flags;
    return test_support::stage_container(d);
}

Bytes pixel_container(uint8_t id, uint64_t flags)
{
    test_support::StageContainerDesc d = gs_test::stage_desc("GSPS", test_support::STAGE_PIXEL, id, id);
    d.flags = flags;
    return test_support::stage_container(d);
}

class GlProgram : public gl_test::DrawFixture {
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        // The base SetUp has to come first, since it provides the context whose program table is
        // filled here.
        ktgl_init_programs();
    }
    KtglProgramState& s() { return c_->programs; }
};

TEST_F(GlProgram, InitialisationLoadsTheDefaultsAsPrograms0And1)
{
    ASSERT_EQ(s().program_count, 2u);
    EXPECT_EQ(s().bound_vertex, 0u);
    EXPECT_EQ(s().bound_fragment, 1u);
    // No program has this number, so the first flush will treat both stages as changed.
    EXPECT_EQ(s().applied_vertex, 0xffffu);
    EXPECT_NE(s().programs[0].handle & 0xFFFF, 0u);
    EXPECT_EQ(s().programs[0].target, GL_VERTEX_PROGRAM_ARB);
    EXPECT_NE(s().programs[1].handle & 0xFFFF0000, 0u);
    EXPECT_NE(s().highlight_ps, 0u);
    EXPECT_EQ(s().matrices[7][15], 1.0f);
    // The default vertex program reads the matrix block.
    EXPECT_EQ(s().programs[0].flags >> 16 & 0xFFFF, 4u);

    // The built-in containers are our own and fit their unpacking buffers.
    const auto programs = datagen::gl_builtin_programs();
    ASSERT_EQ(programs.size(), 3u);
    EXPECT_LE(programs[2].bytes.size(), 1024u);
    EXPECT_EQ(s().programs[0].length, programs[0].bytes.size());

    uint32_t ids[3] = {};
    glGenProgramsARB(3, ids);
    EXPECT_EQ(ids[0], 2u);
    EXPECT_EQ(ids[1], 3u);
    EXPECT_EQ(ids[2], 4u);
    // Counts of zero and below create nothing: two defaults and three new programs make 5.
    glGenProgramsARB(0, ids);
    glGenProgramsARB(-2, ids);
    EXPECT_EQ(s().program_count, 5u);
}

TEST_F(GlProgram, BindingSelectsByTargetAndIdsZeroAndOneSelectBoth)
{
    uint32_t ids[3];
    glGenProgramsARB(3, ids);
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 2);
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 3);
    EXPECT_EQ(s().bound_vertex, 2u);
    EXPECT_EQ(s().bound_fragment, 3u);
    // Id 1 is given with the fragment target, yet the vertex binding goes back to 0 as well.
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 1);
    EXPECT_EQ(s().bound_vertex, 0u);
    EXPECT_EQ(s().bound_fragment, 1u);
    // Five programs exist, so 7 is outside the table. The next call has a valid id but an unknown
    // target. Neither may move a binding.
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 7);
    glBindProgramARB(42, 4);
    EXPECT_EQ(s().bound_vertex, 0u);
    EXPECT_EQ(s().bound_fragment, 1u);
}

TEST_F(GlProgram, PackedContainersOfEachKindLoad)
{
    uint32_t ids[2];
    glGenProgramsARB(2, ids);
    // An effect for the vertex target keeps the whole word; the length is the unpacked size.
    test_support::EffectContainerDesc e;
    e.name = "gl_test_fx";
    // 0x14 is 1 << 2 | 1 << 4, constant slots 2 and 4.
    e.vs = vertex_container(20, uint64_t(0x14) << 16);
    e.ps = pixel_container(21, 0);
    const Bytes fx = test_support::effect_container(e);
    const Bytes packed = pack(fx);
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 2);
    glProgramStringARB(GL_VERTEX_PROGRAM_ARB, uint32_t(packed.size()), packed.data());
    // This reference points into the table, which moves when it grows, so no program may be
    // generated while it is in use.
    const KtglProgram& p = s().programs[2];
    EXPECT_NE(p.handle & 0xFFFF, 0u);
    EXPECT_NE(p.handle & 0xFFFF0000, 0u);
    // An effect fills a third 16-bit field above the vertex and pixel ones. A lone shader leaves
    // it 0, which is how the second load below is told apart.
    EXPECT_NE(p.handle >> 32 & 0xFFFF, 0u);
    EXPECT_EQ(p.flags >> 16 & 0xFFFF, 0x14u);
    int32_t length = 0, binding = 0;
    glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_LENGTH_ARB, &length);
    glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &binding);
    EXPECT_EQ(uint32_t(length), fx.size());
    EXPECT_EQ(binding, 2);

    // Loading again releases what the program held: the effect goes, a plain shader comes.
    const uint64_t effect = p.handle;
    const Bytes vs = vertex_container(22, 0);
    // Sent without compression: the same call takes plain containers too.
    glProgramStringARB(GL_VERTEX_PROGRAM_ARB, uint32_t(vs.size()), vs.data());
    EXPECT_EQ(p.handle >> 16, 0u);
    EXPECT_NE(p.handle & 0xFFFF, 0u);
    EXPECT_EQ(qel::gs::fx_get_name(effect), nullptr);

    // A pixel shader for the fragment target.
    const Bytes ps = pack(pixel_container(23, uint64_t(1) << 23));
    glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 3);
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, uint32_t(ps.size()), ps.data());
    EXPECT_NE(s().programs[3].handle & 0xFFFF0000, 0u);
    EXPECT_EQ(s().programs[3].flags, uint64_t(1) << 23);

    // A string that does not unpack loads nothing; a refused container leaves no handle.
    Bytes broken = packed;
    // Half of the packed bytes cannot be unpacked, and the program keeps the shader it had.
    broken.resize(broken.size() / 2);
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, uint32_t(broken.size()), broken.data());
    EXPECT_NE(s().programs[3].handle & 0xFFFF0000, 0u);
    Bytes refused = pixel_container(24, 0);
    // This string needs no unpacking, but its damaged first byte gets the container refused.
    // Unlike the truncated string, it costs the program its old shader: handle and flags end at 0.
    refused[0] = 'X';
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, uint32_t(refused.size()), refused.data());
    EXPECT_EQ(s().programs[3].handle, 0u);
    EXPECT_EQ(s().programs[3].flags, 0u);
}

TEST_F(GlProgram, TheTableGrowsPast1000KeepingItsRecords)
{
    // 998 new ids and the two defaults fill the table to exactly 1000 records.
    std::vector<uint32_t> ids(998);
    glGenProgramsARB(int32_t(ids.size()), ids.data());
    EXPECT_EQ(s().program_count, 1000u);
    // Kept for comparing addresses; after the growth it must not be read through.
    const KtglProgram* first = s().programs;
    const uint64_t vertex = s().programs[0].handle;
    // The 1001st record forces the move. The old handle and the last old id show that the contents
    // came along.
    glGenProgramsARB(1, ids.data());
    EXPECT_EQ(ids[0], 1000u);
    EXPECT_NE(s().programs, first);
    EXPECT_EQ(s().programs[0].handle, vertex);
    EXPECT_EQ(s().programs[999].id, 999u);
    EXPECT_EQ(s().programs[1000].id, 1000u);
}

TEST_F(GlProgram, ParametersStayInsideTheirRows)
{
    // Both targets share one array of 80 rows. Vertex env parameters use rows 0-35, and vertex
    // locals start at row 32, so local 2 reads back as env 34. Fragment env parameters start at
    // row 36 (27 gives 63) and fragment locals at row 64 (15 gives 79).
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 2, 1, 2, 3, 4);
    float out[4] = {};
    glGetProgramEnvParameterfvARB(GL_VERTEX_PROGRAM_ARB, 34, out);
    EXPECT_EQ(out[3], 4.0f);
    glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 27, 5, 6, 7, 8);
    EXPECT_EQ(s().params[63][0], 5.0f);
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 15, 9, 9, 9, 9);
    EXPECT_EQ(s().params[79][0], 9.0f);
    const float block[8] = {1, 1, 1, 1, 2, 2, 2, 2};
    // Two rows from index 10 on: the second group of four floats lands in row 11.
    glProgramEnvParameters4fvEXT(GL_VERTEX_PROGRAM_ARB, 10, 2, block);
    EXPECT_EQ(s().params[11][0], 2.0f);

    // Outside the rows nothing is written or read.
    float before[80][4];
    std::memcpy(before, s().params, sizeof before);
    // Each of the next four calls uses the first index past its range.
    glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 36, 7, 7, 7, 7);
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 4, 7, 7, 7, 7);
    glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 28, 7, 7, 7, 7);
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 16, 7, 7, 7, 7);
    glProgramEnvParameter4fARB(0, 0, 7, 7, 7, 7);
    // Row 27 would fit, but the second one would run into the fragment locals. The call is refused
    // as a whole, so row 63 keeps its 5.
    glProgramEnvParameters4fvEXT(GL_FRAGMENT_PROGRAM_ARB, 27, 2, block);
    EXPECT_EQ(std::memcmp(before, s().params, sizeof before), 0);
    float untouched[4] = {-1, -1, -1, -1};
    glGetProgramEnvParameterfvARB(GL_FRAGMENT_PROGRAM_ARB, 28, untouched);
    EXPECT_EQ(untouched[0], -1.0f);
}

}  // namespace
