// SDK collision library: the shape collector, into which the collect queries copy the shapes
// they find, and its matrix stack, on which instance nodes keep the transform under which the
// shapes being pushed are seen.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstddef>
#include <cstdint>

#include "ct/qel_ct_records.h"
#include "platform/kovra_platform.h"

namespace qel {

// A caller-provided array of matrices; the top is the current one (the base at depth 0).
struct cmm_matrix_stack {
    mm::float4x4* base;
    mm::float4x4* top;
    uint32_t capacity;  // matrices

    // Copies m one place above the top, which moves there; a new depth not below the capacity
    // is reported (line 51) and refused: nothing is written and the top stays. Whether it moved.
    bool push(const mm::float4x4& m);
    // Moves the top down one place; below the base (line 65) it is reported and refused.
    bool pop();
};
static_assert(sizeof(cmm_matrix_stack) == 24);

namespace ct {

// Shapes collected into the caller's 128-byte, 16-aligned slots. While collecting the bounds
// are the minimum and maximum corners; a finished collector has the bounding data of a node:
// centre (w: radius of the circumscribed sphere) and half extents (w: the mask union's bits).
struct alignas(16) shape_collector_t {
    void* base;           // 0 first slot
    void* cursor;         // 8 next free slot
    uint32_t capacity;    // 16 slots
    uint32_t count;       // 20 shapes stored
    uint32_t mask_union;  // 24 or of the stored shapes' masks
    uint32_t status;      // 28 the result of the last push (0 or E_FAIL), kept by finish
    mm::float4 bounds_min;  // 32 minimum corner, then the centre
    mm::float4 bounds_max;  // 48 maximum corner, then the half extents
    cmm_matrix_stack stack;  // 64

    // Copies the 128-byte shape to the cursor, widens the bounds by its box, ors its mask into
    // the union and counts it: 0; E_FAIL (nothing stored) when count has reached capacity.
    HRESULT push(const ct_shape* shape);
    // Empty: cursor at the base, count, union and status 0, bounds (+FLT_MAX, -FLT_MAX).
    void reset();
    // Turns the corners into centre and half extents; the count.
    uint32_t finish();

    // Queries over the shapes of a finished collector (segment, quadrangle, capsule, orbox,
    // aabox and sphere; collision for sphere, capsule and segment). The collects reset `out`,
    // push the shapes whose box passes (collect_bound) or that overlap the query (collect) until
    // `out` is full, finish it and answer its count. The others first test the filter against
    // the mask union and the query against the finished bounds; the hit form names the list
    // index (sub_index), the shape's own index and its owner, and adds the dynamic and moving
    // bits from the owner's motion record of the shape.
    template <class Q>
    uint32_t collect_bound(shape_collector_t* out, const Q& q, uint32_t filter) const;
    template <class Q>
    uint32_t collect(shape_collector_t* out, const Q& q, uint32_t filter) const;
    template <class Q>
    bool intersect(const Q& q, uint32_t filter) const;
    template <class Q>
    bool collision(const Q& q, uint32_t filter) const;
    template <class Q>
    bool collision(hit_t* hit, const Q& q, uint32_t filter) const;

private:
    const ct_shape* shape_at(uint32_t i) const;
    template <class Q>
    bool list_pretest(const Q& q, uint32_t filter) const;
};
static_assert(offsetof(shape_collector_t, status) == 28 && offsetof(shape_collector_t, bounds_min) == 32);
static_assert(offsetof(shape_collector_t, stack) == 64);

}  // namespace ct
}  // namespace qel

#endif  // KOVRA_OPTIMIZED
