// The buffers, boxes and index preparation of a loaded object file, and the material binding.
#include <gtest/gtest.h>

#include <vector>

#include "port/gl/ogl_buffer_object.h"
#include "tests/support/gl_context_fixture.h"
#include "tests/objset/objset_fixture.h"

namespace {

using datagen::Bytes;

// An object file taken in by the loader's object phase, without the files around it.
struct TakenSet {
    // The file is held as a member because the accessors and the buffer building read records
    // inside it. The header is taken even when the shrink fails, so a test has to assert ok before
    // it follows any record.
    explicit TakenSet(const datagen::ObjFileIn& in) : file(datagen::obj_file_image(in))
    {
        ok = objdata_shrink(nullptr, file.data(), file.size());
        info.object_data = file.header();
    }
    // The destructor body runs before the members are destroyed, so the file's records still exist
    // while the buffers are freed. A set local to a test body also goes before TearDown, while the
    // GL context is still there.
    ~TakenSet() { objset_free_buffers(&info); }
    // Objects are reached through two relative pointers, first to a table and then from the
    // table's entry to the record. Meshes and submeshes lie in plain arrays, so one pointer and an
    // index do. No index is checked, and mesh() looks in object 0 only.
    ObjectRecord* object(uint32_t i) { return rel<ObjectRecord>(rel<int32_t>(info.object_data->objects)[i]); }
    MeshRecord* mesh(uint32_t m) { return rel<MeshRecord>(object(0)->meshes) + m; }
    SubmeshRecord* submesh(uint32_t m, uint32_t s) { return rel<SubmeshRecord>(mesh(m)->submeshes) + s; }

    LoadedFile file;
    bool ok = false;
    ObjsetInfo info;
};

// The buffers are real GL buffer objects: the suite runs on a GL context.
class ObjsetBuffersTest : public WithModuleHeap<gl_test::GlContextFixture> {
protected:
    void SetUp() override
    {
        GlContextFixture::SetUp();
        create_vertex_map();
        // Reading the output also empties it, so this drops text left by earlier tests and lets a
        // test compare the whole output exactly.
        objset_output();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, with the context last.
        destroy_vertex_map();
        GlContextFixture::TearDown();
    }
};

// Indices are given as 32-bit values whatever the format; format 1 stores them in 16 bits and
// format 2 in 32.
datagen::ObjSubmeshIn sub(uint32_t primitive, uint32_t format, std::vector<uint32_t> indices, uint32_t flags = 0)
{
    datagen::ObjSubmeshIn s;
    s.primitive = primitive;
    s.index_format = format;
    s.indices = std::move(indices);
    s.flags = flags;
    return s;
}

datagen::ObjMeshIn quad_mesh(const char* name, uint32_t flags)
{
    datagen::ObjMeshIn mesh;
    mesh.name = name;
    mesh.vertex_count = 4;
    mesh.flags = flags;
    // Four positions: (0,0,0), (2,0,0), (2,4,0) and (0,4,-6). Only vertex 3 leaves the z = 0
    // plane, so a box shows by its depth whether that vertex was counted.
    mesh.streams[0] = {0, 0, 0, 2, 0, 0, 2, 4, 0, 0, 4, -6};
    mesh.streams[4].assign(8, 0.25f);
    return mesh;
}

TEST_F(ObjsetBuffersTest, OneVertexBufferAndOneElementBufferPerMesh)
{
    datagen::ObjFileIn in;
    in.objects.resize(1);
    datagen::ObjMeshIn dynamic = quad_mesh("dynamic", 1);
    dynamic.submeshes = {sub(4, 1, {0, 1, 2}), sub(4, 1, {2, 3, 0, 1, 2, 3}), sub(4, 2, {1, 2, 1})};
    datagen::ObjMeshIn wide = quad_mesh("wide", 0);
    wide.submeshes = {sub(4, 2, {0, 1, 3})};
    in.objects[0].meshes = {dynamic, wide};
    TakenSet set(in);
    ASSERT_TRUE(set.ok);
    // Three position floats and the two floats per vertex of stream 4: 5 * 4 = 20 bytes.
    EXPECT_EQ(set.mesh(0)->vertex_stride, 20u);
    ASSERT_TRUE(objset_build_vertex_buffers(&set.info));
    ASSERT_TRUE(objset_build_index_buffers(&set.info));
    ASSERT_EQ(set.info.vertex_buffer_set_count, 1);
    const VertexBufferSet& vb = set.info.vertex_buffer_sets[0];
    ASSERT_EQ(vb.mesh_count, 2);
    EXPECT_EQ(vb.buffers[0].flip_count(), 2u);  // a dynamic mesh flips between two
    EXPECT_EQ(vb.buffers[1].flip_count(), 1u);
    EXPECT_EQ(set.info.index_buffer_sets[0].mesh_count, 2);
    // The 16-bit submeshes share their mesh's element buffer; the 32-bit one has no part in it.
    EXPECT_EQ(set.submesh(0, 0)->index_offset, 0u);
    // The offset is in bytes: the three 16-bit indices of the first submesh come before it.
    EXPECT_EQ(set.submesh(0, 1)->index_offset, 6u);
    EXPECT_EQ(set.submesh(0, 2)->index_offset, 0u);
    // Mesh 1 has only a 32-bit submesh, so no element buffer is made for it and its name stays 0.
    EXPECT_EQ(set.info.index_buffer_sets[0].names[1], 0u);

    objset_build_boxes(&set.info);
    const float* box = rel<float>(set.submesh(0, 0)->aabb);
    ASSERT_NE(box, nullptr);
    // A box is its centre followed by its half extents: x 0..2 and y 0..4 give centre (1,2,0) and
    // halves (1,2,0).
    EXPECT_EQ(std::vector<float>(box, box + 6), (std::vector<float>{1, 2, 0, 1, 2, 0}));
    // A box of 32-bit indices reads 32-bit indices: vertices 1, 2 and 1 (not 1, 0 and 2).
    const float* wide_box = rel<float>(set.submesh(0, 2)->aabb);
    EXPECT_EQ(std::vector<float>(wide_box, wide_box + 6), (std::vector<float>{2, 2, 0, 0, 2, 0}));
    const float* wide_mesh_box = rel<float>(set.submesh(1, 0)->aabb);
    EXPECT_EQ(std::vector<float>(wide_mesh_box, wide_mesh_box + 6), (std::vector<float>{1, 2, -3, 1, 2, 3}));
}

struct StripCase {
    std::vector<uint16_t> in;
    std::vector<uint16_t> out;
};

TEST(ObjsetStripTest, DegenerateJoinsBecomeRestarts)
{
    // The doubled first index of the next strip stays or goes by parity, which keeps the winding.
    // In the first case that strip really starts at position 5, which is odd, so 3 stays doubled
    // after the restart; in the second it starts at position 6, so a single 4 is enough.
    const StripCase cases[] = {
        {{0, 1, 2, 2, 3, 3, 4, 5}, {0, 1, 2, 0xFFFF, 3, 3, 4, 5}},
        {{0, 1, 2, 3, 3, 4, 4, 5, 6, 7}, {0, 1, 2, 3, 0xFFFF, 4, 5, 6, 7}},
        {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {{0, 1, 1, 2, 2}, {0, 1, 1, 2, 2}},  // fewer than 6: copied
        {{}, {}},
    };
    for (const StripCase& c : cases) {
        std::vector<uint16_t> out(c.in.size() + 4);
        const uint32_t n = strip_to_restart(out.data(), uint32_t(c.in.size()), c.in.data());
        // The returned count may be below the input's, as in the second case, where 10 indices
        // become 9.
        out.resize(n);
        EXPECT_EQ(out, c.out);
    }
}

TEST_F(ObjsetBuffersTest, IndexPreparation)
{
    datagen::ObjFileIn in;
    in.objects.resize(1);
    datagen::ObjMeshIn mesh = quad_mesh("m", 0);
    mesh.submeshes = {sub(5, 1, {0, 1, 2, 2, 3, 3, 1, 0}), sub(5, 1, {0, 1, 2, 2, 3, 3, 1, 0}, 0x80),
                      sub(5, 1, {0xFFFF, 0xFFFF}), sub(4, 1, {3, 1, 2})};
    in.objects[0].meshes = {mesh};
    TakenSet set(in);
    ASSERT_TRUE(set.ok);
    const auto indices = [&](uint32_t s) {
        const SubmeshRecord* sub = set.submesh(0, s);
        const uint16_t* p = rel<uint16_t>(sub->indices);
        return std::vector<uint16_t>(p, p + sub->index_count);
    };
    EXPECT_EQ(indices(0), (std::vector<uint16_t>{0, 1, 2, 0xFFFF, 3, 3, 1, 0}));
    EXPECT_EQ(indices(1), (std::vector<uint16_t>{0, 1, 2, 2, 3, 3, 1, 0}));  // bit 7: kept as stored
    EXPECT_EQ(set.submesh(0, 0)->min_index, 0);
    // The restart index now in this strip is not counted, or the maximum would be 0xFFFF.
    EXPECT_EQ(set.submesh(0, 0)->max_index, 3);
    // A strip of restarts alone uses no vertex, which shows as a minimum above the maximum.
    EXPECT_EQ(set.submesh(0, 2)->min_index, 0xFFFE);
    EXPECT_EQ(set.submesh(0, 2)->max_index, 0);
    EXPECT_EQ(set.submesh(0, 3)->min_index, 1);
    EXPECT_EQ(set.submesh(0, 3)->max_index, 3);
}

TEST_F(ObjsetBuffersTest, VectorBuffersTakeAtMost32766Vertices)
{
    MeshRecord mesh{};
    mesh.vertex_count = 32766;
    VertexBuffer buffer;
    buffer.init();
    EXPECT_TRUE(mesh_build_vector_vertex_buffer(&buffer, &mesh));
    EXPECT_EQ(buffer.flip_count(), 1u);
    buffer.release();
    mesh.vertex_count = 32767;
    EXPECT_FALSE(mesh_build_vector_vertex_buffer(&buffer, &mesh));
    // The exact match also shows that the accepted build of 32766 vertices wrote nothing.
    EXPECT_EQ(objset_output(), "too many vertices 32767\n");
}

TEST_F(ObjsetBuffersTest, MaterialsAreBoundOnce)
{
    datagen::ObjFileIn in = datagen::obj_simple_file(0);
    in.texture_ids = {0x10, 0x20, 0x30, 0x123};
    // The escape ends at FF only because S is not a hex digit; a letter from A to F there would be
    // read as part of it.
    in.objects[0].materials[0].shader = "NO\xFFSUCH";
    in.objects[0].materials[0].textures[0] = 0x123;
    in.objects[0].materials[0].textures[1] = 0x999;
    TakenSet set(in);
    ASSERT_TRUE(set.ok);
    // Pairs each texture id with its position in the file, then sorts by id. Id 0x123 has position
    // 3, hence 0x300123 in slot 0 below, while 0x999 has no entry and keeps its plain id.
    for (int32_t i = 0; i < 4; ++i) set.info.texture_index.emplace_back(int32_t(in.texture_ids[size_t(i)]), i);
    std::sort(set.info.texture_index.begin(), set.info.texture_index.end());
    const auto* material = rel<MaterialRecord>(set.object(0)->materials);
    // The second pass meets a record that is already bound: the first 8 bytes of the shader name
    // have been replaced by two words. It must leave those words and the texture slots as they are
    // and report nothing.
    for (int pass = 0; pass < 2; ++pass) {
        object_bind_materials(&set.info, set.object(0));
        uint32_t words[2];
        std::memcpy(words, material->shader_name, 8);
        EXPECT_EQ(words[0], 49u);  // no program has the name
        EXPECT_EQ(words[1], 0xDEADFFu);
        EXPECT_EQ(material->slots[0].texture, (3u << 20) | 0x123);
        EXPECT_EQ(material->slots[1].texture, 0x999u);
        EXPECT_EQ(material->slots[2].texture, 0xFFFFFFFFu);
        // The unknown name is named at the first binding only, its bytes outside ASCII escaped;
        // a set without its file request by its id.
        EXPECT_EQ(objset_output(), pass == 0 ? "object set 4294967295: material 0 of 1 of an object: no shader "
                                               "program is named "
                                               "\"NO\\xFFSUCH\"; its draws bind none\n"
                                             : "");
    }
}

}  // namespace
