// A cloth built by its skin's extension block from an object set loaded through the database:
// the mesh copies, the grid and the streams of the front mesh it reads, whether the set keeps
// its loaded file or has released it.
#include <gtest/gtest.h>

#include <memory>

#include "arcade/src/cloth/cloth.h"
#include "arcade/src/objset/skin_blocks.h"
#include "arcade/src/objset/skin_disp.h"
#include "port/gl/ogl_buffer_object.h"
#include "tests/objset/objset_fixture.h"
#include "tests/support/entry_lists.h"

namespace {

constexpr uint32_t kSet = 31;

// One skinned object whose mesh "skirt" (four vertices with positions, normals, tangents and
// texture coordinates) is replaced by a cloth of two columns and two rows.
datagen::Bytes cloth_set_file()
{
    datagen::ObjFileIn file = datagen::obj_simple_file(0, 4);
    datagen::ObjMeshIn& mesh = file.objects[0].meshes[0];
    mesh.name = "skirt";
    for (uint32_t v = 0; v < 4; ++v) {
        mesh.streams[1].insert(mesh.streams[1].end(), {0.0f, 0.0f, 1.0f});
        mesh.streams[2].insert(mesh.streams[2].end(), {1.0f, float(v), 0.0f, v % 2 ? -1.0f : 1.0f});
        mesh.streams[4].insert(mesh.streams[4].end(), {0.25f * float(v), 1.0f - 0.25f * float(v)});
    }
    mesh.submeshes[0].indices = {0, 1, 2, 1, 3, 2};
    mesh.submeshes[0].bone_indices = {0};

    datagen::ObjSkinIn skin;
    skin.bone_ids = {0};
    skin.bone_names = {"n_hara"};
    datagen::ExDataIn ex;
    datagen::ExNodeIn cloth;
    cloth.tag = "CLS";
    cloth.parent_name = "skirt";
    cloth.roots = {{"n_hara", "", "", ""}, {"n_hara", "", "", ""}};
    cloth.cloth_rows = {{0.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}};
    cloth.vertex_map = {0, 1, 3, 2};  // grid particle 2 is mesh vertex 3, particle 3 vertex 2
    ex.nodes = {cloth};
    skin.ex_data = ex;
    file.objects[0].skin = skin;
    return datagen::obj_file_image(file);
}

// How the set is loaded: kept whole, compacted with its file kept (the streams stay in the
// file, outside the set's data), or compacted with its file released (the streams gone).
struct LoadCase {
    const char* name;
    int32_t heap_kind;
    bool release;
};

class ClothSetData : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = std::make_unique<ObjsetRoot>();
        root_->put("obj_db.bin", datagen::objset_db_image({{"CLOTH_TEST", kSet, "cloth_obj.bin", "cloth_tex.bin", ""}}));
        root_->put("cloth_obj.bin", cloth_set_file());
        root_->put("cloth_tex.bin", datagen::texture_set_image({{}}));
        started_ = root_->start();
    }
    static void TearDownTestSuite() { root_.reset(); }
    void TearDown() override { unload(); }
    void SetUp() override
    {
        ASSERT_TRUE(started_);
        for (int i = 0; i < 4; ++i) {
            matrices_[i].set_identity();
            nodes_[i].name = i == 1 ? "n_hara" : "n_root";
            nodes_[i].matrix = &matrices_[i];
            nodes_[i].matrix_unscaled = &matrices_[i];
        }
    }

    // Loads the set and builds the skin over it; the cloth record of its one cloth block.
    const uint8_t* load(const LoadCase& c)
    {
        EXPECT_EQ(request_objset(kSet, c.heap_kind), 0);
        loaded_ = true;
        if (!ObjsetRoot::poll(kSet, c.release)) return nullptr;
        disp_.build(objset_get_object_id(kSet, 0), nodes_, 4, 4);
        return disp_.cloth_blocks.size() == 1 ? disp_.cloth_blocks[0]->record : nullptr;
    }
    void build_and_draw(const LoadCase& c);
    void unload()
    {
        if (!loaded_) return;
        loaded_ = false;
        disp_.build(-1, nullptr, 0, 0);
        free_objset(kSet);
        objset_output();
    }

    static inline std::unique_ptr<ObjsetRoot> root_;
    static inline bool started_ = false;
    prj::vecmath::Matrix4f matrices_[4];
    Node nodes_[4];
    SkinDisp disp_;
    bool loaded_ = false;
};

// The cloth in the module heap, where a run's blocks lie: its mesh copies' offsets reach the set.
struct HeapCloth {
    HeapCloth() : cloth(new (module_heap_alloc(1, sizeof(RobCloth), "test", 16)) RobCloth()) {}
    ~HeapCloth()
    {
        cloth->release();
        cloth->~RobCloth();
        module_heap_free(1, cloth);
    }
    RobCloth* cloth;
};

// Builds the cloth from the set loaded as given, checks its grid and what it took from the
// mesh's streams, and draws it.
void ClothSetData::build_and_draw(const LoadCase& c)
{
    SCOPED_TRACE(c.name);
    const uint8_t* record = load(c);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(find_objset_info(kSet)->compact, c.heap_kind != 0);
    const MeshRecord* own = objset_get_mesh(objset_get_object_id(kSet, 0), "skirt");
    ASSERT_NE(own, nullptr);
    const bool streams = own->streams[4] != 0;
    if (c.release) {
        ASSERT_FALSE(streams) << "a released set still points at the streams of its freed file";
    }

    HeapCloth owned;
    RobCloth& cloth = *owned.cloth;
    cloth.set_data(record, &disp_);
    ASSERT_EQ(cloth.width, 2u);
    ASSERT_EQ(cloth.height, 2u);
    ASSERT_EQ(cloth.vertices.size(), 4u);
    EXPECT_EQ(cloth.mesh_copies[0].vertex_count, 4u);
    EXPECT_NE(cloth.object_buffers[0], 0u);
    EXPECT_EQ(cloth.object_buffers[1], 0u);
    EXPECT_EQ(cloth.vertices[2].position.y, -1.0f);
    // Rows below the roots take the texture coordinates of their mesh vertex, the roots the
    // tangent and handedness of theirs; a set without its streams gives none.
    EXPECT_EQ(cloth.vertices[2].uv[0], streams ? 0.75f : 0.0f);
    EXPECT_EQ(cloth.vertices[2].uv[1], streams ? 0.25f : 0.0f);
    EXPECT_EQ(cloth.vertices[3].uv[0], streams ? 0.5f : 0.0f);
    EXPECT_EQ(cloth.roots[1].rest_tangent.y, streams ? 1.0f : 0.0f);
    EXPECT_EQ(cloth.roots[1].rest_handedness, streams ? -1.0f : 0.0f);

    // Drawn, the object enters with the cloth's mesh copy and its dynamic buffer.
    EntryLists lists;
    cloth.reset();
    cloth.upload();
    cloth.draw();
    ASSERT_GE(list_size(kListOpaque), 1u);
    for (const ObjectData* r : *get_object_list(kListOpaque)) {
        EXPECT_EQ(r->args.mesh, &cloth.mesh_copies[0]);
        EXPECT_EQ(r->args.vertex_buffer, cloth.buffers[0].current_name());
    }
}

TEST_F(ClothSetData, BuildsFromTheSkinsMeshAndStreams)
{
    build_and_draw({"whole", 0, false});
    unload();
    build_and_draw({"compacted, file kept", 1, false});
}

// Released, a compacted set has no streams left: the cloth builds its grid from the data block
// and takes nothing from the mesh.
TEST_F(ClothSetData, ReleasedSetLeavesNoStreamsToRead) { build_and_draw({"compacted, file released", 1, true}); }

}  // namespace
