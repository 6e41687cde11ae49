// The bone instance node: one file node placed once per bone of a skeleton.
#include "ct/qel_ct_node_bone_instance.h"

#if KOVRA_OPTIMIZED

#include <cmath>
#include <cstring>

#include "ct/qel_ct.h"
#include "ct/qel_ct_collector.h"
#include "ct/qel_ct_node_gct.h"
#include "ct/qel_ct_shape.h"
#include "ct/qel_ct_transform.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_memory.h"
#include "qel_ct_node_forward.h"
#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;

namespace {

// Lets one collision file answer queries as if its shape groups had each been placed by a matrix
// of their own. initialize takes a reference on the file node and lays out one block of matrices
// and boxes, and set_matrices fills that block and the node's total bounds. A query enters through
// the forwarded operations and one of the query forms, and for_bones picks the bones whose mask
// and world box pass. The query is then carried into bone space with the bone's inverse matrix and
// given to the file node with all other groups excluded. Whatever comes back, a hit or collected
// shapes, is moved to world space and marked with this node's handle.
constexpr uint32_t kBoneKind = 0x80010;
constexpr uint32_t kFileKind = 16;
constexpr uint32_t kMotionBits = 0x1040000;
constexpr size_t kBoneBytes = 160;  // two matrices and a box

isl_allocator* node_allocator()
{
    ct::shared_state* state = ct::current_state();
    return state ? state->allocator : nullptr;
}



// The query moved into a bone's space: the contact queries (a capsule as a sweep) and the
// overlap queries (a capsule's three lanes; a box becomes an oriented box).
ct::sphere_t to_bone_contact(const ct::sphere_t& q, const mm::float4x4& m) { return {with_w(xform_point(m, q.center), q.center.w)}; }
// The contact form uses ct::transform_capsule, while to_bone below uses ct_transform_capsule for
// the same record type. The two are not interchangeable: the collision and hit queries take this
// one, the intersect and collect queries the other.
ct::capsule_t to_bone_contact(const ct::capsule_t& q, const mm::float4x4& m)
{
    ct::capsule_t l;
    return *ct::transform_capsule(&l, q, m);
}
ct::segment_t to_bone_contact(const ct::segment_t& q, const mm::float4x4& m)
{
    ct::segment_t l;
    return *ct_transform_segment(&l, q, m);
}
// Spheres and segments have one form only, so both query families share it.
ct::sphere_t to_bone(const ct::sphere_t& q, const mm::float4x4& m) { return to_bone_contact(q, m); }
ct::segment_t to_bone(const ct::segment_t& q, const mm::float4x4& m) { return to_bone_contact(q, m); }
// The record is zeroed first, unlike the other kinds here, so a lane that the transform does not
// write holds zero.
ct::capsule_t to_bone(const ct::capsule_t& q, const mm::float4x4& m)
{
    ct::capsule_t l{};
    return *ct_transform_capsule(&l, q, m);
}
ct::orbox_t to_bone(const ct::orbox_t& q, const mm::float4x4& m)
{
    ct::orbox_t l;
    return *ct::transform_orbox(&l, q, m);
}
// A box turned into bone space is in general no longer aligned to the axes. From here on an aabox
// query runs as an orbox query, which is why the child_ functions below have no overload for
// aabox_t.
ct::orbox_t to_bone(const ct::aabox_t& q, const mm::float4x4& m)
{
    ct::orbox_t l;
    return *ct_transform_aabox(&l, q, m);
}
ct::quadrangle_t to_bone(const ct::quadrangle_t& q, const mm::float4x4& m)
{
    ct::quadrangle_t l;
    return *ct::transform_quadrangle(&l, q, m);
}
ct::triangle_t to_bone(const ct::triangle_t& q, const mm::float4x4& m)
{
    ct::triangle_t l;
    return *ct::transform_triangle(&l, q, m);
}

// The file node's excluding operation of each family and kind.
bool child_collision(ct_node* n, const ct::sphere_t& q, uint64_t e, uint32_t m) { return n->collision_sphere_excl(&q, e, m); }
bool child_collision(ct_node* n, const ct::capsule_t& q, uint64_t e, uint32_t m) { return n->collision_capsule_excl(&q, e, m); }
bool child_collision(ct_node* n, const ct::segment_t& q, uint64_t e, uint32_t m) { return n->collision_segment_excl(&q, e, m); }
bool child_hit(ct_node* n, ct::hit_t* h, const ct::sphere_t& q, uint64_t e, uint32_t m) { return n->collision_sphere_hit_excl(h, &q, e, m); }
bool child_hit(ct_node* n, ct::hit_t* h, const ct::capsule_t& q, uint64_t e, uint32_t m) { return n->collision_capsule_hit_excl(h, &q, e, m); }
bool child_hit(ct_node* n, ct::hit_t* h, const ct::segment_t& q, uint64_t e, uint32_t m) { return n->collision_segment_hit_excl(h, &q, e, m); }
bool child_intersect(ct_node* n, const ct::quadrangle_t& q, uint64_t e, uint32_t m) { return n->intersect_quadrangle_excl(&q, e, m); }
bool child_intersect(ct_node* n, const ct::triangle_t& q, uint64_t e, uint32_t m) { return n->intersect_triangle_excl(&q, e, m); }
bool child_intersect(ct_node* n, const ct::capsule_t& q, uint64_t e, uint32_t m) { return n->intersect_capsule_excl(&q, e, m); }
bool child_intersect(ct_node* n, const ct::segment_t& q, uint64_t e, uint32_t m) { return n->intersect_segment_excl(&q, e, m); }
bool child_intersect(ct_node* n, const ct::orbox_t& q, uint64_t e, uint32_t m) { return n->intersect_orbox_excl(&q, e, m); }
bool child_intersect(ct_node* n, const ct::sphere_t& q, uint64_t e, uint32_t m) { return n->intersect_sphere_excl(&q, e, m); }

// The four collect families of one kind: exact or by bounds, with the filter or without.
#define KOVRA_BONE_COLLECT(Q, Name)                                                                                    \
    HRESULT child_collect(ct_node* n, ct::shape_collector_t* c, ct::shape_filter* f, const Q& q, uint64_t e,           \
                          uint32_t m, bool bounds_only)                                                                \
    {                                                                                                                  \
        if (bounds_only)                                                                                               \
            return f ? n->collect_bounds_filtered_##Name##_excl(c, f, &q, e, m) : n->collect_bounds_##Name##_excl(c, &q, e, m); \
        return f ? n->collect_filtered_##Name##_excl(c, f, &q, e, m) : n->collect_##Name##_excl(c, &q, e, m);          \
    }
// There is no triangle here because the forwarded collect operations have none, and no aabox
// because to_bone has already made it an orbox.
KOVRA_BONE_COLLECT(ct::segment_t, segment)
KOVRA_BONE_COLLECT(ct::quadrangle_t, quadrangle)
KOVRA_BONE_COLLECT(ct::capsule_t, capsule)
KOVRA_BONE_COLLECT(ct::orbox_t, orbox)
KOVRA_BONE_COLLECT(ct::sphere_t, sphere)
#undef KOVRA_BONE_COLLECT

}  // namespace

// The null pointers let the destructor run correctly on a node whose initialize stopped early or
// was never called.
ct_node_bone_instance::ct_node_bone_instance()
    : child(nullptr), bone_count(0), disabled_bones(0), bone_source(nullptr), bone_matrices(nullptr), bone_boxes(nullptr)
{
}

ct_node_bone_instance::~ct_node_bone_instance()
{
    // The member is cleared before the release, so it never points at a node that the release may
    // have deleted. This gives back the reference taken in initialize.
    if (child) {
        ct_node* c = child;
        child = nullptr;
        c->release();
    }
    // The matrices and the boxes share one block that starts at bone_matrices. bone_boxes points
    // into its middle and must never be freed by itself.
    if (bone_matrices)
        if (isl_allocator* a = node_allocator()) a->free(bone_matrices);
    bone_matrices = nullptr;
    bone_boxes = nullptr;
}

ct_node_bone_instance* ct_node_bone_instance::create(const sl::handle_t* file, const mm::float4x4* matrices,
                                                     const uint8_t* bone_map)
{
    return ct_create_node<ct_node_bone_instance>(file, matrices, bone_map);
}

// Fails on a null or unknown handle, on a node that is not exactly of the file kind, on null
// matrices and when the block can't be allocated. Otherwise it returns what set_matrices returns,
// which is 0 or 1, so callers have to test for a negative value and not for zero.
HRESULT ct_node_bone_instance::initialize(const sl::handle_t* file, const mm::float4x4* matrices, const uint8_t* bone_map)
{
    ct_node* c = file ? static_cast<ct_node*>(sl::handle_get(*file, sl::HANDLE_TYPE_CTNODE)) : nullptr;
    if (!c || c->kind != kFileKind || !matrices) return E_FAIL;
    // The kind test above is what makes this downcast valid.
    auto* gct = static_cast<ct_node_gct*>(c);
    kind = kBoneKind;
    // The node holds its own reference on the file for as long as it points at it. If a later step
    // fails, the reference stays with child and the destructor gives it up.
    gct->add_ref();
    child = gct;
    mask = gct->mask;
    shape_count = gct->shape_count;
    const uint32_t groups = gct->header->group_count;
    // A file without groups is treated as one bone. The null bone_source is the mark of that case,
    // and set_matrices and the dynamic node test it instead of counting groups again.
    bone_count = groups ? groups : 1;
    bone_source = groups ? gct : nullptr;
    isl_allocator* a = node_allocator();
    // The matrices come first, in pairs of world and inverse, followed by the boxes. With 3 bones
    // the block is 480 bytes, the six matrices fill the first 384 and the boxes start at offset
    // 384.
    void* block = a ? a->allocate(uint32_t(bone_count * kBoneBytes), 128) : nullptr;
    if (!block) return E_FAIL;
    // The zeroes matter when a bone's first matrix is refused as not finite: set_matrices then
    // reads the stored matrix, which must hold defined values.
    std::memset(block, 0, bone_count * kBoneBytes);
    bone_matrices = static_cast<mm::float4x4*>(block);
    bone_boxes = reinterpret_cast<ct::aabox_t*>(static_cast<char*>(block) + 128 * size_t(bone_count));
    return set_matrices(matrices, bone_map);
}

// Places every bone again and rebuilds its box and the node's bounds. It is used both by
// initialize and for later moves, so it relies on child, bone_count, bone_source and the block
// being set already. The result is 1 for a file without groups and 0 for one with groups; neither
// is a failure.
HRESULT ct_node_bone_instance::set_matrices(const mm::float4x4* matrices, const uint8_t* bone_map)
{
    // Starting from the opposite extremes makes the first box replace both limits, whatever its
    // position.
    v4 hi{-kFltMax, -kFltMax, -kFltMax, -kFltMax}, lo{kFltMax, kFltMax, kFltMax, kFltMax};
    const cct_gct_header* h = child->header;
    for (uint32_t i = 0; i < bone_count; ++i) {
        // bone_map turns a bone number into an index into matrices: with a map of {4, 0}, bone 0
        // takes matrices[4] and bone 1 takes matrices[0]. Without a map a grouped file uses the
        // same number for both, and an ungrouped one uses matrix 0. No index is checked here, so
        // the caller's arrays must cover bone_count entries and each mapped index.
        const uint32_t m = bone_map ? bone_map[i] : (bone_source ? i : 0);
        mm::float4x4 placed;
        // The group's own matrix is applied first and the caller's matrix after it, so the caller
        // moves a group that already has its place within the file.
        if (bone_source) placed = mm::matrix_multiply_affine(h->group_matrix(i), matrices[m]);
        else placed = matrices[m];
        // A matrix with a value that is no number leaves the bone where it was.
        bool finite = true;
        // One infinite or NaN component makes the sum of its row not finite, so four tests cover
        // the sixteen values. A row of finite values whose sum overflows is refused as well.
        for (const v4& row : placed.r) finite = finite && std::isfinite(row.x + row.y + row.z + row.w);
        mm::float4x4& w = bone_matrices[2 * i];
        if (finite) {
            w = placed;
            // World and inverse must change together, because queries go in through the inverse
            // and results come out through the world matrix. For bone i they are at 2 * i and 2 *
            // i + 1.
            mm::matrix_inverse_rigid(&bone_matrices[2 * i + 1], w);
        }
        // Rows without a rotation leave the box unturned rather than without a number.
        v4 q{0.0f, 0.0f, 0.0f, 1.0f};
        // This reads the stored matrix and not placed, so a bone whose matrix was refused gets a
        // box that matches where it still is.
        ct_unit_rotation(w, &q);
        mm::float4x4 r;
        mm::quat_to_matrix(&r, q);
        v4 center, extent;
        uint32_t bone_mask;
        // A grouped file gives the bounds and mask of the tree root of group i. An ungrouped one
        // has the whole file's bounds and mask as its single bone.
        if (bone_source) {
            const gct_bounds_t b = h->tree_bound(h->group_roots[i]);
            center = {b.center[0], b.center[1], b.center[2], 0.0f};
            extent = {b.extent[0], b.extent[1], b.extent[2], 0.0f};
            bone_mask = b.mask;
        } else {
            center = child->bounds.center;
            extent = with_w(child->bounds.extent, 0.0f);
            bone_mask = child->mask;
        }
        // The absolute rows give the half size of the smallest aligned box around the turned one.
        // For extents (1, 2, 3) and a quarter turn about z, the rows are (0, 1, 0), (-1, 0, 0) and
        // (0, 0, 1), and the sum is (2, 1, 3).
        const v4 e = vabs(r.r[0]) * extent.x + vabs(r.r[1]) * extent.y + vabs(r.r[2]) * extent.z;
        const v4 c = xform_point(w, with_w(center, 1.0f));
        // Both w lanes carry something else: center.w is the radius of the sphere around the box,
        // and extent.w is the bone's mask as raw bits. for_bones reads the mask back from there,
        // so extent.w must never be treated as a number.
        bone_boxes[i] = {with_w(c, length(with_w(e, 0.0f))), with_w(e, word_as_float(bone_mask))};
        hi = vmax(hi, bone_boxes[i].center + bone_boxes[i].extent);
        lo = vmin(lo, bone_boxes[i].center - bone_boxes[i].extent);
    }
    // The single box is taken over whole, including the mask bits in extent.w.
    if (!bone_source) {
        bounds = bone_boxes[0];
        return 1;
    }
    // The w lanes of hi and lo have been mixed with radii and mask bits and mean nothing. Both are
    // replaced here, with the radius in center.w and zero in extent.w. Limits of (4, 2, 0) and (0,
    // -2, 0) give center (2, 0, 0), half size (2, 2, 0) and a radius of about 2.83.
    const v4 center = (hi + lo) * 0.5f;
    const v4 half = with_w(hi - center, 0.0f);
    bounds = {with_w(center, length(half)), half};
    return 0;
}

// Reads the group number from bits 22 to 27 of the shape word and returns bone_count for "no
// bone", so callers must compare before they index. The word 0x01400000 holds group 5: with 8
// bones the result is 5, with 4 bones it is 4, meaning none.
uint32_t ct_node_bone_instance::bone_of(uint32_t shape_word) const
{
    // Without groups the one bone holds the shapes of group 0.
    const uint32_t group = (shape_word >> 22) & 63;
    return group < bone_count ? group : bone_count;
}

// Takes a hit from the file node's space to world space. The shape index travels as raw bits in
// normal.w and is kept there, since it is still the index by which this node's get_shape finds the
// shape.
void ct_node_bone_instance::transform_hit(ct::hit_t* hit) const
{
    uint32_t index;
    std::memcpy(&index, &hit->normal.w, 4);
    // An index past the file's shapes ends up as "no bone". The hit then keeps its coordinates but
    // still gets this node's handle and motion bits below.
    const uint32_t bone = index < child->shape_count ? bone_of(child->header->shapes()[index].word) : bone_count;
    if (bone < bone_count) {
        const mm::float4x4& w = world(bone);
        hit->contact = xform_point(w, hit->contact);
        // A direction turns but does not shift, hence xform_dir here and xform_point for the two
        // points.
        hit->normal = with_w(xform_dir(w, hit->normal), hit->normal.w);
        hit->position = with_w(xform_point(w, hit->position), hit->position.w);
    }
    // The handle replaces the w lane of the contact, so the hit names this placed node and not the
    // shared file. It must follow the transform of contact, which writes the whole vector.
    std::memcpy(&hit->contact.w, &handle, sizeof handle);
    // The two bits are the moving and dynamic flags that the dynamic bone node keeps in
    // state_flags, so a hit tells whether its node moves.
    hit->flags |= state_flags & kMotionBits;
}

// The walk shared by all query forms. f is called with the bone number and an exclusion word for
// the file node, and a true result from f ends the walk. q is held by reference and read again for
// every bone, which query_hit depends on.
template <class Q, class F>
bool ct_node_bone_instance::for_bones(const Q& q, uint64_t exclude, uint32_t query_mask, F&& f) const
{
    if (!(query_mask & mask) || !ct::bounds_pretest(bounds, q)) return false;
    // A set bit i leaves out bone i. The caller's word and the node's own disabled bones are
    // joined, so a query can add exclusions but can't bring back a disabled bone.
    const uint64_t off = exclude | disabled_bones;
    // Bones 64 and up have no bit of their own: they are never reached.
    const uint32_t bones = bone_count < kMaxBones ? bone_count : kMaxBones;
    for (uint32_t i = 0; i < bones; ++i) {
        if ((off >> i) & 1) continue;
        const ct::aabox_t& box = bone_boxes[i];
        // A bone needs a mask bit in common with the query as well as a box that meets it, so a
        // zero query mask reaches nothing.
        if (!(query_mask & float_as_word(box.extent.w)) || !ct::bounds_pretest(box, q)) continue;
        // The word excludes all groups but i, so the file node tests only the shapes that this
        // bone's matrix places. For bone 2 it is 0xFFFFFFFFFFFFFFFB. Without it every bone would
        // test the whole file with the wrong matrix.
        if (f(i, off | ~(uint64_t(1) << i))) return true;
    }
    return false;
}

template <class Q>
bool ct_node_bone_instance::query_collision(const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    // The first bone that collides ends the walk, as no details are wanted.
    return for_bones(q, exclude, query_mask, [&](uint32_t i, uint64_t bone_exclude) {
        return child_collision(child, to_bone_contact(q, inverse(i)), bone_exclude, query_mask);
    });
}

// Looks for the nearest hit over all bones by shortening the query after each hit. The hit is
// cleared first, so a query that reaches no bone still leaves a defined record and returns false.
template <class Q>
bool ct_node_bone_instance::query_hit(ct::hit_t* hit, const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    ct::clear_hit(hit);
    Q work = q;
    // work is passed by reference, so each shortening also narrows the box tests of the bones that
    // follow.
    for_bones(work, exclude, query_mask, [&](uint32_t i, uint64_t bone_exclude) {
        ct::hit_t local;
        // The file node writes to a local record, so a bone without a hit can't disturb the hit of
        // an earlier bone.
        if (child_hit(child, &local, to_bone_contact(work, inverse(i)), bone_exclude, query_mask)) {
            *hit = local;
            // The hit must be in world space before work is shortened, because work is a world
            // space query.
            transform_hit(hit);
            ct::shorten_to_hit(work, *hit);
        }
        // False keeps the walk going, since a later bone may have a nearer hit. The answer comes
        // from the flags of the record and not from for_bones.
        return false;
    });
    return (hit->flags & ct::kHitFound) != 0;
}

template <class Q>
bool ct_node_bone_instance::query_intersect(const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    // Uses the overlap form of the record, and stops at the first bone with an overlap.
    return for_bones(q, exclude, query_mask, [&](uint32_t i, uint64_t bone_exclude) {
        return child_intersect(child, to_bone(q, inverse(i)), bone_exclude, query_mask);
    });
}

template <class Q>
bool ct_node_bone_instance::query_bounds(const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    // Reaching a bone is enough for a true answer: for_bones has already tested its mask and box,
    // and the file node is not asked.
    return for_bones(q, exclude, query_mask, [](uint32_t, uint64_t) { return true; });
}

// Lets the file node append shapes bone by bone, then places the new ones in the world. A negative
// result stops the walk and is returned; otherwise the result is that of the last bone reached, or
// 1 if none was.
template <class Q>
HRESULT ct_node_bone_instance::query_collect(ct::shape_collector_t* c, ct::shape_filter* f, const Q& q,
                                             uint64_t exclude, uint32_t query_mask, bool bounds_only) const
{
    HRESULT result = 1;
    for_bones(q, exclude, query_mask, [&](uint32_t i, uint64_t bone_exclude) {
        // The count before the call marks where this bone's shapes begin. Only those are placed
        // below, so shapes of earlier bones are not transformed twice.
        const uint32_t before = c->count;
        // The bounds are saved before the file node runs in bone space. They are written back
        // grown by the placed boxes, so changes made to them in bone space do not stay.
        v4 lo = c->bounds_min, hi = c->bounds_max;
        // The filter is called while shapes are still in bone space, and the world matrix on the
        // stack is there for that time only. Without a filter nothing is pushed, and a push that
        // fails must not be popped.
        const bool pushed = f && c->stack.push(world(i));
        result = child_collect(child, c, f, to_bone(q, inverse(i)), bone_exclude, query_mask, bounds_only);
        if (pushed) c->stack.pop();
        for (uint32_t k = before; k < c->count; ++k) {
            // Collected shapes lie one after another at a stride of 128 bytes from the collector's
            // base.
            ct_shape* shape = reinterpret_cast<ct_shape*>(static_cast<char*>(c->base) + k * size_t(128));
            // The transform comes before the bounds are read, since the limits below are in world
            // space.
            shape->transform(world(i));
            shape->set_owner(handle);
            lo = vmin(lo, shape->bounds.center - shape->bounds.extent);
            hi = vmax(hi, shape->bounds.center + shape->bounds.extent);
        }
        if (c->count != before) {
            c->bounds_min = lo;
            c->bounds_max = hi;
        }
        // The shapes added before a failure have been placed by now, so the collector holds no
        // shape of this node in bone space.
        return result < 0;
    });
    return result;
}

// Builds the file's shape in out and places it by its bone. The index is the file's own shape
// index, the one that hits carry. disabled_bones is not looked at, so shapes of a disabled bone
// can still be fetched.
ct_shape* ct_node_bone_instance::get_shape(void* out, uint32_t index)
{
    ct_shape* shape = child->get_shape(out, index);
    if (!shape) return nullptr;
    // A shape of no bone (a group at or past the bone count) is not placed anywhere.
    const uint32_t bone = bone_of(shape->word);
    if (bone >= bone_count || bone >= kMaxBones) return nullptr;
    shape->transform(world(bone));
    shape->set_owner(handle);
    return shape;
}

// Attribute and mask do not depend on the placement, so the file node answers directly, even for a
// shape that belongs to no bone.
HRESULT ct_node_bone_instance::get_shape_info(uint32_t* attribute, uint32_t* shape_mask, uint32_t index)
{
    return child->get_shape_info(attribute, shape_mask, index);
}

// The expansion stands after the query templates because it instantiates them for each record type
// and needs their bodies.
KOVRA_CT_NODE_FORWARDS(ct_node_bone_instance)

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
