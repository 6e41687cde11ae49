// The shape collector and its matrix stack.
#include "ct/qel_ct_collector.h"

#if KOVRA_OPTIMIZED

#include <cstring>

#include "ct/qel_ct_api.h"
#include "ct/qel_ct_shape.h"
#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;

namespace {

constexpr const char* kMatrixStackPath = "sdk/qel_lib4/include/mm/implement/qel_cmm_matrix_stack_implement";
// The stride of the list: push copies this many bytes and shape_at steps by them. It has to match
// the size of the shape classes.
constexpr size_t kSlotSize = 128;

}  // namespace

bool cmm_matrix_stack::push(const mm::float4x4& m)
{
    // The slot index the new matrix would take. With a capacity of 4 and top at base, three pushes
    // fill slots 1 to 3 and the fourth is refused, leaving the stack as it was.
    const uint64_t depth = uint64_t(top - base) + 1;
    if (depth >= capacity) {
        nretail_assert(kMatrixStackPath, 51);
        return false;
    }
    top[1] = m;
    ++top;
    return true;
}

// Slot 0 can't be popped: with top at base the depth wraps and the call is refused, so top never
// falls below base.
bool cmm_matrix_stack::pop()
{
    const uint64_t depth = uint64_t(top - base) - 1;  // an underflow wraps and counts as too deep
    if (depth >= capacity) {
        nretail_assert(kMatrixStackPath, 65);
        return false;
    }
    --top;
    return true;
}

namespace ct {

// A full list refuses the shape and keeps its count, so later pushes fail too and status stays
// E_FAIL until reset.
HRESULT shape_collector_t::push(const ct_shape* shape)
{
    if (count >= capacity) {
        status = static_cast<uint32_t>(E_FAIL);
        return E_FAIL;
    }
    // A shape is a plain 128-byte value with its class pointer first.
    std::memcpy(cursor, static_cast<const void*>(shape), kSlotSize);
    // While shapes are being pushed the two fields are the lowest and highest corner. After finish
    // they mean something else, so a list must be reset before it is filled again.
    bounds_min = vmin(bounds_min, shape->bounds.center - shape->bounds.extent);
    bounds_max = vmax(bounds_max, shape->bounds.center + shape->bounds.extent);
    mask_union |= shape->mask;
    ++count;
    cursor = static_cast<char*>(cursor) + kSlotSize;
    status = 0;
    return 0;
}

void shape_collector_t::reset()
{
    cursor = base;
    count = 0;
    mask_union = 0;
    status = 0;
    // The bounds start inside out, so the first shape pushed replaces both corners.
    bounds_min = splat(kFltMax);
    bounds_max = splat(-kFltMax);
}

// Turns the corners into the centre and half size that aabox_t holds: 2 and 6 on an axis become 4
// and 2. The centre's w gets the length of the half size and the half's w the bits of the mask
// union. Call it once per filling, as a second call would take the centre for a corner.
uint32_t shape_collector_t::finish()
{
    const v4 center = (bounds_max + bounds_min) * 0.5f;
    const v4 half = bounds_max - center;
    float union_bits;
    std::memcpy(&union_bits, &mask_union, sizeof union_bits);
    bounds_min = with_w(center, length(half));
    bounds_max = with_w(half, union_bits);
    return count;
}

// ---- queries over a finished collector ----------------------------------------------------------

const ct_shape* shape_collector_t::shape_at(uint32_t i) const
{
    return reinterpret_cast<const ct_shape*>(static_cast<const char*>(base) + i * kSlotSize);
}

// Needs a finished list. An empty one has a mask union of 0 and fails before its inside-out bounds
// are looked at.
template <class Q>
bool shape_collector_t::list_pretest(const Q& q, uint32_t filter) const
{
    return (filter & mask_union) && bounds_pretest(aabox_t{bounds_min, bounds_max}, q);
}

// Tests masks and bounds only, so it can take shapes the query does not touch. When out is full
// the walk stops, and out->status stays E_FAIL to tell a cut list from a complete one. out must be
// another collector, since the reset would empty this one.
template <class Q>
uint32_t shape_collector_t::collect_bound(shape_collector_t* out, const Q& q, uint32_t filter) const
{
    out->reset();
    for (uint32_t i = 0; i < count; ++i) {
        const ct_shape* s = shape_at(i);
        if ((filter & s->mask) && bounds_pretest(s->bounds, q) && out->push(s) < 0) break;
    }
    return out->finish();
}

// Like collect_bound, but each shape runs its own intersection test.
template <class Q>
uint32_t shape_collector_t::collect(shape_collector_t* out, const Q& q, uint32_t filter) const
{
    out->reset();
    for (uint32_t i = 0; i < count; ++i) {
        const ct_shape* s = shape_at(i);
        if (s->check_intersect(q, filter) && out->push(s) < 0) break;
    }
    return out->finish();
}

template <class Q>
bool shape_collector_t::intersect(const Q& q, uint32_t filter) const
{
    if (!list_pretest(q, filter)) return false;
    for (uint32_t i = 0; i < count; ++i)
        if ((filter & shape_at(i)->mask) && shape_at(i)->intersect(q)) return true;
    return false;
}

template <class Q>
bool shape_collector_t::collision(const Q& q, uint32_t filter) const
{
    if (!list_pretest(q, filter)) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (shape_at(i)->check_collision(q, filter)) return true;
    return false;
}

template <class Q>
bool shape_collector_t::collision(hit_t* hit, const Q& q, uint32_t filter) const
{
    clear_hit(hit);
    if (!list_pretest(q, filter)) return false;
    // The copy is shortened after each accepted hit, so later shapes are tested against a shorter
    // query.
    Q work = q;
    for (uint32_t i = 0; i < count; ++i) {
        const ct_shape* s = shape_at(i);
        hit_t local;
        // Only a strictly smaller position.w replaces the hit; on a tie the earlier shape stays.
        if (!s->check_collision(local, work, filter) || !(local.position.w < hit->position.w)) continue;
        *hit = local;
        hit->sub_index = i;
        // Bits 4 to 21 of the word are the shape's index in its node: a word of 0x50 gives 5. Both
        // values go in after the whole hit is copied, which would overwrite them.
        const uint32_t index = (s->word >> 4) & 0x3FFFF, owner = s->owner();
        std::memcpy(&hit->normal.w, &index, 4);
        std::memcpy(&hit->contact.w, &owner, 4);
        shorten_to_hit(work, local);
    }
    if (!(hit->flags & kHitFound)) return false;
    uint32_t owner, index;
    std::memcpy(&owner, &hit->contact.w, 4);
    std::memcpy(&index, &hit->normal.w, 4);
    // Looked up once, for the winning shape only. A motion marks the hit as dynamic, the flag
    // hit_get_motion asks for, and bit 0 of the velocity's w adds 0x40000.
    if (const motion_t* m = node_get_shape_motion(&owner, index)) {
        uint32_t flags;
        std::memcpy(&flags, &m->velocity.w, 4);
        hit->flags |= 0x1000000u | ((flags & 1u) ? 0x40000u : 0u);
    }
    return true;
}

// The template bodies live in this source file, so a query type used elsewhere must be
// instantiated here or it will not link.
#define KOVRA_CT_LIST_QUERIES(Q)                                                                                       \
    template uint32_t shape_collector_t::collect_bound(shape_collector_t*, const Q&, uint32_t) const;                  \
    template uint32_t shape_collector_t::collect(shape_collector_t*, const Q&, uint32_t) const;                        \
    template bool shape_collector_t::intersect(const Q&, uint32_t) const;
KOVRA_CT_LIST_QUERIES(segment_t)
KOVRA_CT_LIST_QUERIES(quadrangle_t)
KOVRA_CT_LIST_QUERIES(capsule_t)
KOVRA_CT_LIST_QUERIES(orbox_t)
KOVRA_CT_LIST_QUERIES(aabox_t)
KOVRA_CT_LIST_QUERIES(sphere_t)
#undef KOVRA_CT_LIST_QUERIES
template bool shape_collector_t::collision(const sphere_t&, uint32_t) const;
template bool shape_collector_t::collision(const capsule_t&, uint32_t) const;
template bool shape_collector_t::collision(const segment_t&, uint32_t) const;
// The hit form also needs a shorten_to_hit that accepts the query type.
template bool shape_collector_t::collision(hit_t*, const sphere_t&, uint32_t) const;
template bool shape_collector_t::collision(hit_t*, const capsule_t&, uint32_t) const;
template bool shape_collector_t::collision(hit_t*, const segment_t&, uint32_t) const;

}  // namespace ct
}  // namespace qel

#endif  // KOVRA_OPTIMIZED
