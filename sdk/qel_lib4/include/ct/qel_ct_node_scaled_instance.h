// SDK collision library: the scaled instance node, an instance under a matrix whose axes may
// carry a scale. Queries go to the child through the general inverse with the scaled moves of
// the records; hits and shapes come back through the matrix (normals renormalised, distances
// in the child's units).
#pragma once

#if KOVRA_OPTIMIZED

#include "ct/qel_ct_node_instance.h"

namespace qel {

class ct_node_scaled_instance : public ct_node_instance {
public:
    // As the instance node's create; a matrix whose 3x3 part is singular (a zero scale) or holds
    // a non-finite value is refused before anything is taken.
    static ct_node_scaled_instance* create(const sl::handle_t* child_handle, const mm::float4x4* world);
    HRESULT initialize(const sl::handle_t* child_handle, const mm::float4x4* world);
    // A hit the child found, carried back through the matrix: contact and position as points
    // (the distance stays in the child's units), the normal rotated and renormalised, this
    // node's handle in the contact's w.
    void transform_hit(ct::hit_t& hit) const;

protected:
    // A sphere moves as in the rigid instance: its centre through the inverse, its radius as
    // given (the child sees the parent's radius).
    using ct_node_instance::to_child;
    ct::segment_t to_child(const ct::segment_t& q) const override;
    ct::capsule_t to_child(const ct::capsule_t& q) const override;
    ct::capsule_t to_child_sweep(const ct::capsule_t& q) const override;
    ct::orbox_t to_child(const ct::orbox_t& q) const override;
    ct::orbox_t to_child(const ct::aabox_t& q) const override;
    ct::quadrangle_t to_child(const ct::quadrangle_t& q) const override;
    ct::triangle_t to_child(const ct::triangle_t& q) const override;
    void hit_from_child(ct::hit_t* record) const override;
    void shape_from_child(ct_shape* shape) const override;
    ct::aabox_t bounds_from_child() const override;
};

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
