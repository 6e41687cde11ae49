// Meshes built from mesh files: buffers, indices, textures, bones, materials and statistics,
// the skeleton-only form, the strip mode, bone masks and ranges, and the limits a build
// refuses.
#if KOVRA_OPTIMIZED
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "gs/qel_gs_gmd.h"
#include "gs/qel_gs_mesh.h"
#include "gs/qel_gs_mesh_attribute.h"
#include "gs/qel_gs_name_list.h"
#include "gs/qel_gs_texture.h"
#include "gs_mesh_fixture.h"

namespace {

using datagen::GsgmMesh;
using qel::cgs_mesh;

// Fixture for the build tests. SetUp registers the effect shader_a that the sample asks for.
// create() writes a description to disk and loads it back through the registry, and index_data()
// reads the finished index buffer, so the tests can compare the built buffers with what was
// written.
class GsMesh : public gs_test::MeshFixture {
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        effect("shader_a");
    }
    cgs_mesh* create(const GsgmMesh& mesh, uint32_t flags, const std::string& name = "mesh")
    {
        // The registry finds meshes by name and gives back an existing one, so a test with two
        // live meshes has to give them different names; with the default name twice it would get
        // the first mesh again.
        return qel::gs::mesh_create(write_mesh(name, mesh).c_str(), nullptr, flags, 0);
    }
    std::vector<uint16_t> index_data(const cgs_mesh* m)
    {
        const std::vector<uint8_t> b = buffer_bytes(m->index_buffer->resource->buffer);
        // The length comes from the mesh and not from the buffer. The buffer must hold at least
        // index_count entries of 2 bytes, or the copy reads past its end.
        std::vector<uint16_t> out(m->index_count);
        std::memcpy(out.data(), b.data(), out.size() * 2);
        return out;
    }
};

TEST_F(GsMesh, BuildsBuffersTablesAndStatisticsFromTheFile)
{
    write_dds("tex_a");
    GsgmMesh file = datagen::gsgm_sample(true);
    file.bones[1].name = 1;
    // This is a copy, whereas after, further down, is a reference to the live bucket. That is why
    // after can show the count going up and, past the release, coming back down.
    const qel::gs::stats_bucket_t before = qel::gs::current_debug()->statistics[1][0];
    cgs_mesh* m = create(file, 0);
    ASSERT_NE(m, nullptr) << log_.text();
    EXPECT_EQ(m->reference_count, 1);
    EXPECT_NE(m->id, 0u);

    // The vertex buffer holds the file's vertices; the index buffer the drawn ranges.
    const datagen::GsgmVertexBuffer& vb = file.vertex_buffers[0];
    const std::vector<uint8_t> vertices = buffer_bytes(m->vertex_buffers[0]->resource->buffer);
    ASSERT_EQ(vertices.size(), vb.words.size() * 4);
    EXPECT_EQ(std::memcmp(vertices.data(), vb.words.data(), vertices.size()), 0);
    // Both subsets: list 6 and strip 4 indices, the strip is shorter and drawn.
    EXPECT_EQ(index_data(m), (std::vector<uint16_t>{0, 1, 2, 3, 0, 1, 2, 3}));
    EXPECT_EQ(m->subsets[1].first_index, 4u);
    // The low 24 bits hold the index count and the bits above them the topology, 5 for a strip and
    // 4 for a list: 4 indices as a strip give 0x05000004.
    EXPECT_EQ(m->subsets[1].count_topology, 4u | 5u << 24);

    // Bones as written: root and child, kind-2 count, parents and depths.
    EXPECT_EQ(m->bone_count, 2);
    EXPECT_EQ(m->kind2_count, 1);
    EXPECT_EQ(m->bones[1].parent, 0);
    EXPECT_EQ(m->bones[1].depth, 1);
    EXPECT_EQ(m->bones[0].parent, 0xFFFF);
    qel::csl_hash child("child");
    EXPECT_EQ(qel::cgs_name_list::find(m->bone_names, &child), 1);

    // The texture from the folder, the shader by name, the material's buffer.
    EXPECT_GT(m->textures[0], 4u);
    EXPECT_EQ(m->shaders[0], effects_.back());
    ASSERT_NE(m->materials[0].attribute, nullptr);
    EXPECT_EQ(m->materials[0].attribute->reference_count, 1);
    // Palettes widened to 16-bit entries, bone matrices copied.
    EXPECT_EQ(m->palettes[0], 2);
    EXPECT_EQ(m->palettes[2], 1);
    EXPECT_EQ(m->bone_matrices[16 + 12], 1.0f);

    const qel::gs::stats_bucket_t& after = qel::gs::current_debug()->statistics[1][0];
    EXPECT_EQ(after.objects, before.objects + 1);
    // memory keeps the record size in its low 24 bits; the mask drops what lies above them before
    // the comparison.
    EXPECT_EQ(uint32_t(after.record_bytes - before.record_bytes), m->memory & 0xFFFFFF);
    // The 16 bytes are the index buffer: 8 indices of 2 bytes.
    EXPECT_EQ(after.device_bytes - before.device_bytes, int64_t(vertices.size() + 16));
    cgs_mesh::info_t info{};
    cgs_mesh::get_info(m, &info);
    EXPECT_EQ(info.gpu_memory, vertices.size() + 16);
    // Four counts are packed in one word, starting at bits 0, 10, 20 and 30. Each is 1 here, which
    // gives 0x40100401.
    EXPECT_EQ(info.counts, 1u | 1u << 10 | 1u << 20 | 1u << 30);
    EXPECT_EQ(qel::gs::mesh_release(m), 0);
    EXPECT_EQ(after.objects, before.objects);
}

TEST_F(GsMesh, ConvertsVerticesToTheShaderFormat)
{
    GsgmMesh file = datagen::gsgm_sample(false);
    cgs_mesh* m = create(file, qel::MESH_CONVERT | qel::MESH_NO_TEXTURES);
    ASSERT_NE(m, nullptr) << log_.text();
    // "GSVTX0" is positions only: 12 bytes a vertex, the file's positions.
    EXPECT_EQ(m->vertex_buffers[0]->stride, 12u);
    const std::vector<uint8_t> b = buffer_bytes(m->vertex_buffers[0]->resource->buffer);
    ASSERT_EQ(b.size(), 4u * 12);
    float p[3];
    // Vertex 3 starts at byte 3 * 12 = 36. The bytes are copied into floats, since a byte vector
    // promises no alignment for reading them in place.
    std::memcpy(p, &b[3 * 12], 12);
    EXPECT_EQ(p[0], 3.0f);
    EXPECT_EQ(p[1], 3.5f);
    EXPECT_EQ(p[2], -3.0f);
    EXPECT_EQ(m->textures[0], 4u);
    qel::gs::mesh_release(m);
}

TEST_F(GsMesh, FileWithoutSubsetsBuildsTheSkeletonOnly)
{
    GsgmMesh file = datagen::gsgm_sample(true);
    file.subsets.clear();
    file.materials.clear();
    // The entries refer to subsets by index, and a reference to a missing subset makes the file
    // invalid, so they have to go together with the subsets.
    file.matrix_tables[0].entries.clear();
    cgs_mesh* m = create(file, qel::MESH_MERGE | qel::MESH_MATRIX_RESOURCE);
    ASSERT_NE(m, nullptr) << log_.text();
    // The file alone decides the form: MESH_SKELETON was not passed yet is set, while the merge
    // and matrix-resource flags that were passed are gone.
    EXPECT_EQ(m->flags & (qel::MESH_SKELETON | qel::MESH_MERGE | qel::MESH_MATRIX_RESOURCE), qel::MESH_SKELETON);
    EXPECT_EQ(m->subsets, nullptr);
    EXPECT_EQ(m->index_buffer, nullptr);
    EXPECT_EQ(m->bone_count, 2);
    EXPECT_EQ(m->bones[1].parent, 0);
    EXPECT_EQ(m->bone_matrices[16 + 13], 2.0f);
    qel::gs::mesh_release(m);
}

TEST_F(GsMesh, MissingTexturesTakeTheDefaultOncePerTexture)
{
    GsgmMesh file = datagen::gsgm_sample(false);
    file.texture_names = {"absent", "tga_only"};
    file.materials[0].textures[1] = 1;
    write("tga_only.tga", {0, 0, 2});  // no picture reader takes it yet
    cgs_mesh* m = create(file, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->textures[0], 4u);
    EXPECT_EQ(m->textures[1], 4u);
    // Once per texture (the file layer's own thread lines may come in between).
    const std::string log = log_.text();
    for (const char* name : {"absent", "tga_only"}) {
        const std::string line = std::string("[!qel_lib         !]qel::cgs_mesh::initialize_texture_tbl() mesh='mesh' tex='") +
                                 name + "' not found\n";
        const size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
    }
    // A texture loaded by another mesh is found by its name, without a second load.
    write_dds("tex_a");
    GsgmMesh second = datagen::gsgm_sample(false);
    second.name = "second";
    cgs_mesh* a = create(second, 0, "second");
    second.name = "third";
    cgs_mesh* b = create(second, 0, "third");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->textures[0], b->textures[0]);
    EXPECT_GT(a->textures[0], 4u);
    // Slots back to the default, one or all.
    cgs_mesh::reset_textures(a, -1);
    EXPECT_EQ(a->textures[0], 4u);
    for (cgs_mesh* x : {m, a, b}) qel::gs::mesh_release(x);
}

TEST_F(GsMesh, StripModeJoinsStripsWithRestartIndices)
{
    GsgmMesh file = datagen::gsgm_sample(false);
    // Three strips back to back, 4, 5 and 6 indices long, which gives the starts 0, 4 and 9.
    file.indices = {0, 1, 2, 3, 0, 1, 2, 3, 1, 0, 1, 2, 3, 2, 1};
    file.subsets.push_back(file.subsets[1]);
    const uint32_t sizes[3] = {4, 5, 6}, firsts[3] = {0, 4, 9};
    for (int i = 0; i < 3; ++i) {
        file.subsets[i].index = uint32_t(i);
        file.subsets[i].strip_count = sizes[i];
        file.subsets[i].strip_first = firsts[i];
        file.subsets[i].list_count = 3;
        file.subsets[i].list_first = 0;
        // -1 means no palette. It is needed because the palette table is emptied below and an
        // index would point at nothing.
        file.subsets[i].palette = -1;
    }
    file.materials[0].subset_count = 3;
    file.palettes.clear();
    file.matrix_tables[0].entries.clear();
    cgs_mesh* m = create(file, qel::MESH_STRIPS | qel::MESH_NO_TEXTURES);
    ASSERT_NE(m, nullptr) << log_.text();
    // 15 strip indices and a restart index after each of the three strips, the last included, make
    // 18.
    EXPECT_EQ(m->index_count, 18u);
    EXPECT_EQ(index_data(m),
              (std::vector<uint16_t>{0, 1, 2, 3, 0xFFFF, 0, 1, 2, 3, 1, 0xFFFF, 0, 1, 2, 3, 2, 1, 0xFFFF}));
    // Restart indices count towards a subset's start but not its length: 4 + 1 + 5 + 1 = 11, while
    // the subset's own count stays 6.
    EXPECT_EQ(m->subsets[2].first_index, 11u);
    EXPECT_EQ(m->subsets[2].count_topology, 6u | 5u << 24);
    // The list switch draws lists instead.
    qel::gs::current_state()->file_loader_switch = 1;
    file.name = "lists";
    cgs_mesh* l = create(file, qel::MESH_STRIPS | qel::MESH_NO_TEXTURES, "lists");
    // The switch belongs to the shared state, so it is put back before the ASSERT, which on
    // failure would leave the test at once with lists still switched on.
    qel::gs::current_state()->file_loader_switch = 0;
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(index_data(l), (std::vector<uint16_t>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(l->subsets[0].count_topology, 3u | 4u << 24);
    qel::gs::mesh_release(m);
    qel::gs::mesh_release(l);
}

TEST_F(GsMesh, BoneStackKindsMasksAndRanges)
{
    GsgmMesh file = datagen::gsgm_sample(false);
    // 33 bones in a chain under the root; the first pushes, the second pops.
    file.bones.resize(33);
    file.bone_names.resize(33);
    file.bone_matrices.resize(33, file.bone_matrices[0]);
    for (uint32_t i = 0; i < 33; ++i) {
        file.bones[i] = {};
        file.bones[i].index = i;
        file.bones[i].name = i;
        // Each bone has the next one as its child, and the last has none, 0xFFFF. With 33 bones
        // the mask further down needs a second 32-bit word.
        file.bones[i].child = i + 1 < 33 ? i + 1 : 0xFFFF;
        file.bone_names[i] = "b" + std::to_string(i);
    }
    file.bones[0].stack = 1;
    file.bones[1].stack = 2;
    cgs_mesh* m = create(file, qel::MESH_NO_TEXTURES);
    ASSERT_NE(m, nullptr) << log_.text();
    EXPECT_EQ(m->bones[0].kind, 2u << 10);
    EXPECT_EQ(m->bones[1].kind, 1u | 0u << 10);
    // The field from bit 10 reads 2 for the pushing bone, 0 for the popping one and 1 for this
    // plain one. Among these three the low bits are 1 only for the pop.
    EXPECT_EQ(m->bones[2].kind, 0u | 1u << 10);
    EXPECT_EQ(m->bones[32].depth, 32);

    uint32_t mask[2] = {};
    const char* names[] = {"b1", "b32", "nobody"};
    // The size is in bytes. 4 bytes give 32 bits, too few for 33 bones, so the call fails.
    EXPECT_EQ(cgs_mesh::make_bone_mask(m, mask, 4, names, 3, false), E_FAIL);
    EXPECT_EQ(cgs_mesh::make_bone_mask(m, mask, 8, names, 3, false), 0);
    EXPECT_EQ(mask[0], 2u);
    // Bone 32 is bit 0 of the second word (32 / 32 = 1, 32 % 32 = 0). The unknown name nobody is
    // passed over without failing the call.
    EXPECT_EQ(mask[1], 1u);
    EXPECT_EQ(cgs_mesh::make_bone_mask(m, mask, 8, names, 2, true), 0);
    EXPECT_EQ(mask[0], ~2u);
    // Inverting works on whole words: the bits past bone 32, which belong to no bone, come out set
    // as well.
    EXPECT_EQ(mask[1], ~1u);

    uint32_t first = 9, count = 9;
    EXPECT_EQ(cgs_mesh::get_bone_range(m, &first, &count, "b30"), 1);  // reaches the last bone matrix
    EXPECT_EQ(first, 30u);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(cgs_mesh::get_bone_range(m, &first, &count, "nobody"), E_FAIL);
    // A failed lookup sets the count to 0, so a caller that ignores the result walks an empty
    // range.
    EXPECT_EQ(count, 0u);
    qel::gs::mesh_release(m);
}

// The bone range of a branching skeleton is each bone's subtree, whatever its shape:
//   b0 - b1 - b2
//      |    b3 - b4
//      |       | b5
//      |    b6 - b7 - b8
//      |            b9
// (b1, b3 and b6 are b0's children; b4 and b5 b3's; b7 and b9 b6's; b8 b7's).
TEST_F(GsMesh, BoneRangesAreSubtreesOfABranchingSkeleton)
{
    GsgmMesh file = datagen::gsgm_sample(false);
    // One row per bone: the links written to the file and the range expected back. The bones are
    // numbered depth-first, which is what lets a subtree be one unbroken run of indices.
    struct Bone {
        uint32_t child, sibling;
        uint32_t first, count;  // the range
        HRESULT result;         // 1: it reaches the last bone matrix
    };
    constexpr uint32_t kNone = 0xFFFF;
    // Take b3: its child is 4, whose sibling is 5, and its own sibling is 6, so its subtree is 3
    // to 5, count 3. The result is 1 where first + count is 10, as for b6 (6 + 4) and b9 (9 + 1).
    const Bone bones[] = {
        {1, kNone, 0, 10, 1}, {2, 3, 1, 2, 0},     {kNone, kNone, 2, 1, 0}, {4, 6, 3, 3, 0},
        {kNone, 5, 4, 1, 0},  {kNone, kNone, 5, 1, 0}, {7, kNone, 6, 4, 1}, {8, 9, 7, 2, 0},
        {kNone, kNone, 8, 1, 0}, {kNone, kNone, 9, 1, 1},
    };
    const uint32_t n = uint32_t(std::size(bones));
    file.bones.resize(n);
    file.bone_names.resize(n);
    file.bone_matrices.resize(n, file.bone_matrices[0]);
    for (uint32_t i = 0; i < n; ++i) {
        file.bones[i] = {};
        file.bones[i].index = i;
        file.bones[i].name = i;
        file.bones[i].child = bones[i].child;
        file.bones[i].sibling = bones[i].sibling;
        file.bone_names[i] = "b" + std::to_string(i);
    }
    cgs_mesh* m = create(file, qel::MESH_NO_TEXTURES);
    ASSERT_NE(m, nullptr) << log_.text();
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t first = 99, count = 99;
        EXPECT_EQ(cgs_mesh::get_bone_range(m, &first, &count, ("b" + std::to_string(i)).c_str()), bones[i].result)
            << "b" << i;
        EXPECT_EQ(first, bones[i].first) << "b" << i;
        EXPECT_EQ(count, bones[i].count) << "b" << i;
    }
    qel::gs::mesh_release(m);
}

TEST_F(GsMesh, MaterialsAnimationsBucketsAndBounds)
{
    GsgmMesh file = datagen::gsgm_sample(false);
    file.materials.resize(4, file.materials[0]);
    file.material_ex.resize(4, file.material_ex[0]);
    file.material_ex2.resize(4, file.material_ex2[0]);
    // The copies bring the first material's subset count along. It is set to 0 everywhere so that
    // only material 0, on the next line, owns the two subsets.
    for (auto& m : file.materials) m.subset_count = 0;
    file.materials[0].subset_count = 2;
    // 0: a flip-book of one frame is no animation; 1: a flip-book of 4 x 2 frames 0-7;
    // 2: a scroll with a wave; 3: no animation, a first vector lane of 2.
    file.materials[0].flags = 1u << 3;
    file.material_ex[0].channels = {};
    file.material_ex[0].channels[0] = 1;
    file.material_ex[0].channels[1] = 1;
    file.materials[1].flags = 1u << 3;
    file.material_ex[1].channels = {};
    file.material_ex[1].channels[0] = 4;
    file.material_ex[1].channels[1] = 2;
    file.material_ex[1].channels[3] = 7;
    file.material_ex[1].channels[4] = 0x3800;  // 0.5
    file.material_ex[2].channels = {};
    // 0x3C00 is 1.0 as a 16-bit float.
    file.material_ex[2].channels[2] = 0x3C00;
    file.material_ex[2].channels[6] = 0x3C00;
    file.material_ex[3].channels = {};
    file.material_ex[3].vectors[0] = 2;
    for (auto& e : file.material_ex2) e.values = {};
    // Buckets: b = 1 and c = 2 on material 3, a = 0 on material 2.
    file.materials[3].bytes = {255, 1, 2, 0};
    file.materials[2].bytes = {0, 0, 0, 0};
    // The old bounding form: box centre and half extents.
    file.version = 0x30001;
    // Values 4 to 6 are the centre (1, 2, 3) and 8 to 10 the half extents (3, 4, 0). The sphere
    // around the box has the radius sqrt(9 + 16 + 0) = 5, checked at the end.
    file.bounds = {0, 0, 0, 0, 1, 2, 3, 0, 3, 4, 0, 0};
    cgs_mesh* m = create(file, qel::MESH_NO_TEXTURES);
    ASSERT_NE(m, nullptr) << log_.text();
    const cgs_mesh::material_t* mat = m->materials;
    EXPECT_EQ(mat[0].flags & 1u << 3, 0u);
    EXPECT_EQ(mat[0].animation, nullptr);
    ASSERT_NE(mat[1].animation, nullptr);
    const float* ch = mat[1].animation->key.channels[0];
    // A 4 x 2 grid makes one frame 1/4 by 1/2 of the picture, and frames 0 to 7 make 8. The floats
    // are copied to a vector so that one check covers all eight.
    EXPECT_EQ((std::vector<float>(ch, ch + 8)), (std::vector<float>{0.25f, 0.5f, 8, 0, 4, 0.25f, 0.5f, FLT_MAX}));
    ASSERT_NE(mat[2].animation, nullptr);
    EXPECT_EQ(mat[2].animation->key.word & (3u << 16), 3u << 16);
    EXPECT_EQ(mat[3].animation, nullptr);
    EXPECT_NE(mat[3].flags & 1u << 30, 0u);
    EXPECT_EQ(mat[0].flags & 1u << 30, 0u);
    // Equal descriptions share their buffer: materials 0 and 1 differ only in animation.
    EXPECT_EQ(mat[0].attribute, mat[1].attribute);
    EXPECT_EQ(mat[0].attribute->reference_count, 2);
    // Bucket 2 (b = 1) and 10 (c set) hold material 3; bucket 0 the others.
    auto bucket = [&](uint32_t k) {
        // Each bucket has a 16-byte head: the count in its first 4 bytes, then an offset measured
        // from the offset's own address, h + 4, and not from the head or the table. The list it
        // leads to holds 16-bit material indices.
        const uint8_t* h = m->buckets + 16 * k;
        uint32_t n;
        std::memcpy(&n, h, 4);
        int32_t offset;
        std::memcpy(&offset, h + 4, 4);
        const auto* list = reinterpret_cast<const uint16_t*>(h + 4 + offset);
        return std::vector<uint16_t>(list, list + n);
    };
    EXPECT_EQ(bucket(0), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(bucket(2), (std::vector<uint16_t>{3}));
    // Material 3 stands in two buckets at once, so the bucket lists together can be longer than
    // the material table.
    EXPECT_EQ(bucket(10), (std::vector<uint16_t>{3}));
    EXPECT_EQ(m->sphere[0], 1.0f);
    EXPECT_EQ(m->sphere[3], 5.0f);
    EXPECT_EQ(m->orientation[3], 1.0f);
    qel::gs::mesh_release(m);
}

TEST_F(GsMesh, BuildsFromALoadedBufferAndIgnoresOverlongTexturePaths)
{
    // The asynchronous loader's way: a mesh allocated by its caller, built from a load buffer.
    const std::string path = write_mesh("loaded", datagen::gsgm_sample(true));
    qel::cgs_gmd_buffer* buffer = qel::cgs_gmd_buffer::create_from_file(path.c_str(), 0, nullptr);
    ASSERT_NE(buffer, nullptr);
    auto* m = static_cast<cgs_mesh*>(qel::gs::current_state()->active_allocator->allocate(sizeof(cgs_mesh), 64));
    // mesh_create() is not involved, so the caller does each step itself: construct() on the raw
    // memory, the build, then finalize() and destroy(), in that order.
    cgs_mesh::construct(m);
    EXPECT_EQ(cgs_mesh::initialize_from_buffer(m, buffer, qel::MESH_NO_TEXTURES | qel::MESH_MERGE), 0) << log_.text();
    EXPECT_EQ(m->subset_count, 1);  // the two subsets of one draw merged
    EXPECT_EQ(m->textures[0], 4u);
    // The buffer is released before the mesh is taken down, so finalize() must not depend on the
    // load buffer still being there.
    qel::sl::buffer_release(buffer);
    cgs_mesh::finalize(m);
    cgs_mesh::destroy(m);

    // A folder whose texture paths pass 1040 bytes names no file.
    write_dds("tex_a");
    const std::string folder = dir_ + std::string(1100, 'a') + "/";
    log_.clear();
    cgs_mesh* far = qel::gs::mesh_create(write_mesh("far", datagen::gsgm_sample(false)).c_str(), folder.c_str(), 0, 0);
    // The overlong path costs only the texture: the mesh itself is still built, with the default
    // in its slot.
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->textures[0], 4u);
    EXPECT_NE(log_.text().find("tex='tex_a' not found"), std::string::npos);
    qel::gs::mesh_release(far);
}

// A mesh file whose tables lie packed at odd offsets in another order, with its texture
// names inside its bone names, builds the mesh its padded twin builds: the same counts, bones,
// matrix tables, subsets and draws, materials, palettes, matrices, names and buffer contents,
// through every creation path that reads the tables (merging, matrix resources, strips, bone
// boxes, converted vertices, the skeleton).
TEST_F(GsMesh, PackedFileBuildsAsItsPaddedTwin)
{
    // The texture is called root because that is also a bone name; share_names can then place the
    // texture's name inside the bone names.
    write_dds("root");
    // What a built mesh answers, as bytes; the references back to the mesh object are left out.
    auto answers = [&](const cgs_mesh* m) {
        std::vector<uint8_t> out;
        auto put = [&](const void* p, size_t n) {
            if (p) out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        };
        const uint32_t counts[] = {m->bone_count,     m->bone_matrix_count, m->kind2_count,   m->subset_count,
                                   m->material_count, m->matrix_table_count, m->texture_count, m->shader_count,
                                   m->index_count,    m->palette_size,      m->value_count,   m->vertex_buffer_count,
                                   m->memory,         m->gpu_memory,        m->flags};
        put(counts, sizeof counts);
        put(m->bones, m->bone_count * sizeof(cgs_mesh::bone_t));
        for (uint32_t i = 0; i < m->matrix_table_count; ++i) {
            cgs_mesh::matrix_tbl_t t = m->matrix_tables[i];
            // The change is made to the local copy. The reference back to the mesh differs between
            // two meshes and would make equal tables look different.
            t.mesh = 0;
            put(&t, sizeof t);
        }
        for (uint32_t i = 0; m->subsets && i < m->subset_count; ++i) {
            cgs_mesh::subset_t t = m->subsets[i];
            t.mesh = 0;
            put(&t, sizeof t);
        }
        for (uint32_t i = 0; i < m->material_count; ++i) {
            cgs_mesh::material_t t = m->materials[i];
            t.mesh = nullptr;
            // The attribute pointer stays among the bytes, so the twins match only if they share
            // one attribute buffer.
            put(&t, sizeof t);
        }
        if (m->palettes) {
            // The matrix-resource block holds its own constant buffer's address.
            const auto* first = reinterpret_cast<const uint8_t*>(m->palettes);
            std::vector<uint8_t> palettes(first, first + m->palette_size);
            // Those 8 bytes hold an address that differs from mesh to mesh. cb_slot points into
            // the mesh's own block, so its distance from the start picks the same place in the
            // copy.
            if (m->cb_slot) std::fill_n(palettes.begin() + (static_cast<const uint8_t*>(m->cb_slot) - first), 8, 0);
            put(palettes.data(), palettes.size());
        }
        put(m->bone_matrices, 64ull * m->bone_matrix_count);
        put(m->bone_bounds, 32ull * m->bone_matrix_count);
        put(m->bone_kinds, m->bone_matrix_count);
        put(m->bone_boxes, 32ull * m->bone_matrix_count);
        put(m->values, 2ull * m->value_count);
        put(m->texture_names, 32ull * m->texture_count);
        put(m->shader_names, 32ull * m->shader_count);
        put(m->textures, 4ull * m->texture_count);
        put(m->shaders, 8ull * m->shader_count);
        put(&m->bone_names, sizeof m->bone_names);
        put(&m->matrix_names, sizeof m->matrix_names);
        put(m->sphere, 48);
        put(m->parameters, 16);
        for (uint32_t i = 0; m->vertex_buffers && i < m->vertex_buffer_count; ++i) {
            const std::vector<uint8_t> b = buffer_bytes(m->vertex_buffers[i]->resource->buffer);
            put(b.data(), b.size());
            put(&m->vertex_buffers[i]->stride, sizeof m->vertex_buffers[i]->stride);
        }
        if (m->index_buffer) {
            const std::vector<uint8_t> b = buffer_bytes(m->index_buffer->resource->buffer);
            put(b.data(), b.size());
        }
        return out;
    };
    const uint32_t flag_sets[] = {0,
                                  qel::MESH_MERGE | qel::MESH_MATRIX_RESOURCE,
                                  qel::MESH_STRIPS | qel::MESH_BONE_BOXES | qel::MESH_MATRIX_RECORDS,
                                  qel::MESH_CONVERT | qel::MESH_NO_TEXTURES | qel::MESH_NO_BONE_BOUNDS,
                                  qel::MESH_SKELETON};
    for (const bool wide : {false, true})
        for (const uint32_t flags : flag_sets) {
            SCOPED_TRACE(std::to_string(flags) + (wide ? " wide" : ""));
            GsgmMesh file = datagen::gsgm_sample(true, wide);
            file.texture_names = {"root"};
            // Only index 0 is left with a single texture name, so slot 1 has to be brought back to
            // it.
            file.materials[0].textures[1] = 0;
            if (flags & qel::MESH_SKELETON) {
                file.subsets.clear();
                file.materials.clear();
                file.matrix_tables[0].entries.clear();
            }
            file.name = "padded";
            cgs_mesh* padded = create(file, flags, "padded");
            file.name = "packed";
            // Set only after the padded file has been written, so the two descriptions differ in
            // name and layout alone. The names differ so that the registry makes a second mesh,
            // and both have six letters.
            file.packed = file.share_names = true;
            cgs_mesh* packed = create(file, flags, "packed");
            ASSERT_NE(padded, nullptr) << log_.text();
            ASSERT_NE(packed, nullptr) << log_.text();
            EXPECT_NE(packed, padded);
            EXPECT_EQ(answers(packed), answers(padded));
            qel::gs::mesh_release(packed);
            qel::gs::mesh_release(padded);
        }
}

TEST_F(GsMesh, BuildsThatCannotBeDoneFailWithALine)
{
    struct Row {
        const char* what;
        void (*damage)(GsgmMesh&);
        uint32_t flags;
        const char* line;
    };
    const Row rows[] = {
        {"missing shader", [](GsgmMesh& m) { m.shader_names = {"nowhere"}; }, 0,
         "qel::cgs_mesh::initialize_shader_tbl() nowhere not found"},
        {"bucket beyond 16", [](GsgmMesh& m) { m.materials[0].bytes[1] = 4; }, 0, "material bucket"},
        {"more bone matrices than bones", [](GsgmMesh& m) { m.bone_matrices.resize(3, m.bone_matrices[0]); }, 0,
         "more bone matrices than bones"},
        {"512 bone matrices", [](GsgmMesh& m) {
             m.bone_matrices.resize(512, m.bone_matrices[0]);
             // Bones and names grow with the matrices; otherwise the check for more matrices than
             // bones, tested in the row above, would apply instead of the limit of 511.
             m.bones.resize(512);
             m.bone_names.resize(512);
             for (uint32_t i = 2; i < 512; ++i) {
                 m.bones[i] = {};
                 m.bones[i].index = i;
                 m.bones[i].name = i;
                 m.bone_names[i] = "x" + std::to_string(i);
             }
         },
         qel::MESH_MATRIX_RESOURCE, "more than 511 bone slots"},
        {"merged range forced to lists", [](GsgmMesh&) {}, qel::MESH_MERGE | qel::MESH_FORCE_LIST,
         "draws indices outside"},
        {"palette bone beyond the matrices", [](GsgmMesh& m) { m.palettes[1] = {7}; }, qel::MESH_MATRIX_RESOURCE,
         "no bone-matrix layout"},
    };
    for (const Row& row : rows) {
        GsgmMesh file = datagen::gsgm_sample(true);
        row.damage(file);
        log_.clear();
        EXPECT_EQ(create(file, row.flags | qel::MESH_NO_TEXTURES), nullptr) << row.what;
        EXPECT_NE(log_.text().find(row.line), std::string::npos) << row.what << ": " << log_.text();
        // These files get past the checks made on loading and fail in the build, hence
        // initialize() in the line, where a damaged file is refused in create_from_gmd().
        EXPECT_NE(log_.text().find("cgs_mesh::initialize() failed -mesh-"), std::string::npos) << row.what;
    }
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
