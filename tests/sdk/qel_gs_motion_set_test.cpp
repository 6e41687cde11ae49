// Motion linkers, packs and sets: bones matched to nodes by name and shared per pair of name
// lists, packs shared by their file (at once and in the background with notifications),
// sets binding a pack's motions to a mesh, reloads and releases on the release thread.
#if KOVRA_OPTIMIZED
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "gs/qel_gs_motion.h"
#include "gs/qel_gs_name_list.h"
#include "gs_mesh_fixture.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_notify.h"
#include "tools/datagen/gsgt_writer.h"

namespace {

using datagen::GsgmMesh;
using datagen::GsgtFile;
using qel::cgs_mesh;
using qel::cgs_motion_linker;
using qel::cgs_motion_pack;
using qel::cgs_motion_set;

class GsMotionSet : public gs_test::MeshFixture {
protected:
    void TearDown() override
    {
        qel::gs::deferred_release_stop();
        qel::gs::deferred_release_start(false);
        for (uint32_t t : {3u, 4u}) EXPECT_EQ(qel::gs::current_state()->loader_trees[t], 0u) << "registry " << t;
        MeshFixture::TearDown();
    }
    // A skeleton mesh of these bones (no subsets: no shaders or textures needed).
    cgs_mesh* mesh(const std::string& name, const std::vector<std::string>& bones)
    {
        GsgmMesh m;
        m.name = name;
        for (uint32_t i = 0; i < bones.size(); ++i) {
            datagen::GsgmBone b;
            b.index = i;
            b.name = i;
            m.bones.push_back(b);
        }
        m.bone_names = bones;
        return qel::gs::mesh_create(write_mesh(name, m).c_str(), nullptr, 0, 0);
    }
    // A motion file of one motion whose nodes have these names.
    std::string motion_file(const std::string& name, const std::vector<std::string>& nodes, uint32_t motions = 1)
    {
        GsgtFile f;
        f.name = name;
        for (uint32_t k = 0; k < motions; ++k) {
            datagen::GsgtMotion m = datagen::gsgt_sample().motions[0];
            m.name = "m" + std::to_string(k);
            m.node_names = nodes;
            m.nodes.resize(nodes.size(), m.nodes[0]);
            f.motions.push_back(m);
        }
        return write(name + ".gsgt", datagen::gsgt_file(f));
    }
    static cgs_motion_pack* load(const std::string& path)
    {
        cgs_motion_pack* pack = nullptr;
        EXPECT_EQ(qel::gs::motion_pack_create(&pack, path.c_str(), 0, nullptr, 0), 0) << path;
        return pack;
    }
};

TEST_F(GsMotionSet, LinkersMapBonesToNodesByName)
{
    cgs_mesh* a = mesh("mesh_a", {"a", "b", "c"});
    cgs_mesh* b = mesh("mesh_b", {"a", "b", "c"});
    ASSERT_TRUE(a && b) << log_.text();
    cgs_motion_pack* pack = load(motion_file("pack", {"c", "x", "a"}));
    ASSERT_NE(pack, nullptr);
    cgs_motion_linker* l = cgs_mesh::get_motion_linker(a, pack->motions[0]->data.names);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(l->map, l->map + 3), (std::vector<uint16_t>{2, 0xFFFF, 0}));
    // The registry's search: the one linker at the root, no step; a key it lacks, one step.
    qel::t_static_vector<qel::avl_trace_entry, 16> path;
    EXPECT_EQ(qel::gs::motion_linker_registry_trace(l->key, &path), l);
    EXPECT_EQ(path.header()->count, 0u);
    cgs_motion_linker::key_t other = l->key;
    other.motion += 1;
    EXPECT_EQ(qel::gs::motion_linker_registry_trace(other, &path), nullptr);
    EXPECT_EQ(path.header()->count, 1u);
    EXPECT_EQ(qel::gs::motion_linker_registry_find(l->key), l);
    // The same bone names share the list, so the linker too.
    EXPECT_EQ(cgs_mesh::get_motion_linker(b, pack->motions[0]->data.names), l);
    EXPECT_EQ(l->reference_count, 2);
    EXPECT_EQ(cgs_motion_linker::size_of(3), 64u);
    EXPECT_EQ(cgs_motion_linker::size_of(100), 258u);
    EXPECT_EQ(cgs_motion_linker::release(l), 1);
    EXPECT_EQ(cgs_motion_linker::release(l), 0);
    EXPECT_EQ(qel::gs::current_state()->loader_trees[4], 0u);
    qel::gs::motion_pack_release(pack);
    qel::gs::mesh_release(a);
    qel::gs::mesh_release(b);
}

TEST_F(GsMotionSet, PacksAreSharedAndSetsBindTheirMotions)
{
    const std::string path = motion_file("pack", {"root", "arm"}, 2);
    cgs_motion_pack* p = load(path);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(load(path), p);
    EXPECT_EQ(p->reference_count, 2);
    EXPECT_EQ(p->count, 2u);
    EXPECT_TRUE(p->is_inline() && p->is_completed() && p->is_valid());
    const qel::csl_hash m1("m1");
    EXPECT_EQ(qel::cgs_name_list::find(p->names, &m1), 1);
    // Both motions share one node-name list; the pack's own list names the two motions.
    EXPECT_EQ(p->get_header_size(), qel::cgs_name_list::size_of(2) + 16 + 72);
    EXPECT_EQ(p->get_name_list_size(), qel::cgs_name_list::size_of(2));
    EXPECT_GE(p->get_motion_data_size(), 2 * p->motions[0]->data.frames);
    EXPECT_EQ(p->get_size(), p->get_name_list_size() + qel::cgs_name_list::size_of(2) + 16 + 128 +
                                 p->get_motion_data_size() + 72);
    EXPECT_EQ(qel::gs::motion_pack_release(p), 1);
    EXPECT_EQ(qel::gs::motion_pack_load((dir_ + "/none.gsgt").c_str(), 0, nullptr), nullptr);

    cgs_mesh* m = mesh("body", {"root", "arm"});
    ASSERT_NE(m, nullptr);
    cgs_motion_set* set = qel::gs::motion_set_create_from_pack(m, p);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->count, 2u);
    EXPECT_EQ(set->entries[1].motion, p->motions[1]);
    EXPECT_EQ(p->motions[1]->reference_count, 2);
    EXPECT_EQ(m->reference_count, 2);
    cgs_motion_linker* l = cgs_motion_set::get_linker(set, 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(l->map, l->map + 2), (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(l, set->entries[1].linker);  // both motions have the same node names
    // Indices at or past the count are refused; an occupied entry too.
    EXPECT_EQ(cgs_motion_set::set_motion(set, 2, p->motions[0]), E_FAIL);
    EXPECT_EQ(cgs_motion_set::get_linker(set, 5), nullptr);
    EXPECT_EQ(cgs_motion_set::set_motion(set, 0, p->motions[0]), E_FAIL);
    EXPECT_NE(log_.text().find("qel_gs_motion_set(119): (ASSERT)"), std::string::npos);

    // A reload with other node names: get_linker gives a new linker and releases the old.
    motion_file("pack", {"arm", "root"}, 2);
    log_.clear();
    EXPECT_EQ(cgs_motion_pack::dbg_reload(path.c_str(), nullptr), 0);
    EXPECT_NE(log_.text().find("[!qel_lib         !]cgs_motion_pack::dbg_reload success. <pack>\n-->'" + path + "'\n"),
              std::string::npos);
    cgs_motion_linker* fresh = cgs_motion_set::get_linker(set, 0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->key.motion, l->key.motion);
    EXPECT_EQ(std::vector<uint16_t>(fresh->map, fresh->map + 2), (std::vector<uint16_t>{1, 0}));
    EXPECT_EQ(cgs_motion_set::get_linker(set, 1)->reference_count, 2);
    // A file of another motion count does not reload.
    motion_file("pack", {"arm"}, 1);
    EXPECT_EQ(cgs_motion_pack::dbg_reload(path.c_str(), nullptr), E_FAIL);

    EXPECT_EQ(cgs_motion_set::release(set), 0);
    EXPECT_EQ(m->reference_count, 1);
    EXPECT_EQ(qel::gs::motion_pack_release(p), 0);
    qel::gs::mesh_release(m);
}

TEST_F(GsMotionSet, TheRegistryStaysBalancedAndLoadsCheckTheFileKey)
{
    // Forty packs: each found by its key, every node's balance tag equal to the difference of
    // its subtrees' heights, the height that of a balanced tree; a registered key is refused.
    std::vector<cgs_motion_pack*> packs;
    for (int i = 0; i < 40; ++i) packs.push_back(load(motion_file("p" + std::to_string(i), {"root"})));
    for (cgs_motion_pack* p : packs) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(qel::gs::motion_pack_registry_find(p->key), p);
    }
    std::function<int(const qel::avl_link*)> height = [&](const qel::avl_link* n) {
        if (!n) return 0;
        const int l = height(qel::avl::ptr(n->left)), r = height(qel::avl::ptr(n->right));
        EXPECT_EQ(qel::avl::balance(n), l - r);
        return 1 + std::max(l, r);
    };
    EXPECT_LE(height(qel::avl::ptr(qel::gs::current_state()->loader_trees[3])), 7);
    EXPECT_FALSE(qel::gs::motion_pack_registry_insert(packs[7]));
    for (cgs_motion_pack* p : packs) EXPECT_EQ(qel::gs::motion_pack_release(p), 0);

    // A file named otherwise than its path loads, reported at the line of the call used.
    datagen::GsgtFile other = datagen::gsgt_sample();
    other.name = "other";
    const std::string path = write("named.gsgt", datagen::gsgt_file(other));
    for (const bool by_load : {false, true}) {
        log_.clear();
        cgs_motion_pack* p = by_load ? qel::gs::motion_pack_load(path.c_str(), 0, nullptr) : load(path);
        ASSERT_NE(p, nullptr);
        const std::string line = by_load ? "qel_gs_motion_pack(115)" : "qel_gs_motion_pack(160)";
        EXPECT_NE(log_.text().find(line), std::string::npos) << log_.text();
        EXPECT_EQ(qel::gs::motion_pack_release(p), 0);
    }
}

TEST_F(GsMotionSet, BackgroundLoadsNotifyEachWaiterOnce)
{
    static std::atomic<int> calls[3];
    static std::atomic<uint32_t> results[3];
    for (auto& c : calls) c = 0;
    auto on_notify = [](qel::sl::handle_t, uint32_t argument, uint64_t, uint64_t user) {
        results[user] = argument;
        ++calls[user];
    };
    qel::sl::handle_t h[3];
    for (uint64_t i = 0; i < 3; ++i) qel::sl::notify_create(&h[i], on_notify, i, nullptr);
    const std::string path = motion_file("later", {"root"});
    cgs_motion_pack* a = nullptr;
    cgs_motion_pack* b = nullptr;
    ASSERT_EQ(qel::gs::motion_pack_create(&a, path.c_str(), qel::sl::BUFFER_ASYNC, nullptr, h[0]), 0);
    ASSERT_EQ(qel::gs::motion_pack_create(&b, path.c_str(), qel::sl::BUFFER_ASYNC, nullptr, h[1]), 0);
    EXPECT_EQ(a, b);
    for (int i = 0; i < 4000 && !(a->is_completed() && calls[0] && calls[1]); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(a->is_completed());
    EXPECT_TRUE(a->is_valid());
    EXPECT_EQ(a->count, 1u);
    // A request after the load is told at once with 1.
    cgs_motion_pack* c = nullptr;
    ASSERT_EQ(qel::gs::motion_pack_create(&c, path.c_str(), qel::sl::BUFFER_ASYNC, nullptr, h[2]), 0);
    EXPECT_EQ(c, a);
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 1);
    EXPECT_EQ(calls[2], 1);
    EXPECT_EQ(results[2], 1u);
    EXPECT_EQ(a->reference_count, 3);
    for (int i = 0; i < 3; ++i) qel::gs::motion_pack_release(a);

    // A missing file: the load fails in the background, its waiter hears -1, the pack fails.
    for (auto& x : calls) x = 0;
    qel::sl::handle_t late;
    qel::sl::notify_create(&late, on_notify, 0, nullptr);
    cgs_motion_pack* none = nullptr;
    ASSERT_EQ(qel::gs::motion_pack_create(&none, (dir_ + "/none.gsgt").c_str(), qel::sl::BUFFER_ASYNC, nullptr, late), 0);
    ASSERT_NE(none, nullptr);
    for (int i = 0; i < 4000 && !(none->is_completed() && calls[0]); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(none->is_failed());
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(int32_t(results[0]), -1);
    EXPECT_EQ(qel::gs::motion_pack_release(none), 0);
    for (auto handle : h) qel::sl::notify_close(handle);
    qel::sl::notify_close(late);
}

TEST_F(GsMotionSet, AFailedBackgroundStartLeavesNoPack)
{
    // Every file record taken: the read cannot start. The caller gets E_FAIL and an empty
    // slot, nothing stays registered or pending, and the waiter hears the failure once.
    static std::atomic<int> calls{0};
    static std::atomic<uint32_t> result{0};
    calls = 0;
    qel::sl::handle_t h = 0;
    qel::sl::notify_create(
        &h,
        [](qel::sl::handle_t, uint32_t argument, uint64_t, uint64_t) {
            result = argument;
            ++calls;
        },
        0, nullptr);
    const std::string held = write("held.bin", datagen::Bytes(16, 1));
    std::vector<qel::sl::handle_t> open;
    for (qel::sl::handle_t f; (f = qel::sl::file_open(held.c_str())) != 0;) open.push_back(f);
    ASSERT_FALSE(open.empty());
    cgs_motion_pack* pack = reinterpret_cast<cgs_motion_pack*>(uintptr_t(0x10));
    EXPECT_EQ(qel::gs::motion_pack_create(&pack, (dir_ + "/none.gsgt").c_str(), qel::sl::BUFFER_ASYNC, nullptr, h),
              E_FAIL);
    EXPECT_EQ(pack, nullptr);
    EXPECT_EQ(qel::gs::current_state()->loader_trees[3], 0u);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(int32_t(result), -1);
    for (qel::sl::handle_t f : open) qel::sl::file_close(f);
    qel::sl::notify_close(h);
    EXPECT_EQ(qel::sl::handle_count_live(qel::sl::HANDLE_TYPE_BUFFER), 0u);
}

TEST_F(GsMotionSet, ThreadsLoadFindAndReleasePacksInTheBackground)
{
    // Eight threads ask for a shared, a missing and a damaged pack, wait for their own
    // notification and release what they got; every waiter hears exactly once.
    constexpr int kThreads = 8;
    static std::atomic<int> heard[kThreads][3];
    for (auto& row : heard)
        for (auto& n : row) n = 0;
    datagen::Bytes damaged = datagen::gsgt_file(datagen::gsgt_sample());
    damaged[0x30] = 0x77;  // motions past the file
    const std::string paths[3] = {motion_file("shared", {"root"}), dir_ + "/missing.gsgt", write("damaged.gsgt", damaged)};
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 3; ++k) {
                qel::sl::handle_t h = 0;
                qel::sl::notify_create(
                    &h, [](qel::sl::handle_t, uint32_t, uint64_t, uint64_t user) { ++heard[user / 3][user % 3]; },
                    uint64_t(3 * t + k), nullptr);
                cgs_motion_pack* pack = nullptr;
                if (qel::gs::motion_pack_create(&pack, paths[k].c_str(), qel::sl::BUFFER_ASYNC, nullptr, h) < 0 || !pack) {
                    ++failures;
                    qel::sl::notify_close(h);
                    continue;
                }
                for (int i = 0; i < 4000 && heard[t][k] == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                qel::sl::notify_close(h);
                qel::gs::motion_pack_release(pack);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, 0);
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(heard[t][k], 1) << "thread " << t << " pack " << k;
    EXPECT_EQ(qel::sl::handle_count_live(qel::sl::HANDLE_TYPE_BUFFER), 0u);
}

TEST_F(GsMotionSet, ReleasesFromOtherThreadsRunOnTheReleaseThread)
{
    cgs_mesh* m = mesh("body", {"root", "arm"});
    cgs_motion_pack* p = load(motion_file("pack", {"root", "arm"}));
    ASSERT_TRUE(m && p);
    cgs_motion_set* set = qel::gs::motion_set_create_from_pack(m, p);
    qel::cgs_motion* motion = p->motions[0];
    qel::cgs_motion::add_ref(motion);
    qel::gs::deferred_release_start(true);
    qel::gs::deferred_release_state_t& r = qel::gs::current_state()->release;
    int32_t results[3] = {};
    std::thread([&] {
        results[0] = qel::cgs_motion::release(motion);
        results[1] = qel::gs::motion_pack_release(p);
        results[2] = cgs_motion_set::release(set);
    }).join();
    EXPECT_EQ((std::vector<int32_t>(results, results + 3)), (std::vector<int32_t>{1, 1, 1}));
    ASSERT_EQ(r.release_written, 3u);
    const uint64_t* ring = qel::gs::current_state()->release_ring;
    EXPECT_EQ((std::vector<uint64_t>{ring[0] >> 48, ring[1] >> 48, ring[2] >> 48}), (std::vector<uint64_t>{6, 7, 8}));
    qel::gs::deferred_release_flush();
    settle_release_thread();
    qel::gs::deferred_release_stop();
    EXPECT_EQ(m->reference_count, 1);  // the set gave its reference back
    qel::gs::mesh_release(m);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
