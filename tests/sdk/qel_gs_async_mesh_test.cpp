// Asynchronous loads of meshes: the file read, the build on the default texture, the textures
// read one after another, failures, releases while loading and the batch's handle vector; and
// a mesh's ".tga" texture found after its ".dds" is missing.
#if KOVRA_OPTIMIZED
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gs/qel_gs_loader.h"
#include "gs/qel_gs_tex_file.h"
#include "sl/qel_sl_file.h"
#include "tests/sdk/gs_async_fixture.h"
#include "tests/sdk/gs_mesh_fixture.h"
#include "tests/support/gated_file_access.h"
#include "tools/datagen/image_writers.h"

namespace {

using datagen::GsgmMesh;
using gs_test::Heard;
using qel::cgs_mesh;

class GsAsyncMesh : public gs_test::MeshFixture {
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        effect("shader_a");
    }
    void TearDown() override
    {
        wait_no_loads();
        EXPECT_EQ(qel::cgs_async_resource::live_count(), 0u);
        MeshFixture::TearDown();
    }
    // The last load leaves the list before its block is freed, inside the file layer's
    // completion: wait for that completion to end too.
    static void wait_no_loads()
    {
        for (int i = 0; i < 1000 && (qel::cgs_async_resource::live_count() || qel::sl::file_work_in_flight()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A mesh whose material uses the named textures, one per slot.
    static GsgmMesh with_textures(std::vector<std::string> names)
    {
        GsgmMesh file = datagen::gsgm_sample(false);
        file.texture_names = std::move(names);
        for (size_t i = 0; i < file.texture_names.size() && i < 7; ++i) file.materials[0].textures[i] = uint16_t(i);
        return file;
    }
    cgs_mesh* request(const std::string& path, uint32_t notify, uint32_t flags = 0)
    {
        return qel::gs::mesh_create(path.c_str(), nullptr, qel::MESH_ASYNC | flags, notify);
    }
    static size_t count(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
};

TEST_F(GsAsyncMesh, TexturesFollowOneAfterAnotherBeforeTheMeshReports)
{
    write_dds("tex_a");
    write_dds("tex_b");
    const std::string path = write_mesh("mesh", with_textures({"tex_a", "tex_b", "absent"}));
    Heard a, b;
    cgs_mesh* m = request(path, a.handle);
    ASSERT_NE(m, nullptr);
    // A second caller shares the mesh and waits with the first.
    EXPECT_EQ(request(path, b.handle), m);
    EXPECT_EQ(a.wait(), 1);
    EXPECT_EQ(b.wait(), 1);
    wait_no_loads();
    for (Heard* n : {&a, &b}) {
        EXPECT_EQ(n->result(), 1);
        EXPECT_EQ(n->value(), reinterpret_cast<uint64_t>(m));
    }
    EXPECT_EQ(m->async_pending, 0u);
    EXPECT_GT(m->textures[0], 4u);
    EXPECT_GT(m->textures[1], 4u);
    EXPECT_EQ(m->textures[2], 4u);
    EXPECT_EQ(count(log_.text(), "tex '" + dir_ + "absent.dds' file not found"), 0u) << log_.text();
    EXPECT_EQ(qel::gs::mesh_release(m), 1);
    EXPECT_EQ(qel::gs::mesh_release(m), 0);
    EXPECT_EQ(a.calls() + b.calls(), 2);
}

TEST_F(GsAsyncMesh, RegisteredTexturesCompleteWithinTheFileCompletion)
{
    const uint32_t tex = qel::gs::tex_create_from_file(write_dds("tex_a").c_str(), 0, 0);
    ASSERT_GT(tex, 4u);
    Heard a;
    cgs_mesh* m = request(write_mesh("mesh", with_textures({"tex_a"})), a.handle);
    EXPECT_EQ(a.wait(), 1);
    EXPECT_EQ(a.result(), 1);
    wait_no_loads();
    EXPECT_EQ(m->textures[0], tex);
    // No texture load was made: the texture's only other reference is the mesh's.
    EXPECT_EQ(qel::gs::tex_get(tex)->ref_count, 2);
    EXPECT_EQ(qel::gs::mesh_release(m), 0);
    EXPECT_EQ(qel::gs::tex_release(tex), 0);
    EXPECT_EQ(a.calls(), 1);
}

TEST_F(GsAsyncMesh, TexturesMissingFromTheArchivesKeepTheDefault)
{
    Heard a;
    cgs_mesh* m = request(write_mesh("mesh", with_textures({"one", "two", "three"})), a.handle,
                          qel::MESH_TEXTURES_IN_ARCHIVES);
    EXPECT_EQ(a.wait(), 1);
    EXPECT_EQ(a.result(), 1);
    wait_no_loads();
    EXPECT_EQ(count(log_.text(), "[!qel_lib         !]qel::cgs_async_resource_mesh::load_texture_process -mesh 'mesh'- tex '"),
              3u)
        << log_.text();
    EXPECT_EQ(count(log_.text(), "' not found in archive\n"), 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(m->textures[i], 4u);
    EXPECT_EQ(qel::gs::mesh_release(m), 0);
}

TEST_F(GsAsyncMesh, FailedReadsAndBuildsReportMinusOneToEachWaiterOnce)
{
    GsgmMesh damaged = datagen::gsgm_sample(false);
    damaged.subsets[0].vertex_count = 5;
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing", dir_ + "none.gsgm"},
        {"damaged", write_mesh("damaged", damaged)},
    };
    const std::string held = write_dds("held");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The worker is held inside a texture read, so that the second request finds the
        // mesh's load still waiting (a load that failed already is not waited on again).
        GatedAccess gated;
        qel::isl_file_access* previous = qel::sl::file_access_set(&gated);
        Heard x, a, b;
        const uint32_t hx = qel::gs::tex_create_from_file(held.c_str(), qel::MESH_ASYNC, x.handle);
        gated.wait_read();
        cgs_mesh* m = request(c.path, a.handle);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(request(c.path, b.handle), m);
        gated.open_gate();
        EXPECT_EQ(x.wait(), 1);
        EXPECT_EQ(a.wait(), 1);
        EXPECT_EQ(b.wait(), 1);
        EXPECT_EQ(a.result(), -1);
        EXPECT_EQ(b.result(), -1);
        wait_no_loads();
        EXPECT_NE(m->async_pending, 0u);
        EXPECT_EQ(qel::gs::mesh_release(m), 1);
        EXPECT_EQ(qel::gs::mesh_release(m), 0);
        EXPECT_EQ(a.calls() + b.calls(), 2);
        qel::sl::file_access_set(previous);
        EXPECT_EQ(qel::gs::tex_release(hx), 0);
    }
}

TEST_F(GsAsyncMesh, ReleasingAMeshWhileItsFileIsPendingDeletesTheLoad)
{
    const std::string held = write_dds("held");
    const std::string path = write_mesh("mesh", with_textures({"tex_a"}));
    GatedAccess gated;
    qel::isl_file_access* previous = qel::sl::file_access_set(&gated);
    // The worker is held inside a texture read, so the mesh file waits behind it.
    Heard x, a;
    const uint32_t hx = qel::gs::tex_create_from_file(held.c_str(), qel::MESH_ASYNC, x.handle);
    gated.wait_read();
    cgs_mesh* m = request(path, a.handle);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(qel::cgs_async_resource::live_count(), 2u);
    EXPECT_EQ(qel::gs::mesh_release(m), 0);
    EXPECT_EQ(qel::cgs_async_resource::live_count(), 1u);
    EXPECT_EQ(a.calls(), 1);
    EXPECT_EQ(a.result(), -1);
    gated.open_gate();
    EXPECT_EQ(x.wait(), 1);
    wait_no_loads();
    EXPECT_EQ(a.calls(), 1);
    qel::sl::file_access_set(previous);
    EXPECT_EQ(qel::gs::tex_release(hx), 0);
}

// Holds the device reads of ".dds" files while shut; the others pass.
class TextureGate : public qel::csl_file_access {
public:
    int64_t read_at(qel::sl::handle_t handle, void* buffer, uint32_t count, uint64_t position) override
    {
        const char* path = qel::sl::file_get_path(handle);
        const std::string name = path ? path : "";
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dds") == 0) {
            std::unique_lock<std::mutex> lock(mutex_);
            ++held_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !shut_; });
        }
        return csl_file_access::read_at(handle, buffer, count, position);
    }
    // Waits (at most 10 s) until n reads are held; whether they are.
    bool wait_held(int n)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return held_ >= n; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shut_ = false;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool shut_ = true;
    int held_ = 0;
};

// A mesh whose file is read and built lets go of its load while two texture reads are under
// way (its own first texture, held in the worker, and its second one, which another caller
// asked for meanwhile): both of the mesh's waiters hear once, with -1; the other caller's
// texture still loads and tells it once; nothing is told again when the reads complete.
TEST_F(GsAsyncMesh, ReleasingAMeshWhileTwoTextureReadsArePendingTellsEachWaiterOnce)
{
    const std::string tex_b = write_dds("tex_b");
    write_dds("tex_a");
    const std::string path = write_mesh("mesh", with_textures({"tex_a", "tex_b"}));
    TextureGate gate;
    qel::isl_file_access* previous = qel::sl::file_access_set(&gate);
    Heard other, a, b;
    cgs_mesh* m = request(path, a.handle);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(request(path, b.handle), m);
    // The mesh's file is read and built; the worker is held in the read of its first texture,
    // and the other caller's read of the second waits behind it.
    ASSERT_TRUE(gate.wait_held(1));
    const uint32_t kept = qel::gs::tex_create_from_file(tex_b.c_str(), qel::MESH_ASYNC, other.handle);
    ASSERT_NE(kept, 0u);
    EXPECT_EQ(qel::cgs_async_resource::live_count(), 3u);
    EXPECT_EQ(a.calls() + b.calls() + other.calls(), 0);
    // The release waits for the texture read under way, so it runs beside the gate.
    std::thread releaser([&] {
        EXPECT_EQ(qel::gs::mesh_release(m), 1);
        EXPECT_EQ(qel::gs::mesh_release(m), 0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.open();
    releaser.join();
    for (Heard* n : {&a, &b}) {
        EXPECT_EQ(n->wait(), 1);
        EXPECT_EQ(n->result(), -1);
    }
    EXPECT_EQ(other.wait(), 1);
    EXPECT_EQ(other.result(), 1);
    wait_no_loads();
    qel::sl::file_access_set(previous);
    EXPECT_EQ(a.calls(), 1);
    EXPECT_EQ(b.calls(), 1);
    EXPECT_EQ(other.calls(), 1);
    EXPECT_GT(qel::gs::tex_get(kept)->width(), 0u);
    EXPECT_EQ(qel::gs::tex_release(kept), 0);
}

TEST_F(GsAsyncMesh, TheHandleVectorGrowsBySixteens)
{
    using batch_t = qel::cgs_async_resource_mesh::texture_batch_t;
    EXPECT_EQ(batch_t::grown_capacity(0), 16u);
    EXPECT_EQ(batch_t::grown_capacity(16), 32u);
    EXPECT_EQ(batch_t::grown_capacity(32), 48u);
    batch_t b;
    std::vector<uint32_t> seen;
    for (uint32_t i = 0; i < 33; ++i) {
        ASSERT_TRUE(b.push(i + 100));
        if (seen.empty() || seen.back() != b.handles.capacity) seen.push_back(b.handles.capacity);
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{16, 32, 48}));
    EXPECT_EQ(b.handles.items[32], 132u);
    qel::gs::free(b.handles.items);
}

TEST_F(GsAsyncMesh, ATgaTextureIsFoundAfterAMissingDds)
{
    const datagen::Picture p = datagen::make_picture(4, 2, [](uint32_t x, uint32_t y) { return datagen::rgba(x * 60, y * 200, 9); });
    write("tga_only.tga", datagen::tga_file(p));
    cgs_mesh* m = qel::gs::mesh_create(write_mesh("mesh", with_textures({"tga_only"})).c_str(), nullptr, 0, 0);
    ASSERT_NE(m, nullptr) << log_.text();
    ASSERT_GT(m->textures[0], 4u);
    const qel::cgs_tex* t = qel::gs::tex_get(m->textures[0]);
    EXPECT_EQ(t->format, gs_test::kRgba8);
    EXPECT_EQ(t->width(), 4u);
    EXPECT_EQ(t->height(), 2u);
    EXPECT_EQ(log_.text().find("not found"), std::string::npos) << log_.text();
    EXPECT_EQ(qel::gs::mesh_release(m), 0);
}

// Eight threads ask for 64 textures and 16 meshes (shared, distinct, missing, damaged) and let
// half of them go at once, while they load: every caller hears once, in bounded time, and
// nothing is left behind.
TEST_F(GsAsyncMesh, ThreadsAskForAndReleaseTexturesAndMeshesWhileTheyLoad)
{
    for (const char* name : {"tex_a", "tex_b", "tex_c"}) write_dds(name);
    write("bad.dds", std::vector<uint8_t>(300, 9));
    GsgmMesh damaged = datagen::gsgm_sample(false);
    damaged.subsets[0].vertex_count = 5;
    write_mesh("damaged", damaged);
    write_mesh("shared", with_textures({"tex_a", "tex_b"}));
    for (int t = 0; t < 8; ++t) write_mesh("own" + std::to_string(t), with_textures({"tex_c", "absent", "tex_a"}));
    constexpr int kThreads = 8, kTextures = 8, kMeshes = 2;
    struct Asked {
        Heard heard;
        uint32_t texture = 0;
        cgs_mesh* mesh = nullptr;
    };
    std::vector<std::unique_ptr<Asked>> asked(kThreads * (kTextures + kMeshes));
    for (auto& a : asked) a = std::make_unique<Asked>();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kTextures + kMeshes; ++i) {
                Asked& a = *asked[t * (kTextures + kMeshes) + i];
                const bool keep = (i + t) % 2 == 1;
                if (i < kTextures) {
                    static const char* const kNames[] = {"tex_a", "tex_b", "tex_c", "missing", "bad"};
                    const std::string file = dir_ + kNames[(i + t) % 5] + ".dds";
                    a.texture = qel::gs::tex_create_from_file(file.c_str(), qel::MESH_ASYNC, a.heard.handle);
                    if (!keep && a.texture) {
                        qel::gs::tex_release(a.texture);
                        a.texture = 0;
                    }
                } else {
                    static const char* const kMeshNames[] = {"shared", "own", "none", "damaged"};
                    std::string name = kMeshNames[(i + t) % 4];
                    if (name == "own") name += std::to_string(t);
                    a.mesh = request(dir_ + name + ".gsgm", a.heard.handle);
                    if (!keep && a.mesh) {
                        qel::gs::mesh_release(a.mesh);
                        a.mesh = nullptr;
                    }
                }
            }
        });
    for (auto& th : threads) th.join();
    for (size_t k = 0; k < asked.size(); ++k) EXPECT_EQ(asked[k]->heard.wait(), 1) << k;
    wait_no_loads();
    for (size_t k = 0; k < asked.size(); ++k) EXPECT_EQ(asked[k]->heard.calls(), 1) << k;
    for (auto& a : asked) {
        if (a->texture) qel::gs::tex_release(a->texture);
        if (a->mesh) qel::gs::mesh_release(a->mesh);
    }
}

}  // namespace
#endif  // KOVRA_OPTIMIZED
