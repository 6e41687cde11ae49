// The instance node: one child node placed under a rigid transform.
#include "ct/qel_ct_node_instance.h"

#if KOVRA_OPTIMIZED

#include <cmath>
#include <cstring>

#include "ct/qel_ct_collector.h"
#include "ct/qel_ct_shape.h"
#include "ct/qel_ct_transform.h"
#include "sl/qel_sl_handle.h"
#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;

namespace {

// Added to the child's kind rather than replacing it, so an instance still shows what kind of node
// it carries.
constexpr uint32_t kInstanceKind = 0x10000;
// 1 << 18 is 0x40000 and 1 << 24 is 0x1000000. Just these bits of state_flags are copied into hit
// records.
constexpr uint32_t kMotionBits = 0x1040000;  // moving (18) and dynamic (24)
// The stride of the collector's shape array. It has to agree with the size at which shapes are
// stored there, or the loop in collect_to_parent would land inside a shape.
constexpr size_t kSlotSize = 128;

// Stands in for a null matrix when drawing, and is the placement of an instance that is not yet
// initialized.
const mm::float4x4 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

bool finite_rows(const mm::float4x4& m)
{
    // Checks all 16 values, the w column included, because a single NaN or infinity spreads
    // through every product it enters.
    for (const v4& r : m.r)
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z) || !std::isfinite(r.w)) return false;
    return true;
}

}  // namespace

// The null child lets the destructor run after a failed initialize. With exclude_groups 0 the
// instance hides no group by itself.
ct_node_instance::ct_node_instance() : world(kIdentity), world_inverse(kIdentity), child(nullptr), exclude_groups(0) {}

ct_node_instance::~ct_node_instance()
{
    // The member is cleared before the release, so this node no longer points at the child while
    // the release, which may be the last one, runs.
    if (child) {
        ct_node* c = child;
        child = nullptr;
        c->release();
    }
}

ct_node_instance* ct_node_instance::create(const sl::handle_t* child_handle, const mm::float4x4* m, const void*,
                                           uint32_t)
{
    return ct_create_node<ct_node_instance>(child_handle, m);
}

// Refuses a null handle pointer, a handle that gives no node, a null matrix, and a matrix that is
// not finite or has no usable rotation. The child is referenced only in adopt_child, so the early
// returns have nothing to give back.
HRESULT ct_node_instance::initialize(const sl::handle_t* child_handle, const mm::float4x4* m)
{
    ct_node* c = child_handle ? static_cast<ct_node*>(sl::handle_get(*child_handle, sl::HANDLE_TYPE_CTNODE)) : nullptr;
    if (!c || !m) return E_FAIL;
    // A non-finite value (whose quaternion is no rotation either) would carry NaN into every
    // query and every bound.
    if (!finite_rows(*m)) return E_FAIL;
    const v4 q = mm::matrix_to_quat(m->r[0], m->r[1], m->r[2], 1.0f);
    // An all-zero quaternion describes no rotation, and bounds_from_child would later build its
    // axes from it.
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f) return E_FAIL;
    mm::float4x4 inverse;
    // The inverse is worked out once and stored, since each query needs it. The rigid form fits a
    // rotation plus a translation, so m must carry no scale or shear.
    mm::matrix_inverse_rigid(&inverse, *m);
    return adopt_child(c, *m, inverse, kInstanceKind);
}

// Takes a matrix and its inverse as a pair and does not check that they match. Queries go down
// through one and results come back through the other, so a mismatched pair would put hits in the
// wrong place.
HRESULT ct_node_instance::adopt_child(ct_node* c, const mm::float4x4& m, const mm::float4x4& inverse,
                                      uint32_t kind_bits)
{
    kind = c->kind | kind_bits;
    // This reference is the one the destructor releases; it keeps the child alive as long as the
    // instance.
    c->add_ref();
    child = c;
    world = m;
    world_inverse = inverse;
    // Has to follow the assignments above, because it reads both child and world.
    update_bounds();
    return 0;
}

// Copies the child's mask and shape count and rebuilds the box from world. These are snapshots:
// after a change to the child or to world they stay stale until this runs again.
void ct_node_instance::update_bounds()
{
    mask = child->mask;
    bounds = bounds_from_child();
    shape_count = child->shape_count;
}

// Builds the axis-aligned box in parent space that encloses the child's rotated box.
ct::aabox_t ct_node_instance::bounds_from_child() const
{
    mm::float4x4 r;
    // Going through a quaternion gives clean rotation axes for the extent even if the rows of
    // world have drifted slightly; the centre below still uses world itself.
    mm::quat_to_matrix(&r, mm::quat_from_matrix(world));
    const v4 e = child->bounds.extent;
    // Each child axis adds its absolute direction times its extent. For a quarter turn about z,
    // extent (1, 2, 2) gives (0, 1, 0) * 1 + (1, 0, 0) * 2 + (0, 0, 1) * 2 = (2, 1, 2).
    const v4 h = vabs(r.r[0]) * e.x + vabs(r.r[1]) * e.y + vabs(r.r[2]) * e.z;
    // As in the file node's boxes, the centre's w holds the length of the extent, 3 for (2, 1, 2),
    // and the extent's own w is 0.
    return {with_w(xform_point(world, child->bounds.center), length(h)), with_w(h, 0.0f)};
}

ct::sphere_t ct_node_instance::to_child(const ct::sphere_t& q) const
{
    // The radius travels in center.w and is put back after the point transform. It needs no
    // scaling because a rigid transform keeps lengths.
    return {with_w(xform_point(world_inverse, q.center), q.center.w)};
}

ct::segment_t ct_node_instance::to_child(const ct::segment_t& q) const
{
    ct::segment_t l;
    return *ct_transform_segment(&l, q, world_inverse);
}

// The form used by the intersect and collect queries; the collision queries use to_child_sweep,
// which goes through a different transform. The result starts zeroed, so a field the transform
// does not write reads as 0.
ct::capsule_t ct_node_instance::to_child(const ct::capsule_t& q) const
{
    ct::capsule_t l{};
    return *ct_transform_capsule(&l, q, world_inverse);
}

// The form for the collision queries, where the capsule is treated as a moving sphere. Keep it
// apart from to_child, since the two call different transform functions.
ct::capsule_t ct_node_instance::to_child_sweep(const ct::capsule_t& q) const
{
    ct::capsule_t l;
    return *ct::transform_capsule(&l, q, world_inverse);
}

ct::orbox_t ct_node_instance::to_child(const ct::orbox_t& q) const
{
    ct::orbox_t l;
    return *ct::transform_orbox(&l, q, world_inverse);
}

// An axis-aligned box is generally tilted in child space, so it becomes an oriented box. That is
// why the aabox queries below call the child's orbox methods.
ct::orbox_t ct_node_instance::to_child(const ct::aabox_t& q) const
{
    ct::orbox_t l;
    return *ct_transform_aabox(&l, q, world_inverse);
}

ct::quadrangle_t ct_node_instance::to_child(const ct::quadrangle_t& q) const
{
    ct::quadrangle_t l;
    return *ct::transform_quadrangle(&l, q, world_inverse);
}

ct::triangle_t ct_node_instance::to_child(const ct::triangle_t& q) const
{
    ct::triangle_t l;
    return *ct::transform_triangle(&l, q, world_inverse);
}

// Brings a hit into parent space while keeping the words stored in the w lanes: normal.w holds the
// shape index as raw bits, and position.w the value by which hits are ordered. contact.w is not
// kept; hit_to_parent writes it anew.
void ct_node_instance::hit_from_child(ct::hit_t* record) const
{
    record->contact = xform_point(world, record->contact);
    record->normal = with_w(xform_dir(world, record->normal), record->normal.w);
    record->position = with_w(xform_point(world, record->position), record->position.w);
}

// Changes the shape in place, so it must run exactly once per level, or the shape would be moved
// twice.
void ct_node_instance::shape_from_child(ct_shape* shape) const { shape->transform(world); }

void ct_node_instance::hit_to_parent(ct::hit_t* record) const
{
    hit_from_child(record);
    // Comes after the transform, which overwrites contact.w. The child's handle is replaced, so
    // with nested instances the record ends up naming the outermost one.
    std::memcpy(&record->contact.w, &handle, sizeof handle);
    // ORed in, so motion bits set by an inner instance survive on the way up.
    record->flags |= state_flags & kMotionBits;
}

bool ct_node_instance::hit_from_query(bool hit, ct::hit_t* record) const
{
    // On a miss the record stays as the child left it, because it holds no point to transform.
    if (hit) hit_to_parent(record);
    return hit;
}

// Runs a child's collect call and then turns the shapes it added into parent-space shapes owned by
// this node. push_matrix puts world on the collector's matrix stack for the duration of the call,
// which the filtered variants ask for because a filter is given the top of that stack.
template <class Call>
HRESULT ct_node_instance::collect_to_parent(ct::shape_collector_t* c, bool push_matrix, Call call)
{
    const uint32_t before = c->count;
    // Saved before the call, because the child adds its shapes in its own space. Whatever the call
    // does to the collector's bounds is replaced at the end by these values, grown by the
    // transformed shapes.
    v4 lo = c->bounds_min, hi = c->bounds_max;
    // A refused push (a full matrix stack) is not popped.
    const bool pushed = push_matrix && c->stack.push(world);
    const HRESULT result = call();
    if (pushed) c->stack.pop();
    // Only the slots filled by this call are touched: with count 3 before and 5 after, slots 3 and
    // 4 at byte offsets 384 and 512. The loop also runs when the call failed, so shapes stored
    // before the failure are not left in child space.
    for (uint32_t i = before; i < c->count; ++i) {
        ct_shape* shape = reinterpret_cast<ct_shape*>(static_cast<char*>(c->base) + i * kSlotSize);
        shape_from_child(shape);
        shape->set_owner(handle);
        // Read after the transform, so the box is already in parent space.
        lo = vmin(lo, shape->bounds.center - shape->bounds.extent);
        hi = vmax(hi, shape->bounds.center + shape->bounds.extent);
    }
    c->bounds_min = lo;
    c->bounds_max = hi;
    return result;
}

// The index is the child's own, as the instance adds no shapes. A null from the child, such as for
// an index out of range, is passed on untouched.
ct_shape* ct_node_instance::get_shape(void* buffer, uint32_t index)
{
    ct_shape* shape = child->get_shape(buffer, index);
    if (shape) {
        shape_from_child(shape);
        shape->set_owner(handle);
    }
    return shape;
}

HRESULT ct_node_instance::get_shape_info(uint32_t* attribute, uint32_t* shape_mask, uint32_t index)
{
    // Passed straight on, because the placement changes neither attributes nor masks.
    return child->get_shape_info(attribute, shape_mask, index);
}

void ct_node_instance::debug_draw_excl(cgs_device_context* context, uint32_t colour, uint32_t filter,
                                       uint64_t exclude_mask, const mm::float4x4* matrix, uint32_t attribute_mask,
                                       uint32_t attribute_value, int32_t filter_match)
{
    mm::float4x4 m;
    // world is the first factor and the caller's matrix the second, so the child's geometry goes
    // through the instance's placement before the caller's. The product is what the child
    // receives, which lets nested instances chain.
    mm::matrix_multiply(&m, world, matrix ? *matrix : kIdentity);
    child->debug_draw_excl(context, colour, filter, exclude_mask | exclude_groups, &m, attribute_mask, attribute_value,
                           filter_match);
}

void ct_node_instance::debug_draw(cgs_device_context* context, uint32_t colour, uint32_t filter,
                                  const mm::float4x4* matrix, uint32_t attribute_mask, uint32_t attribute_value,
                                  int32_t filter_match)
{
    mm::float4x4 m;
    mm::matrix_multiply(&m, world, matrix ? *matrix : kIdentity);
    child->debug_draw(context, colour, filter, &m, attribute_mask, attribute_value, filter_match);
}

bool ct_node_instance::collision_sphere_excl(const sphere_t* q, uint64_t exclude, uint32_t mask)
{
    // The query is moved into child space instead of moving the child's shapes out, so one
    // transform serves however many shapes the child tests.
    const auto l = to_child(*q);
    // Both masks hide groups, so they are joined: exclude 0x1 with exclude_groups 0x4 gives 0x5,
    // which leaves out groups 0 and 2. If the union has all 64 bits set, a file child searches
    // nothing and reports no hit.
    return child->collision_sphere_excl(&l, exclude | exclude_groups, mask);
}

bool ct_node_instance::collision_capsule_excl(const capsule_t* q, uint64_t exclude, uint32_t mask)
{
    // The sweep form of the transform is needed here; the intersect queries further down use the
    // other one.
    const auto l = to_child_sweep(*q);
    return child->collision_capsule_excl(&l, exclude | exclude_groups, mask);
}

bool ct_node_instance::collision_segment_excl(const segment_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->collision_segment_excl(&l, exclude | exclude_groups, mask);
}

bool ct_node_instance::collision_sphere_hit_excl(hit_t* hit, const sphere_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    // The child writes straight into the caller's record, in child space, and hit_from_query
    // converts that same record on success.
    return hit_from_query(child->collision_sphere_hit_excl(hit, &l, exclude | exclude_groups, mask), hit);
}

bool ct_node_instance::collision_capsule_hit_excl(hit_t* hit, const capsule_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child_sweep(*q);
    return hit_from_query(child->collision_capsule_hit_excl(hit, &l, exclude | exclude_groups, mask), hit);
}

bool ct_node_instance::collision_segment_hit_excl(hit_t* hit, const segment_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    // position.w passes through unchanged, so hits from several instances can still be compared by
    // it after each has been converted.
    return hit_from_query(child->collision_segment_hit_excl(hit, &l, exclude | exclude_groups, mask), hit);
}

bool ct_node_instance::collision_sphere(const sphere_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    // The form without an exclude argument still calls the child's _excl method. The child's plain
    // method has no parameter for exclude_groups, so calling it would bring the hidden groups
    // back.
    return child->collision_sphere_excl(&l, exclude_groups, mask);
}

bool ct_node_instance::collision_capsule(const capsule_t* q, uint32_t mask)
{
    const auto l = to_child_sweep(*q);
    return child->collision_capsule_excl(&l, exclude_groups, mask);
}

bool ct_node_instance::collision_segment(const segment_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->collision_segment_excl(&l, exclude_groups, mask);
}

bool ct_node_instance::collision_sphere_hit(hit_t* hit, const sphere_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    // Same conversion as in the _excl form; only the mask differs, being exclude_groups alone.
    return hit_from_query(child->collision_sphere_hit_excl(hit, &l, exclude_groups, mask), hit);
}

bool ct_node_instance::collision_capsule_hit(hit_t* hit, const capsule_t* q, uint32_t mask)
{
    const auto l = to_child_sweep(*q);
    // The child must get the sweep form here as well, so that this query and its _excl twin test
    // the same capsule.
    return hit_from_query(child->collision_capsule_hit_excl(hit, &l, exclude_groups, mask), hit);
}

bool ct_node_instance::collision_segment_hit(hit_t* hit, const segment_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return hit_from_query(child->collision_segment_hit_excl(hit, &l, exclude_groups, mask), hit);
}

// The intersect queries answer only yes or no. There is no record to bring back, so the child's
// result is returned as it is.
bool ct_node_instance::intersect_quadrangle_excl(const quadrangle_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_quadrangle_excl(&l, exclude | exclude_groups, mask);
}

bool ct_node_instance::intersect_triangle_excl(const triangle_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_triangle_excl(&l, exclude | exclude_groups, mask);
}

bool ct_node_instance::intersect_capsule_excl(const capsule_t* q, uint64_t exclude, uint32_t mask)
{
    // Uses to_child, not the sweep form, because the capsule is tested here as a fixed volume.
    const auto l = to_child(*q);
    return child->intersect_capsule_excl(&l, exclude | exclude_groups, mask);
}

bool ct_node_instance::intersect_segment_excl(const segment_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_segment_excl(&l, exclude | exclude_groups, mask);
}

bool ct_node_instance::intersect_orbox_excl(const orbox_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_orbox_excl(&l, exclude | exclude_groups, mask);
}

bool ct_node_instance::intersect_aabox_excl(const aabox_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    // l is an oriented box by now, hence the orbox call. Calling the child's aabox method would
    // need an axis-aligned query, which the rotation does not leave.
    return child->intersect_orbox_excl(&l, exclude | exclude_groups, mask);
}

bool ct_node_instance::intersect_sphere_excl(const sphere_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    // Only the centre moves; the radius that reaches the child is the caller's.
    return child->intersect_sphere_excl(&l, exclude | exclude_groups, mask);
}

bool ct_node_instance::intersect_quadrangle(const quadrangle_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_quadrangle_excl(&l, exclude_groups, mask);
}

bool ct_node_instance::intersect_triangle(const triangle_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_triangle_excl(&l, exclude_groups, mask);
}

bool ct_node_instance::intersect_capsule(const capsule_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_capsule_excl(&l, exclude_groups, mask);
}

bool ct_node_instance::intersect_segment(const segment_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_segment_excl(&l, exclude_groups, mask);
}

bool ct_node_instance::intersect_orbox(const orbox_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_orbox_excl(&l, exclude_groups, mask);
}

bool ct_node_instance::intersect_aabox(const aabox_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    // Nested instances stay on the orbox path from here down, so the box is turned from
    // axis-aligned to oriented only once, at the outermost instance.
    return child->intersect_orbox_excl(&l, exclude_groups, mask);
}

bool ct_node_instance::intersect_sphere(const sphere_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_sphere_excl(&l, exclude_groups, mask);
}

// The bounds queries go to the child's bounds methods, which for a file node stop at the first
// shape whose box and mask pass, without testing the shape itself. A true result means a possible
// overlap only.
bool ct_node_instance::intersect_bounds_quadrangle_excl(const quadrangle_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_bounds_quadrangle_excl(&l, exclude | exclude_groups, mask);
}

bool ct_node_instance::intersect_bounds_triangle_excl(const triangle_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_bounds_triangle_excl(&l, exclude | exclude_groups, mask);
}

bool ct_node_instance::intersect_bounds_capsule_excl(const capsule_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_bounds_capsule_excl(&l, exclude | exclude_groups, mask);
}

bool ct_node_instance::intersect_bounds_segment_excl(const segment_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_bounds_segment_excl(&l, exclude | exclude_groups, mask);
}

bool ct_node_instance::intersect_bounds_orbox_excl(const orbox_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_bounds_orbox_excl(&l, exclude | exclude_groups, mask);
}

bool ct_node_instance::intersect_bounds_aabox_excl(const aabox_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    // The boxes compared are the child's own, aligned to child axes. Seen from the parent they are
    // tilted, so the answer can differ from a test against this node's enclosing bounds, which is
    // looser.
    return child->intersect_bounds_orbox_excl(&l, exclude | exclude_groups, mask);
}

bool ct_node_instance::intersect_bounds_sphere_excl(const sphere_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_bounds_sphere_excl(&l, exclude | exclude_groups, mask);
}

bool ct_node_instance::intersect_bounds_quadrangle(const quadrangle_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    // exclude_groups is passed whole as the exclude mask, so even with 0 there the call is valid
    // and hides nothing.
    return child->intersect_bounds_quadrangle_excl(&l, exclude_groups, mask);
}

bool ct_node_instance::intersect_bounds_triangle(const triangle_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_bounds_triangle_excl(&l, exclude_groups, mask);
}

bool ct_node_instance::intersect_bounds_capsule(const capsule_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_bounds_capsule_excl(&l, exclude_groups, mask);
}

bool ct_node_instance::intersect_bounds_segment(const segment_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_bounds_segment_excl(&l, exclude_groups, mask);
}

bool ct_node_instance::intersect_bounds_orbox(const orbox_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_bounds_orbox_excl(&l, exclude_groups, mask);
}

bool ct_node_instance::intersect_bounds_aabox(const aabox_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_bounds_orbox_excl(&l, exclude_groups, mask);
}

bool ct_node_instance::intersect_bounds_sphere(const sphere_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return child->intersect_bounds_sphere_excl(&l, exclude_groups, mask);
}

HRESULT ct_node_instance::collect_filtered_segment_excl(collector_t* c, filter_t* f, const segment_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    // true pushes world, because the filter sees each shape while it is still in child space and
    // needs the matrix to place it. The lambda captures by reference, which works because
    // collect_to_parent calls it before returning.
    return collect_to_parent(c, true, [&] { return child->collect_filtered_segment_excl(c, f, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_filtered_quadrangle_excl(collector_t* c, filter_t* f, const quadrangle_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, true, [&] { return child->collect_filtered_quadrangle_excl(c, f, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_filtered_capsule_excl(collector_t* c, filter_t* f, const capsule_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, true, [&] { return child->collect_filtered_capsule_excl(c, f, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_filtered_orbox_excl(collector_t* c, filter_t* f, const orbox_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, true, [&] { return child->collect_filtered_orbox_excl(c, f, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_filtered_aabox_excl(collector_t* c, filter_t* f, const aabox_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    // The tilted box goes to the child's orbox collect, while the shapes that come back are
    // handled like those of the other queries.
    return collect_to_parent(c, true, [&] { return child->collect_filtered_orbox_excl(c, f, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_filtered_sphere_excl(collector_t* c, filter_t* f, const sphere_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, true, [&] { return child->collect_filtered_sphere_excl(c, f, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_filtered_segment(collector_t* c, filter_t* f, const segment_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    // The filter pointer is passed through unchanged; a file child takes a null filter as
    // accepting every shape.
    return collect_to_parent(c, true, [&] { return child->collect_filtered_segment_excl(c, f, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_filtered_quadrangle(collector_t* c, filter_t* f, const quadrangle_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, true, [&] { return child->collect_filtered_quadrangle_excl(c, f, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_filtered_capsule(collector_t* c, filter_t* f, const capsule_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, true, [&] { return child->collect_filtered_capsule_excl(c, f, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_filtered_orbox(collector_t* c, filter_t* f, const orbox_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, true, [&] { return child->collect_filtered_orbox_excl(c, f, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_filtered_aabox(collector_t* c, filter_t* f, const aabox_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, true, [&] { return child->collect_filtered_orbox_excl(c, f, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_filtered_sphere(collector_t* c, filter_t* f, const sphere_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, true, [&] { return child->collect_filtered_sphere_excl(c, f, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_segment_excl(collector_t* c, const segment_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    // false leaves the matrix stack alone, since no filter will read it. The collected shapes are
    // still transformed and given this node as owner.
    return collect_to_parent(c, false, [&] { return child->collect_segment_excl(c, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_quadrangle_excl(collector_t* c, const quadrangle_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, false, [&] { return child->collect_quadrangle_excl(c, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_capsule_excl(collector_t* c, const capsule_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    // The child's result is returned as it is, so a file child's 1 for nothing searched reaches
    // the caller, as does the error of a failed push.
    return collect_to_parent(c, false, [&] { return child->collect_capsule_excl(c, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_orbox_excl(collector_t* c, const orbox_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, false, [&] { return child->collect_orbox_excl(c, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_aabox_excl(collector_t* c, const aabox_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    // The child may have added shapes before an error stopped it. They stay in the collector and
    // are converted all the same, so count can grow even when the result is negative.
    return collect_to_parent(c, false, [&] { return child->collect_orbox_excl(c, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_sphere_excl(collector_t* c, const sphere_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, false, [&] { return child->collect_sphere_excl(c, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_segment(collector_t* c, const segment_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    // Shapes that were in the collector before the call, from other nodes for instance, keep their
    // owner and position, because the conversion starts at the old count.
    return collect_to_parent(c, false, [&] { return child->collect_segment_excl(c, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_quadrangle(collector_t* c, const quadrangle_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, false, [&] { return child->collect_quadrangle_excl(c, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_capsule(collector_t* c, const capsule_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, false, [&] { return child->collect_capsule_excl(c, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_orbox(collector_t* c, const orbox_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, false, [&] { return child->collect_orbox_excl(c, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_aabox(collector_t* c, const aabox_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, false, [&] { return child->collect_orbox_excl(c, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_sphere(collector_t* c, const sphere_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, false, [&] { return child->collect_sphere_excl(c, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_filtered_segment_excl(collector_t* c, filter_t* f, const segment_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    // Collects by box and mask and skips the exact shape test, but the filter still has its say,
    // so the matrix is pushed here too.
    return collect_to_parent(c, true, [&] { return child->collect_bounds_filtered_segment_excl(c, f, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_filtered_quadrangle_excl(collector_t* c, filter_t* f, const quadrangle_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, true, [&] { return child->collect_bounds_filtered_quadrangle_excl(c, f, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_filtered_capsule_excl(collector_t* c, filter_t* f, const capsule_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, true, [&] { return child->collect_bounds_filtered_capsule_excl(c, f, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_filtered_orbox_excl(collector_t* c, filter_t* f, const orbox_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    // With nested instances each level pushes its own world before going deeper, and pops it once
    // its child's call has returned.
    return collect_to_parent(c, true, [&] { return child->collect_bounds_filtered_orbox_excl(c, f, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_filtered_aabox_excl(collector_t* c, filter_t* f, const aabox_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, true, [&] { return child->collect_bounds_filtered_orbox_excl(c, f, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_filtered_sphere_excl(collector_t* c, filter_t* f, const sphere_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, true, [&] { return child->collect_bounds_filtered_sphere_excl(c, f, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_filtered_segment(collector_t* c, filter_t* f, const segment_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    // If the matrix stack is full, the collect still runs; the filter then gets the stack's top
    // without this instance's matrix.
    return collect_to_parent(c, true, [&] { return child->collect_bounds_filtered_segment_excl(c, f, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_filtered_quadrangle(collector_t* c, filter_t* f, const quadrangle_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, true, [&] { return child->collect_bounds_filtered_quadrangle_excl(c, f, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_filtered_capsule(collector_t* c, filter_t* f, const capsule_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, true, [&] { return child->collect_bounds_filtered_capsule_excl(c, f, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_filtered_orbox(collector_t* c, filter_t* f, const orbox_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, true, [&] { return child->collect_bounds_filtered_orbox_excl(c, f, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_filtered_aabox(collector_t* c, filter_t* f, const aabox_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, true, [&] { return child->collect_bounds_filtered_orbox_excl(c, f, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_filtered_sphere(collector_t* c, filter_t* f, const sphere_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, true, [&] { return child->collect_bounds_filtered_sphere_excl(c, f, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_segment_excl(collector_t* c, const segment_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    // The cheapest collect: neither an exact test nor a filter, so the result may hold shapes that
    // the query does not touch.
    return collect_to_parent(c, false, [&] { return child->collect_bounds_segment_excl(c, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_quadrangle_excl(collector_t* c, const quadrangle_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, false, [&] { return child->collect_bounds_quadrangle_excl(c, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_capsule_excl(collector_t* c, const capsule_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, false, [&] { return child->collect_bounds_capsule_excl(c, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_orbox_excl(collector_t* c, const orbox_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, false, [&] { return child->collect_bounds_orbox_excl(c, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_aabox_excl(collector_t* c, const aabox_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    // An orbox call again, so an aabox collect and an orbox collect of the same box reach the
    // child by the same method.
    return collect_to_parent(c, false, [&] { return child->collect_bounds_orbox_excl(c, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_sphere_excl(collector_t* c, const sphere_t* q, uint64_t exclude, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, false, [&] { return child->collect_bounds_sphere_excl(c, &l, exclude | exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_segment(collector_t* c, const segment_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, false, [&] { return child->collect_bounds_segment_excl(c, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_quadrangle(collector_t* c, const quadrangle_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    // For nested instances the inner one converts its new shapes first and the outer one converts
    // them again, so each shape passes through every world from the inside out and ends up owned
    // by the outermost node.
    return collect_to_parent(c, false, [&] { return child->collect_bounds_quadrangle_excl(c, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_capsule(collector_t* c, const capsule_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, false, [&] { return child->collect_bounds_capsule_excl(c, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_orbox(collector_t* c, const orbox_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, false, [&] { return child->collect_bounds_orbox_excl(c, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_aabox(collector_t* c, const aabox_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    return collect_to_parent(c, false, [&] { return child->collect_bounds_orbox_excl(c, &l, exclude_groups, mask); });
}

HRESULT ct_node_instance::collect_bounds_sphere(collector_t* c, const sphere_t* q, uint32_t mask)
{
    const auto l = to_child(*q);
    // The collector's bounds are grown from the shapes' boxes, not from the query, so they may
    // reach well beyond the sphere. When nothing is added they keep their value from before the
    // call.
    return collect_to_parent(c, false, [&] { return child->collect_bounds_sphere_excl(c, &l, exclude_groups, mask); });
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
