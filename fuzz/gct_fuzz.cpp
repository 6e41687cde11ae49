// The collision data file: each input is taken in as a caller's memory (copied to an aligned
// block), checked and relocated by the file node's creation, then asked segment, capsule and
// sphere hits (also sweeps spanning the file's box and the shapes' bounds), a small collect and
// every shape before the node is released.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ct/qel_ct.h"
#include "ct/qel_ct_api.h"
#include "ct/qel_ct_collector.h"
#include "ct/qel_ct_node.h"
#include "ct/qel_ct_primitive.h"
#include "ct/qel_ct_shape.h"
#include "ct/qel_ct_transform.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    qel::ct::initialize(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace ct = qel::ct;
    if (size > (64u << 20)) return 0;
    // Aligned as the loader gives it, in a block of exactly the file's size.
    fuzz::Block copy(data, size, 64);
    void* block = copy.data();
    qel::sl::handle_t h = 0;
    if (ct::node_create_from_memory(&h, block, uint32_t(size))) {
        qel::ct_node* node = ct::node_from_handle(&h);
        const qel::mm::float4 points[] = {{0, 1, 0, 0}, {5, 2, -3, 0}, {-4, 0.5f, 7, 0}, {-1, -2, -1, 0}};
        ct::hit_t hit;
        for (const auto& p : points)
            for (const auto& q : points) {
                ct::segment_t s;
                qel::ct_make_segment(&s, p, q);
                (void)node->collision_segment_hit(&hit, &s, ~0u);
                ct::capsule_t c{{p.x, p.y, p.z, 0.5f}, s.direction, s.end, {q.x - p.x, q.y - p.y, q.z - p.z, 0}};
                (void)node->collision_capsule_hit(&hit, &c, ~0u);
                (void)node->collision_capsule_hit_excl(&hit, &c, ~uint64_t(1), ~0u);
            }
        // Sweeps spanning the file's box and each of the first shapes' bounds (the relocated
        // header and bounds table, in this machine's order): along their diagonals and close by
        // an edge of their boxes, so that long edges are passed at a small distance.
        auto floats_at = [&](uint64_t at, float* out, int n) { std::memcpy(out, static_cast<const char*>(block) + at, 4 * n); };
        auto sweep_box = [&](const float* c, const float* e) {
            const qel::mm::float4 lo{c[0] - e[0], c[1] - e[1], c[2] - e[2], 0}, hi{c[0] + e[0], c[1] + e[1], c[2] + e[2], 0};
            const qel::mm::float4 edge_a{lo.x, hi.y + 0.3f, hi.z + 0.3f, 0}, edge_b{hi.x, hi.y + 0.3f, hi.z + 0.3f, 0};
            const qel::mm::float4 across_a{c[0], hi.y + 2500, hi.z + 0.3f, 0}, across_b{c[0] + 700, hi.y - 2500, hi.z + 0.3f, 0};
            const qel::mm::float4 paths[][2] = {{lo, hi}, {edge_a, edge_b}, {across_a, across_b}};
            for (const auto& path : paths)
                for (const float radius : {0.5f, 500.0f}) {
                    ct::segment_t s;
                    qel::ct_make_segment(&s, path[0], path[1]);
                    (void)node->collision_segment_hit(&hit, &s, ~0u);
                    ct::capsule_t c{{path[0].x, path[0].y, path[0].z, radius}, s.direction, s.end,
                                    {path[1].x - path[0].x, path[1].y - path[0].y, path[1].z - path[0].z, 0}};
                    (void)node->collision_capsule_hit(&hit, &c, ~0u);
                }
        };
        float file_box[7];
        floats_at(64, file_box, 7);
        sweep_box(file_box, file_box + 4);
        uint32_t bounds_at;
        std::memcpy(&bounds_at, static_cast<const char*>(block) + 36, 4);
        for (uint32_t i = 0; i < node->shape_count && i < 16; ++i) {
            float b[7];
            floats_at(bounds_at + 32ull * i, b, 7);
            sweep_box(b, b + 4);
        }
        const ct::sphere_t ball{{0, 0, 0, 3}};
        (void)node->collision_sphere_hit(&hit, &ball, ~0u);
        alignas(16) unsigned char slots[4][128];
        qel::mm::float4x4 matrices[2] = {};
        ct::shape_collector_t c{};
        c.base = slots;
        c.capacity = 4;
        c.stack = {matrices, matrices, 2};
        c.reset();
        (void)node->collect_sphere(&c, &ball, ~0u);
        for (uint32_t i = 0; i < node->shape_count && i < 4096; ++i) {
            alignas(16) unsigned char slot[128];
            (void)node->get_shape(slot, i);
        }
        ct::node_release(&h);
    }
    return 0;
}
