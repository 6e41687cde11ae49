// Merged meshes over skinned objects built in a module-heap arena: the merged skin's bones, the
// joined strips and lists, the re-aimed matrix indices and the limits of the merge.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arcade/src/objset/merged_mesh.h"
#include "fw/prj/vecmath/matrix4f.h"
#include "port/module_heap.h"
#include "sl/qel_sl_relative_ptr.h"
#include "tests/support/module_heap_suite.h"

namespace {

using prj::vecmath::Matrix4f;

// Records laid out in one module-heap block with self-relative pointers between them.
class Arena {
public:
    Arena() : base_(static_cast<uint8_t*>(module_heap_alloc(0, kSize, "test", 16))) { std::memset(base_, 0, kSize); }
    ~Arena() { module_heap_free(0, base_); }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    template <class T>
    T* make(size_t count = 1)
    {
        used_ = (used_ + 15) & ~size_t(15);
        T* p = reinterpret_cast<T*>(base_ + used_);
        used_ += sizeof(T) * count;
        EXPECT_LE(used_, kSize);
        return p;
    }
    char* text(const std::string& s)
    {
        char* p = make<char>(s.size() + 1);
        std::memcpy(p, s.c_str(), s.size() + 1);
        return p;
    }
    static void link(int32_t& field, const void* target) { qel::sl::relative_ptr_set(&field, target); }

private:
    static constexpr size_t kSize = 4 << 20;
    uint8_t* base_;
    size_t used_ = 0;
};

struct SubIn {
    uint32_t primitive;
    std::vector<uint16_t> indices;
    std::vector<uint16_t> bones;  // indices into the object's skin
};

// One object of one mesh: positions (i, object tag, 0), matrix indices from `matrix_index`
// (255 elsewhere), and its skin with the given names (pointers, so that objects may share one).
struct Part {
    ObjectRecord* object;
    SkinRecord* skin;
};

Part make_part(Arena& a, uint32_t vertices, float tag, const std::vector<SubIn>& subs,
               const std::vector<const char*>& names, const std::vector<std::pair<uint32_t, float>>& matrix_index = {})
{
    auto* object = a.make<ObjectRecord>();
    auto* mesh = a.make<MeshRecord>();
    auto* submeshes = a.make<SubmeshRecord>(subs.size());
    object->mesh_count = 1;
    object->bounding_sphere[3] = tag;
    Arena::link(object->meshes, mesh);
    mesh->vertex_count = vertices;
    mesh->submesh_count = uint32_t(subs.size());
    Arena::link(mesh->submeshes, submeshes);
    auto* pos = a.make<float>(3 * vertices);
    auto* index = a.make<float>(4 * vertices);
    for (uint32_t v = 0; v < vertices; ++v) {
        pos[3 * v] = float(v);
        pos[3 * v + 1] = tag;
        for (int f = 0; f < 4; ++f) index[4 * v + f] = 255.0f;
    }
    for (const auto& [v, x] : matrix_index) index[4 * v] = x;
    Arena::link(mesh->streams[0], pos);
    Arena::link(mesh->streams[11], index);
    for (size_t s = 0; s < subs.size(); ++s) {
        SubmeshRecord& sub = submeshes[s];
        sub.primitive = subs[s].primitive;
        sub.index_format = 1;
        sub.index_count = uint32_t(subs[s].indices.size());
        auto* idx = a.make<uint16_t>(subs[s].indices.size());
        std::copy(subs[s].indices.begin(), subs[s].indices.end(), idx);
        Arena::link(sub.indices, idx);
        sub.bone_index_count = uint32_t(subs[s].bones.size());
        auto* bones = a.make<uint16_t>(subs[s].bones.size());
        std::copy(subs[s].bones.begin(), subs[s].bones.end(), bones);
        Arena::link(sub.bone_indices, bones);
    }
    auto* skin = a.make<SkinRecord>();
    skin->num_bone = int32_t(names.size());
    auto* ids = a.make<int32_t>(names.size());
    auto* matrices = a.make<Matrix4f>(names.size());
    auto* name_table = a.make<int32_t>(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        ids[i] = int32_t(100 * tag) + int32_t(i);
        matrices[i].set_identity();
        matrices[i].m[3] = tag;
        Arena::link(name_table[i], names[i]);
    }
    Arena::link(skin->bone_ids, ids);
    Arena::link(skin->inverse_bind_matrices, matrices);
    Arena::link(skin->bone_names, name_table);
    return {object, skin};
}

std::vector<uint16_t> range(uint16_t n)
{
    std::vector<uint16_t> v(n);
    for (uint16_t i = 0; i < n; ++i) v[i] = i;
    return v;
}

template <class T>
T* rel(const int32_t& field)
{
    return qel::sl::relative_ptr_get<T>(&field);
}

const char* bone_name(const SkinRecord* skin, int32_t i) { return rel<const char>(rel<const int32_t>(skin->bone_names)[i]); }

class MergedMeshTest : public ModuleHeapSuite {};

TEST_F(MergedMeshTest, JoinsStripsAndReaimsMatrixIndices)
{
    Arena a;
    // The names "n0".."n5"; "shared" is one string held by both skins, "twin" two equal ones.
    std::vector<const char*> n;
    for (int i = 0; i < 6; ++i) n.push_back(a.text("n" + std::to_string(i)));
    const char* shared = a.text("shared");
    const char* twin_a = a.text("twin");
    const char* twin_b = a.text("twin");
    // Object A: 100 vertices, a strip over 0..9 with bones n0, n1; vertex 50 is never indexed.
    const Part pa = make_part(a, 100, 1.0f, {{5, range(10), {0, 1}}}, {n[0], n[1], shared, twin_a}, {{50, 3.0f}});
    // Object B: 50 vertices, a strip over 0..19 naming n1, n3, n5 (entry 2 = n5, merged position 3)
    // and beyond its list; its vertex 0 uses entry 2 (6.0), vertex 1 an entry past the list.
    const Part pb = make_part(a, 50, 2.0f, {{5, range(20), {0, 1, 2}}}, {n[1], n[3], n[5], shared, twin_b},
                              {{0, 6.0f}, {1, 9.0f}});
    const SkinRecord* skins[2] = {pa.skin, pb.skin};
    const ObjectRecord* objects[2] = {pa.object, pb.object};

    SkinRecord* merged_skin = merge_skins(2, skins);
    ASSERT_NE(merged_skin, nullptr);
    // By address: n0, n1, n3, n5, shared, twin (A), twin (B); the shared string is one bone.
    EXPECT_EQ(merged_skin->num_bone, 7);
    const int32_t s = find_bone_name(merged_skin, "shared");
    ASSERT_GE(s, 0);
    EXPECT_EQ(rel<const int32_t>(merged_skin->bone_ids)[s], 102);  // the first skin's id
    EXPECT_FLOAT_EQ(rel<const Matrix4f>(merged_skin->inverse_bind_matrices)[s].m[3], 1.0f);
    EXPECT_NE(bone_name(merged_skin, s), shared);  // a copy
    EXPECT_STREQ(bone_name(merged_skin, 6), "twin");
    EXPECT_EQ(find_bone_name(merged_skin, "twin"), 5);  // equal texts: the first

    MergeBoneSet used;
    merge_collect_bones(used, 2, objects, skins, merged_skin);
    EXPECT_EQ(used.size(), 4u);  // n0, n1, n3, n5

    ObjectRecord* merged = merge_objects(2, objects, skins, merged_skin);
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->mesh_count, 1u);
    const MeshRecord* mesh = rel<const MeshRecord>(merged->meshes);
    EXPECT_EQ(mesh->vertex_count, 150u);
    EXPECT_EQ(mesh->vertex_stride, objset_vertex_stride(mesh->vertex_format));
    ASSERT_EQ(mesh->submesh_count, 1u);  // no list: one draw
    const SubmeshRecord& strip = rel<const SubmeshRecord>(mesh->submeshes)[0];
    ASSERT_EQ(strip.index_count, 31u);
    const uint16_t* idx = rel<const uint16_t>(strip.indices);
    EXPECT_EQ(idx[9], 9);
    EXPECT_EQ(idx[10], 0xFFFF);
    EXPECT_EQ(idx[11], 100);
    EXPECT_EQ(idx[30], 119);
    EXPECT_EQ(strip.min_index, 0);
    EXPECT_EQ(strip.max_index, 119);
    EXPECT_EQ(strip.bone_index_count, 4u);
    EXPECT_EQ(rel<const float>(mesh->streams[0])[3 * 100 + 1], 2.0f);  // B's first vertex at 100

    const float* mi = rel<const float>(mesh->streams[11]);
    EXPECT_EQ(mi[4 * 100], 9.0f);    // n5 is entry 3 of the used bones
    EXPECT_EQ(mi[4 * 101], 255.0f);  // past the submesh's bone list
    EXPECT_EQ(mi[4 * 50], 255.0f);   // never indexed
    EXPECT_EQ(mi[4 * 100 + 1], 255.0f);
    free_merged_object(merged);
    free_merged_skin(merged_skin);
}

TEST_F(MergedMeshTest, ListsMatrixIndexSixAndLimits)
{
    Arena a;
    std::vector<const char*> n;
    for (int i = 0; i < 8; ++i) n.push_back(a.text("b" + std::to_string(i)));
    // A strip and a list; B's vertex 2 takes entry 2 (6.0) = b5, the used bone at 5.
    const Part pa = make_part(a, 10, 1.0f, {{5, {0, 1, 2, 3}, {0, 1}}, {4, {4, 5, 6}, {2}}}, {n[0], n[1], n[2]});
    const Part pb = make_part(a, 5, 2.0f, {{4, {0, 1, 2}, {0, 1, 2}}}, {n[3], n[4], n[5]}, {{2, 6.0f}});
    const SkinRecord* skins[2] = {pa.skin, pb.skin};
    const ObjectRecord* objects[2] = {pa.object, pb.object};
    SkinRecord* merged_skin = merge_skins(2, skins);
    ASSERT_NE(merged_skin, nullptr);
    ObjectRecord* merged = merge_objects(2, objects, skins, merged_skin);
    ASSERT_NE(merged, nullptr);
    const MeshRecord* mesh = rel<const MeshRecord>(merged->meshes);
    ASSERT_EQ(mesh->submesh_count, 2u);
    const SubmeshRecord* subs = rel<const SubmeshRecord>(mesh->submeshes);
    EXPECT_EQ(subs[0].index_count, 4u);
    ASSERT_EQ(subs[1].index_count, 6u);
    const uint16_t* list = rel<const uint16_t>(subs[1].indices);
    const std::vector<uint16_t> expected = {4, 5, 6, 10, 11, 12};
    EXPECT_EQ(std::vector<uint16_t>(list, list + 6), expected);
    EXPECT_EQ(subs[1].primitive, 4u);
    EXPECT_EQ(rel<const float>(mesh->streams[11])[4 * 12], 15.0f);
    free_merged_object(merged);

    // The merged vertex count may not reach the restart index.
    const Part big = make_part(a, 0xFFFF - 15, 3.0f, {{5, {0, 1}, {0}}}, {n[0]});
    const ObjectRecord* three[3] = {pa.object, pb.object, big.object};
    const SkinRecord* three_skins[3] = {pa.skin, pb.skin, big.skin};
    EXPECT_EQ(merge_objects(3, three, three_skins, merged_skin), nullptr);
    free_merged_skin(merged_skin);

    SkinRecord empty{};
    EXPECT_EQ(find_bone_name(&empty, "b0"), -1);
}

}  // namespace
