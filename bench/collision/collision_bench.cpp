// kovra-bench-collision: nearest segment and swept-sphere hits of a file node over a written
// file of 16,384 shapes, against a loop over every shape (make_shape and its own test) asked
// the same 4,096 seeded queries in the same run. The collision library exists in the Optimized
// configuration only: this program is built there, without sanitizers, and says so.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "ct/qel_ct.h"
#include "ct/qel_ct_api.h"
#include "ct/qel_ct_node_gct.h"
#include "ct/qel_ct_primitive.h"
#include "ct/qel_ct_shape.h"
#include "ct/qel_ct_transform.h"
#include "sl/qel_sl_lib.h"
#include "sl/qel_sl_shared_state.h"
#include "tools/datagen/gct_writer.h"

namespace {

namespace ct = qel::ct;
using clock_type = std::chrono::steady_clock;

// Sizes both the generated scene and the loop that indexes header->shapes(), so the two cannot
// drift apart.
constexpr uint32_t kShapes = 16384;
constexpr uint32_t kQueries = 4096;
// Least ratio of loop time to node time that counts as met.
constexpr double kGoal = 20.0;

// Entry i of both vectors comes from the same pair of end points.
struct Queries {
    std::vector<ct::segment_t> segments;
    std::vector<ct::capsule_t> sweeps;
};

Queries make_queries()
{
    std::mt19937 g(2024);
    // Dropping 8 bits leaves 24, which a float holds exactly, so the fraction is in [0, 1). A draw
    // of 0x800000 after the shift is 0.5, and u(-6, 6) then gives 0.
    auto u = [&](float lo, float hi) { return lo + (hi - lo) * float(g() >> 8) * 0x1p-24f; };
    // Braced initialisers are evaluated left to right, which fixes the order in which x, y and z
    // take their draws.
    auto point = [&] { return qel::mm::float4{u(-60, 60), u(-60, 60), u(-60, 60), 0}; };
    Queries q;
    for (uint32_t i = 0; i < kQueries; ++i) {
        // Short probes, as a game asks (a few units), from anywhere in the scene.
        const qel::mm::float4 a = point();
        const qel::mm::float4 b = {a.x + u(-6, 6), a.y + u(-6, 6), a.z + u(-6, 6), 0};
        ct::segment_t s;
        qel::ct_make_segment(&s, a, b);
        q.segments.push_back(s);
        // The sweep follows the segment just made, with 0.5 in w of its start; the last vector is
        // the full displacement from a to b, not a unit direction.
        q.sweeps.push_back({{a.x, a.y, a.z, 0.5f}, s.direction, s.end, {b.x - a.x, b.y - a.y, b.z - a.z, 0}});
    }
    return q;
}

// Seconds for `f` over every query, best of three.
template <class F>
double seconds(F&& f)
{
    // Larger than any real run, so the first one replaces it. The minimum is kept because other
    // work on the machine can only lengthen a run.
    double best = 1e30;
    for (int r = 0; r < 3; ++r) {
        const auto t0 = clock_type::now();
        f();
        best = std::min(best, std::chrono::duration<double>(clock_type::now() - t0).count());
    }
    return best;
}

}  // namespace

int main()
{
    qel::sl::init_param_t param;
    param.handle_capacity = 4096;
    param.pool_blocks = 0;
    // Started before the collision library and finalized after it.
    if (qel::sl::initialize(&param) != 0) return 1;
    ct::initialize(nullptr);

    datagen::GctFileIn file = datagen::gct_scene(99, kShapes, 4, 60.0f);
    const datagen::Bytes image = datagen::gct_image(file);
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100
    // bytes become 128.
    void* block = std::aligned_alloc(64, (image.size() + 63) / 64 * 64);
    std::memcpy(block, image.data(), image.size());
    qel::sl::handle_t h = 0;
    if (!ct::node_create_from_memory(&h, block, uint32_t(image.size()))) return 1;
    auto* node = static_cast<qel::ct_node_gct*>(ct::node_from_handle(&h));
    // The loop builds its shapes from the node's own header, so both sides test the same data.
    const qel::cct_gct_header* header = node->header;
    const Queries q = make_queries();

    uint32_t node_hits = 0, loop_hits = 0;
    // The yardstick: tests every shape and keeps the hit with the smallest position.w. It is
    // generic, so segments and capsules go through the same code.
    auto loop = [&](const auto& query, uint32_t* hits) {
        ct::hit_t best;
        ct::clear_hit(&best);
        for (uint32_t i = 0; i < kShapes; ++i) {
            alignas(16) unsigned char slot[128];
            const qel::ct_shape* s = header->make_shape(slot, header->shapes() + i);
            // Cleared for each shape, so nothing from the previous test is left in it. The strict
            // comparison below keeps the earlier shape when two are equal.
            ct::hit_t h;
            ct::clear_hit(&h);
            if (s->collision(h, query) && h.position.w < best.position.w) best = h;
        }
        if (best.flags & ct::kHitFound) ++*hits;
    };
    const double node_segment = seconds([&] {
        // seconds() runs this body three times; without the reset the count would add up over the
        // runs and no longer describe one pass.
        node_hits = 0;
        ct::hit_t hit;
        for (const auto& s : q.segments) node_hits += node->collision_segment_hit(&hit, &s, ~0u);
    });
    const double loop_segment = seconds([&] {
        loop_hits = 0;
        for (const auto& s : q.segments) loop(s, &loop_hits);
    });
    // Taken here because the sweep runs reuse both counters. It compares how many queries hit, not
    // which shape was hit.
    const bool segments_agree = node_hits == loop_hits;
    const double node_sweep = seconds([&] {
        node_hits = 0;
        ct::hit_t hit;
        for (const auto& c : q.sweeps) node_hits += node->collision_capsule_hit(&hit, &c, ~0u);
    });
    const double loop_sweep = seconds([&] {
        loop_hits = 0;
        for (const auto& c : q.sweeps) loop(c, &loop_hits);
    });
    const bool sweeps_agree = node_hits == loop_hits;

    std::printf("kovra-bench-collision: Optimized build without sanitizers (the collision library exists only "
                "there); %u shapes, %u seeded queries, best of 3\n",
                kShapes, kQueries);
    int missed = 0;
    auto line = [&](const char* label, double node_s, double loop_s, bool agree) {
        // Above 1 the node is faster: 2 ms against 50 ms for the loop gives 25, which meets the
        // goal of 20 only if the hit counts agree too.
        const double ratio = loop_s / node_s;
        const bool met = ratio >= kGoal && agree;
        missed += !met;
        std::printf("%-28s %10.0f/s  loop %8.0f/s  %6.1f times the loop  goal >= %.0f: %s%s\n", label,
                    kQueries / node_s, kQueries / loop_s, ratio, kGoal, met ? "met" : "MISSED",
                    agree ? "" : " (the hit counts differ)");
    };
    line("gct_nearest_segment_hit", node_segment, loop_segment, segments_agree);
    line("gct_nearest_sweep_hit", node_sweep, loop_sweep, sweeps_agree);
    // Tear-down runs in reverse: the node goes before the block it was created from, and both
    // before the libraries.
    ct::node_release(&h);
    std::free(block);
    ct::finalize();
    qel::sl::finalize();
    // Exit status: 0 when both lines met the goal, 3 when one or both missed it, 1 when set-up
    // failed earlier.
    return missed ? 3 : 0;
}
