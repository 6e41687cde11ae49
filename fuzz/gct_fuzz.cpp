// The collision data file: each input is taken in as a caller's memory (copied to an aligned
// block), checked and relocated by the file node's creation, then asked segment, capsule and
// sphere hits, a small collect and every shape before the node is released.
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
