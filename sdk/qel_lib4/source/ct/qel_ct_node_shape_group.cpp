// The shape group and shape indirect nodes.
#include "ct/qel_ct_node_shape_group.h"

#if KOVRA_OPTIMIZED

#include <cstring>

#include "ct/qel_ct.h"
#include "ct/qel_ct_collector.h"
#include "sl/qel_sl_memory.h"
#include "qel_ct_node_forward.h"
#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;

namespace {

// Answers collision queries for two kinds of tree leaf: one owning a packed array of shapes, the
// other pointing at a single shape held elsewhere. The group copies its shapes in, then derives a
// common mask and bounds from them. Its queries reject on the node's mask and bounds first, then
// visit the slots in order, skipping shapes whose group bit is set in the exclude mask. The
// indirect node forwards straight to its shape. Hits from both carry the shape index and node
// handle in spare float lanes, and set_shape_owner passes the node's handle to the shapes.
constexpr uint32_t kGroupKind = 17;
constexpr uint32_t kIndirectKind = 18;
constexpr size_t kSlot = 128;

// Looked up afresh on each call and null when there is no current state, so both callers test the
// result.
isl_allocator* node_allocator()
{
    ct::shared_state* state = ct::current_state();
    return state ? state->allocator : nullptr;
}

// The integer's bits go into the float lane unconverted, so a reader must copy the bits back out
// rather than cast the float.
void set_index(ct::hit_t* hit, uint32_t index) { std::memcpy(&hit->normal.w, &index, 4); }
void set_node(ct::hit_t* hit, uint32_t handle) { std::memcpy(&hit->contact.w, &handle, 4); }
// The shape's group number is bits 22 to 27 of its word, 0 to 63. With group 5, an exclude mask of
// 0x20 skips the shape.
bool in_group(uint64_t exclude, const ct_shape& s) { return (exclude >> ((s.word >> 22) & 63)) & 1; }

template <class Q>
HRESULT collect_one(const ct_shape& s, ct::shape_collector_t* c, ct::shape_filter* f, const Q& q, uint32_t query_mask,
                    bool bounds_only)
{
    return bounds_only ? s.collect_bound(*c, f, q, query_mask) : s.collect(*c, f, q, query_mask);
}

}  // namespace

// ---- shape group --------------------------------------------------------------------------------

ct_node_shape_group::ct_node_shape_group() : shapes(nullptr) { kind = kGroupKind; }

ct_node_shape_group::~ct_node_shape_group()
{
    if (!shapes) return;
    // The slots are raw allocator memory, so destructors are called by hand, and only for custom
    // shapes; this must come before the array is freed.
    for (uint32_t i = 0; i < shape_count; ++i)
        if (slot(i)->kind() == CT_SHAPE_CUSTOM) slot(i)->~ct_shape();
    if (isl_allocator* a = node_allocator()) a->free(shapes);
    shapes = nullptr;
}

ct_node_shape_group* ct_node_shape_group::create(const ct_shape* source, uint32_t count)
{
    return ct_create_node<ct_node_shape_group>(source, count);
}

HRESULT ct_node_shape_group::initialize(const ct_shape* source, uint32_t count)
{
    // The array's size goes to the allocator as 32 bits: a larger one is refused, not wrapped.
    const uint64_t bytes = uint64_t(count) * kSlot;
    // 33554431 shapes still fit; one more gives exactly 2^32 bytes and is refused.
    if (bytes > 0xFFFFFFFFull) return E_FAIL;
    isl_allocator* a = node_allocator();
    if (count) {
        shapes = a ? static_cast<ct_shape*>(a->allocate(uint32_t(bytes), 128)) : nullptr;
        if (!shapes) return E_FAIL;
    }
    // Starting from inverted extremes lets the first shape replace both corners.
    v4 hi{-kFltMax, -kFltMax, -kFltMax, -kFltMax}, lo{kFltMax, kFltMax, kFltMax, kFltMax};
    uint32_t union_mask = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // A bitwise copy: no constructor runs, and the source array is not referenced afterwards.
        std::memcpy(static_cast<void*>(slot(i)), static_cast<const void*>(source + i), kSlot);
        // Bits 4 to 21 receive the slot index, while the low four bits and the group number above
        // stay as copied. Index 5 becomes 0x50; only the low 18 bits of an index are kept.
        slot(i)->word = (slot(i)->word & ~0x3FFFF0u) | ((i & 0x3FFFF) << 4);
        union_mask |= source[i].mask;
        hi = vmax(hi, source[i].bounds.center + source[i].bounds.extent);
        lo = vmin(lo, source[i].bounds.center - source[i].bounds.extent);
    }
    shape_count = count;
    mask = union_mask;
    if (!count) {
        // An empty group gets a zero centre and radius with a negative extent, an inside-out box.
        // It has no array, and shapes stays null.
        bounds = {v4{}, {-kFltMax, -kFltMax, -kFltMax, -kFltMax}};
        return 0;
    }
    const v4 center = (hi + lo) * 0.5f;
    const v4 half = hi - center;
    // The centre's w holds the radius of the sphere around the box: half extents 2, 1, 2 give 3.
    // The w of half is cleared first, because the loop also accumulated the shapes' own w lanes.
    bounds = {with_w(center, length(with_w(half, 0.0f))), half};
    return 0;
}

void ct_node_shape_group::set_shape_owner()
{
    for (uint32_t i = 0; i < shape_count; ++i) slot(i)->set_owner(handle);
}

template <class Q>
bool ct_node_shape_group::query_collision(const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    if (pretest_fails(query_mask) || !ct::bounds_pretest(bounds, q)) return false;
    for (uint32_t i = 0; i < shape_count; ++i)
        if (!in_group(exclude, *slot(i)) && slot(i)->check_collision(q, query_mask)) return true;
    return false;
}

// Finds the nearest hit, where query_collision stops at the first. The output is cleared before
// any rejection, so a miss never leaves an old hit behind.
template <class Q>
bool ct_node_shape_group::query_hit(ct::hit_t* hit, const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    ct::clear_hit(hit);
    if (pretest_fails(query_mask) || !ct::bounds_pretest(bounds, q)) return false;
    // A private copy, because each accepted hit shortens the query for the shapes after it.
    Q work = q;
    for (uint32_t i = 0; i < shape_count; ++i) {
        if (in_group(exclude, *slot(i))) continue;
        ct::hit_t local;
        // The distance is read only after a successful check. The strict comparison keeps the
        // earlier shape on a tie, and its negated form also rejects a NaN distance.
        if (!slot(i)->check_collision(local, work, query_mask) || !(local.position.w < hit->position.w)) continue;
        *hit = local;
        // Index and handle are written after the whole-struct copy, which would otherwise
        // overwrite them.
        set_index(hit, i);
        set_node(hit, handle);
        ct::shorten_to_hit(work, local);
    }
    return (hit->flags & ct::kHitFound) != 0;
}

template <class Q>
bool ct_node_shape_group::query_intersect(const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    if (pretest_fails(query_mask) || !ct::bounds_pretest(bounds, q)) return false;
    for (uint32_t i = 0; i < shape_count; ++i)
        if (!in_group(exclude, *slot(i)) && slot(i)->check_intersect(q, query_mask)) return true;
    return false;
}

// True means that a shape's bounds were met, not its surface. The shape's mask is tested here
// because none of its own check methods runs.
template <class Q>
bool ct_node_shape_group::query_bounds(const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    if (pretest_fails(query_mask) || !ct::bounds_pretest(bounds, q)) return false;
    for (uint32_t i = 0; i < shape_count; ++i) {
        const ct_shape& s = *slot(i);
        if (!in_group(exclude, s) && (query_mask & s.mask) && ct::bounds_pretest(s.bounds, q)) return true;
    }
    return false;
}

template <class Q>
HRESULT ct_node_shape_group::query_collect(ct::shape_collector_t* c, ct::shape_filter* f, const Q& q,
                                           uint64_t exclude, uint32_t query_mask, bool bounds_only) const
{
    if (pretest_fails(query_mask) || !ct::bounds_pretest(bounds, q)) return 1;
    HRESULT result = 1;
    for (uint32_t i = 0; i < shape_count; ++i) {
        if (in_group(exclude, *slot(i))) continue;
        // A negative code ends the walk at once. Otherwise the code of the last shape visited is
        // returned, or 1 if every shape was excluded.
        result = collect_one(*slot(i), c, f, q, query_mask, bounds_only);
        if (result < 0) return result;
    }
    return result;
}

// The caller's buffer must hold 128 bytes aligned for a shape. An index out of range returns null
// and leaves it untouched.
ct_shape* ct_node_shape_group::get_shape(void* out, uint32_t index)
{
    if (index >= shape_count) return nullptr;
    std::memcpy(out, static_cast<const void*>(slot(index)), kSlot);
    return static_cast<ct_shape*>(out);
}

HRESULT ct_node_shape_group::get_shape_info(uint32_t* attribute, uint32_t* shape_mask, uint32_t index)
{
    if (index >= shape_count) return E_FAIL;
    // Either output pointer may be null when the caller wants only the other value.
    if (attribute) *attribute = slot(index)->attribute();
    if (shape_mask) *shape_mask = slot(index)->mask;
    return 0;
}

// ---- shape indirect -----------------------------------------------------------------------------

ct_node_shape_indirect::ct_node_shape_indirect() : shape(nullptr) { kind = kIndirectKind; }

// Null is refused here, which is why the other methods use the pointer unchecked. The shape is not
// copied, so it must stay alive while the node is used.
ct_node_shape_indirect* ct_node_shape_indirect::create(ct_shape* s)
{
    if (!s) return nullptr;
    auto* node = new ct_node_shape_indirect();
    if (!node) return nullptr;
    node->shape = s;
    node->update_bound();
    return node;
}

void ct_node_shape_indirect::set_shape_owner() { shape->set_owner(handle); }

// Mask and bounds are copies, so this must run again after the shape moves or changes its mask;
// until then the node's values are stale.
HRESULT ct_node_shape_indirect::update_bound()
{
    shape_count = 1;
    mask = shape->mask;
    bounds = shape->bounds;
    return 0;
}

template <class Q>
bool ct_node_shape_indirect::query_collision(const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    return !excluded(exclude) && shape->check_collision(q, query_mask);
}

template <class Q>
bool ct_node_shape_indirect::query_hit(ct::hit_t* hit, const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    ct::clear_hit(hit);
    // With one shape there is no nearest to choose, so the check writes directly into the caller's
    // hit.
    if (excluded(exclude) || !shape->check_collision(*hit, q, query_mask)) return false;
    set_index(hit, 0);
    set_node(hit, handle);
    return (hit->flags & ct::kHitFound) != 0;
}

template <class Q>
bool ct_node_shape_indirect::query_intersect(const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    return !excluded(exclude) && shape->check_intersect(q, query_mask);
}

template <class Q>
bool ct_node_shape_indirect::query_bounds(const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    // Reads the shape's current mask and bounds, not the node's copies.
    return !excluded(exclude) && (query_mask & shape->mask) && ct::bounds_pretest(shape->bounds, q);
}

template <class Q>
HRESULT ct_node_shape_indirect::query_collect(ct::shape_collector_t* c, ct::shape_filter* f, const Q& q,
                                              uint64_t exclude, uint32_t query_mask, bool bounds_only) const
{
    if (excluded(exclude)) return 1;
    return collect_one(*shape, c, f, q, query_mask, bounds_only);
}

ct_shape* ct_node_shape_indirect::get_shape(void* out, uint32_t index)
{
    if (index >= 1) return nullptr;
    std::memcpy(out, static_cast<const void*>(shape), kSlot);
    return static_cast<ct_shape*>(out);
}

HRESULT ct_node_shape_indirect::get_shape_info(uint32_t* attribute, uint32_t* shape_mask, uint32_t index)
{
    if (index >= 1) return E_FAIL;
    if (attribute) *attribute = shape->attribute();
    if (shape_mask) *shape_mask = shape->mask;
    return 0;
}

// ---- the query operations -----------------------------------------------------------------------

KOVRA_CT_NODE_FORWARDS(ct_node_shape_group)

KOVRA_CT_NODE_FORWARDS(ct_node_shape_indirect)

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
