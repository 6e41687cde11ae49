// Meshes shared by name: creation by path and from a prepared file, references and release
// (queued to the release thread from other threads), damaged files, and the in-place reload
// with its bone-structure check.
#if KOVRA_OPTIMIZED
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "gs/qel_gs_mesh.h"
#include "gs/qel_gs_name_list.h"
#include "gs_mesh_fixture.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_handle.h"

namespace {

using datagen::GsgmMesh;
using qel::cgs_mesh;

// Fixture for the registry tests. SetUp registers the effect shader_a, which the unchanged sample
// needs to build, and TearDown restarts the deferred release. registered() asks a group's tree
// directly and takes no reference.
class GsMeshRegistry : public gs_test::MeshFixture {
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        effect("shader_a");
    }
    void TearDown() override
    {
        // The ring's counters back to where the built-in record starts them.
        qel::gs::deferred_release_stop();
        // The last test of this fixture has already stopped the release by itself when this runs,
        // so stop must accept two calls in a row before the restart.
        qel::gs::deferred_release_start(false);
        MeshFixture::TearDown();
    }
    bool registered(const char* name, uint32_t group = 0)
    {
        // The tree key is the hash of the mesh's name, not of its path, and is handed over as raw
        // bytes. No lock is taken here, so a test with the release thread running must hold
        // mesh_lock around the call.
        const qel::csl_hash key(name);
        return qel::gs::mesh_registry_find(qel::gs::current_state()->mesh_trees[group],
                                           reinterpret_cast<const uint8_t*>(&key)) != nullptr;
    }
};

TEST_F(GsMeshRegistry, OnePathOneMeshUntilTheLastRelease)
{
    GsgmMesh file = datagen::gsgm_sample(false);
    const std::string path = write_mesh("mesh", file);
    cgs_mesh* a = qel::gs::mesh_create(path.c_str(), nullptr, qel::MESH_NO_TEXTURES, 0);
    ASSERT_NE(a, nullptr) << log_.text();
    cgs_mesh* b = qel::gs::mesh_create(path.c_str(), nullptr, qel::MESH_NO_TEXTURES, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->reference_count, 2);
    EXPECT_TRUE(registered("mesh"));
    // The file's own record is the key its path gives: the prepared file finds it as well.
    datagen::Bytes bytes = datagen::gsgm_file(file);
    // Words of 64 bits give the header 8-byte alignment, which a vector of bytes does not promise.
    // The division rounds down and the two extra words cover the rest: 20 bytes give 20 / 8 + 2 =
    // 4 words, 32 bytes in all.
    std::vector<uint64_t> block(bytes.size() / 8 + 2);
    std::memcpy(block.data(), bytes.data(), bytes.size());
    auto* header = reinterpret_cast<qel::cgs_gmd_header*>(block.data());
    ASSERT_EQ(header->initialize(bytes.size()), 0);
    EXPECT_EQ(header->create_mesh(nullptr, qel::MESH_NO_TEXTURES), a);
    // The return value is the count left: two creations by path and one from the prepared file
    // make 3, less this release 2.
    EXPECT_EQ(qel::gs::mesh_release(a), 2);
    // Another group is another registry.
    cgs_mesh* other = qel::gs::mesh_create(path.c_str(), nullptr, qel::MESH_NO_TEXTURES | 3u << 28, 0);
    ASSERT_NE(other, nullptr);
    // The group number sits in the flags from bit 28 up: 3u << 28 is 0x30000000, which leads to
    // mesh_trees[3]. Path and name are the same, yet the object is not shared.
    EXPECT_NE(other, a);
    EXPECT_TRUE(registered("mesh", 3));
    // Group 3 holds one mesh: found at its root without a step; another key takes one step.
    qel::t_static_vector<qel::avl_trace_entry, 16> descent;
    const qel::csl_hash key("mesh"), absent("absent");
    EXPECT_EQ(qel::gs::mesh_registry_trace(qel::gs::current_state()->mesh_trees[3],
                                           reinterpret_cast<const uint8_t*>(&key), &descent),
              other);
    EXPECT_EQ(descent.header()->count, 0u);
    EXPECT_EQ(qel::gs::mesh_registry_trace(qel::gs::current_state()->mesh_trees[3],
                                           reinterpret_cast<const uint8_t*>(&absent), &descent),
              nullptr);
    EXPECT_EQ(descent.header()->count, 1u);
    EXPECT_EQ(qel::gs::current_debug()->statistics[1][3].objects, mesh_stats_before_[3].objects + 1);
    EXPECT_EQ(qel::gs::mesh_release(other), 0);

    EXPECT_EQ(qel::gs::mesh_release(a), 1);
    EXPECT_TRUE(registered("mesh"));
    int calls = 0;
    // A lambda with a capture does not convert to a plain function pointer, so the callback
    // reaches the counter through this static. It points at a local of this test and is good only
    // until the test returns.
    static int* seen = nullptr;
    seen = &calls;
    cgs_mesh::set_release_callback(a, [](cgs_mesh*) { ++*seen; });
    // b is the same object as a, so the callback set through a runs on this release, the one that
    // takes the count from 1 to 0.
    EXPECT_EQ(qel::gs::mesh_release(b), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(registered("mesh"));
}

TEST_F(GsMeshRegistry, FailedCreationsRegisterNothing)
{
    // A shader no set carries.
    GsgmMesh file = datagen::gsgm_sample(false);
    file.shader_names = {"absent_shader"};
    EXPECT_EQ(qel::gs::mesh_create(write_mesh("mesh", file).c_str(), nullptr, 0, 0), nullptr);
    EXPECT_NE(log_.text().find("qel::cgs_mesh::initialize_shader_tbl() absent_shader not found"), std::string::npos);
    EXPECT_FALSE(registered("mesh"));

    // No file; a file of another kind; damaged files, one check each.
    EXPECT_EQ(qel::gs::mesh_create((dir_ + "none.gsgm").c_str(), nullptr, 0, 0), nullptr);
    EXPECT_EQ(qel::gs::mesh_create(write("other.gsgm", datagen::Bytes(300, 7)).c_str(), nullptr, 0, 0), nullptr);
    struct Row {
        const char* what;
        void (*damage)(GsgmMesh&);
    };
    const Row rows[] = {
        {"subset material", [](GsgmMesh& m) { m.subsets[1].material = 1; }},
        {"subset vertex buffer", [](GsgmMesh& m) { m.subsets[0].vertex_buffer = 1; }},
        {"subset index range", [](GsgmMesh& m) { m.subsets[0].strip_count = 11; }},
        {"subset vertex range", [](GsgmMesh& m) { m.subsets[0].vertex_count = 5; }},
        {"material shader", [](GsgmMesh& m) { m.materials[0].shader = 1; }},
        {"material texture", [](GsgmMesh& m) { m.materials[0].textures[2] = 3; }},
        {"bone child below its bone", [](GsgmMesh& m) { m.bones[1].child = 0; }},
        {"bone names and bones", [](GsgmMesh& m) { m.bone_names.push_back("extra"); }},
        {"matrix list subset", [](GsgmMesh& m) { m.matrix_tables[0].entries[0][1] = 2; }},
        {"old version", [](GsgmMesh& m) { m.version = 0x10007; }},
    };
    for (const Row& row : rows) {
        GsgmMesh damaged = datagen::gsgm_sample(true);
        row.damage(damaged);
        // Without the clear, the refusal line of the row before would satisfy the search below.
        log_.clear();
        EXPECT_EQ(qel::gs::mesh_create(write_mesh("damaged", damaged).c_str(), nullptr, 0, 0), nullptr) << row.what;
        // The path says damaged but the line says 'mesh': the message uses the name held in the
        // file, not the one in its path.
        EXPECT_NE(log_.text().find("qel::cgs_mesh::create_from_gmd() not support gmd 'mesh'"), std::string::npos)
            << row.what << ": " << log_.text();
    }
    // A refused creation has to give back what it loaded: no buffer handle may be live after all
    // the failures above.
    EXPECT_EQ(qel::sl::handle_count_live(qel::sl::HANDLE_TYPE_BUFFER), 0u);

}

TEST_F(GsMeshRegistry, ReloadRebuildsInPlaceUnlessTheBonesDiffer)
{
    GsgmMesh file = datagen::gsgm_sample(false);
    const std::string path = write_mesh("mesh", file);
    cgs_mesh* m = qel::gs::mesh_create(path.c_str(), nullptr, qel::MESH_NO_TEXTURES, 0);
    ASSERT_NE(m, nullptr);
    const uint32_t id = m->id;

    // Same bones, other vertices: rebuilt in place, same object, id and registration.
    GsgmMesh newer = file;
    newer.vertex_buffers[0] = datagen::gsgm_plain_vertices(0, 6);
    write_mesh("mesh", newer);
    log_.clear();
    EXPECT_EQ(qel::gs::dbg_mesh_reload(path.c_str(), nullptr, 0, nullptr), 0);
    EXPECT_NE(log_.text().find("[!qel_lib         !]gs::dbg_mesh_reload success. <mesh>\n-->'" + path + "'\n"),
              std::string::npos);
    EXPECT_EQ(log_.text().find("failed"), std::string::npos);
    EXPECT_EQ(m->id, id);
    EXPECT_EQ(m->vertex_buffers[0]->count, 6u);
    EXPECT_TRUE(registered("mesh"));

    // Other bone names: refused, the mesh as it was.
    GsgmMesh renamed = newer;
    // The number of bones stays 2 and only the second name changes, from child to other. That
    // alone must be enough to refuse the file.
    renamed.bone_names = {"root", "other"};
    write_mesh("mesh", renamed);
    log_.clear();
    EXPECT_EQ(qel::gs::dbg_mesh_reload(path.c_str(), nullptr, 0, nullptr), E_FAIL);
    EXPECT_NE(log_.text().find("[!qel_lib         !]cgs_mesh::reload() <mesh> failed. different bone structure.\n"),
              std::string::npos);
    EXPECT_NE(log_.text().find("[!qel_lib         !]gs::dbg_mesh_reload failed.<mesh>\n-->'" + path + "'\n"),
              std::string::npos);
    const qel::csl_hash child("child"), other("other");
    // Finding child still at index 1 shows that the refusal left the name table alone.
    EXPECT_EQ(qel::cgs_name_list::find(m->bone_names, &child), 1);
    EXPECT_EQ(m->vertex_buffers[0]->count, 6u);
    EXPECT_EQ(m->reference_count, 1);

    // Without the bone check the same file reloads.
    GsgmMesh loose_file = file;
    loose_file.name = "loose";
    const std::string loose = write_mesh("loose", loose_file);
    cgs_mesh* n = qel::gs::mesh_create(loose.c_str(), nullptr, qel::MESH_NO_TEXTURES | qel::MESH_NO_BONE_BOUNDS, 0);
    ASSERT_NE(n, nullptr);
    ASSERT_NE(n, m);
    loose_file.bone_names = {"root", "other"};
    write_mesh("loose", loose_file);
    // This reload gets the same kind of arguments as the refused one, so it is
    // MESH_NO_BONE_BOUNDS, given when n was created, that lets the changed bone names through.
    EXPECT_EQ(qel::gs::dbg_mesh_reload(loose.c_str(), nullptr, 0, nullptr), 0);
    EXPECT_EQ(qel::cgs_name_list::find(n->bone_names, &other), 1);
    // A path no mesh was made from.
    EXPECT_EQ(qel::gs::dbg_mesh_reload((dir_ + "nothing.gsgm").c_str(), nullptr, 0, nullptr), E_FAIL);
    qel::gs::mesh_release(m);
    qel::gs::mesh_release(n);
}

TEST_F(GsMeshRegistry, ReleasesFromOtherThreadsRunOnTheReleaseThread)
{
    cgs_mesh* m = qel::gs::mesh_create(write_mesh("mesh", datagen::gsgm_sample(true)).c_str(), nullptr, 0, 0);
    ASSERT_NE(m, nullptr);
    qel::gs::deferred_release_start(true);
    qel::gs::deferred_release_state_t& r = qel::gs::current_state()->release;
    int32_t queued = 0;
    // join() makes the other thread's write to queued visible here and ensures that the ring entry
    // is in place before it is read.
    std::thread([&] { queued = qel::gs::mesh_release(m); }).join();
    EXPECT_EQ(queued, 1);
    ASSERT_EQ(r.release_written, 1u);
    EXPECT_EQ(qel::gs::current_state()->release_ring[0] >> 48, 1u);
    EXPECT_EQ(m->reference_count, 1);  // nothing before the flush
    EXPECT_TRUE(registered("mesh"));
    // From the flush on, the release thread may drop the last reference and end the mesh, so m is
    // not touched again and the registry is asked by name instead.
    qel::gs::deferred_release_flush();
    settle_release_thread();
    // The release thread takes entries out of this tree, so the lookup runs under the mesh lock.
    qel::gs::current_state()->mesh_lock.lock.lock();
    EXPECT_FALSE(registered("mesh"));
    qel::gs::current_state()->mesh_lock.lock.unlock();
    qel::gs::deferred_release_stop();
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
