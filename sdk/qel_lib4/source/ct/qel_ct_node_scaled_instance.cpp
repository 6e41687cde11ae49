// The scaled instance node.
#include "ct/qel_ct_node_scaled_instance.h"

#if KOVRA_OPTIMIZED

#include <cmath>

#include "ct/qel_ct_shape.h"
#include "ct/qel_ct_transform.h"
#include "sl/qel_sl_handle.h"
#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;

namespace {

constexpr uint32_t kScaledKind = 0x20010;

}  // namespace

ct_node_scaled_instance* ct_node_scaled_instance::create(const sl::handle_t* child_handle, const mm::float4x4* m)
{
    return ct_create_node<ct_node_scaled_instance>(child_handle, m);
}

// Fails without adopting anything when the handle pointer or matrix is null, or the handle yields
// no node.
HRESULT ct_node_scaled_instance::initialize(const sl::handle_t* child_handle, const mm::float4x4* m)
{
    ct_node* c = child_handle ? static_cast<ct_node*>(sl::handle_get(*child_handle, sl::HANDLE_TYPE_CTNODE)) : nullptr;
    if (!c || !m) return E_FAIL;
    // No inverse without a finite, non-zero determinant: nothing would come back from the child.
    const float det = mm::matrix_determinant3(*m);
    // Only an exact zero is refused, so mirrored matrices pass: scales (2, 3, -1) give -6 and are
    // accepted, (2, 0, 1) give 0 and are not. The translation row is tested separately.
    if (!std::isfinite(det) || det == 0.0f || !std::isfinite(length(m->r[3]))) return E_FAIL;
    mm::float4x4 inverse;
    mm::matrix_inverse_affine(&inverse, *m);
    return adopt_child(c, *m, inverse, kScaledKind);
}

ct::aabox_t ct_node_scaled_instance::bounds_from_child() const
{
    ct::orbox_t box;
    ct_transform_scaled_aabox(&box, child->bounds, world);
    const frame f = frame_of(box.orientation);
    const v4 h = box.extent;
    // Each axis of the oriented box adds its absolute reach to the enclosing box. Half sizes (2,
    // 1, 1) turned 45 degrees about z give x and y of 0.707 * 2 + 0.707 * 1 = 2.12 and z of 1, so
    // w below becomes about 3.16.
    const v4 e = with_w(vabs(f.x) * h.x + vabs(f.y) * h.y + vabs(f.z) * h.z, 0.0f);
    return {with_w(box.center, length(e)), e};
}

ct::segment_t ct_node_scaled_instance::to_child(const ct::segment_t& q) const
{
    ct::segment_t l;
    return *ct_transform_scaled_segment(&l, q, world_inverse);
}

ct::capsule_t ct_node_scaled_instance::to_child(const ct::capsule_t& q) const
{
    ct::capsule_t l{};
    return *ct_transform_scaled_capsule(&l, q, world_inverse);
}

// The displacement is rebuilt after the transform because scaling changes the length: direction
// (0, 1, 0) with end.w 3 gives (0, 3, 0).
ct::capsule_t ct_node_scaled_instance::to_child_sweep(const ct::capsule_t& q) const
{
    ct::capsule_t l;
    ct_transform_scaled_capsule(&l, q, world_inverse);
    l.displacement = with_w(l.direction * l.end.w, 0.0f);
    return l;
}

ct::orbox_t ct_node_scaled_instance::to_child(const ct::orbox_t& q) const
{
    ct::orbox_t l;
    return *ct_transform_scaled_orbox(&l, q, world_inverse);
}

// Returns an oriented box, since the inverse may rotate the query off the child's axes.
ct::orbox_t ct_node_scaled_instance::to_child(const ct::aabox_t& q) const
{
    ct::orbox_t l;
    return *ct_transform_scaled_aabox(&l, q, world_inverse);
}

ct::quadrangle_t ct_node_scaled_instance::to_child(const ct::quadrangle_t& q) const
{
    ct::quadrangle_t l;
    return *ct_transform_scaled_quadrangle(&l, q, world_inverse);
}

ct::triangle_t ct_node_scaled_instance::to_child(const ct::triangle_t& q) const
{
    ct::triangle_t l;
    return *ct_transform_scaled_triangle(&l, q, world_inverse);
}

void ct_node_scaled_instance::hit_from_child(ct::hit_t* record) const
{
    record->contact = xform_point(world, record->contact);
    // Scaling stretches the normal, so it is normalized again. Its w is put back because it holds
    // the shape's index, not a coordinate.
    record->normal = with_w(mm::normalize(xform_dir(world, record->normal)), record->normal.w);
    // The distance stays in the child's units.
    record->position = with_w(xform_point(world, record->position), record->position.w);
}

void ct_node_scaled_instance::transform_hit(ct::hit_t& hit) const { hit_to_parent(&hit); }

// Transforms the shape in place, so pass a copy such as get_shape makes, never the one the child
// holds.
void ct_node_scaled_instance::shape_from_child(ct_shape* shape) const { shape->transform_scaled(world); }

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
