// SDK collision library: the instance node, which places one existing node (its child) in a
// parent space under a rigid transform. Every query is carried into the child's space, asked
// of the child's excluding form, and what the child found is carried back and named after the
// instance.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstdint>

#include "ct/qel_ct_node.h"
#include "sl/qel_sl.h"

namespace qel {

class ct_node_instance : public ct_node {
public:
    // A node over the child named by the handle, under `world` (child space to parent space),
    // or null: no state or memory, a handle that does not name a live node, or rows 0 to 2 that
    // hold a non-finite value or carry no rotation.
    // The third argument is not read; the allocation argument belongs to the allocator, whose
    // interface here takes none, so it is accepted and has no effect.
    static ct_node_instance* create(const sl::handle_t* child_handle, const mm::float4x4* world,
                                    const void* unused = nullptr, uint32_t allocation = 0);
    // 0, or E_FAIL with nothing changed.
    HRESULT initialize(const sl::handle_t* child_handle, const mm::float4x4* world);
    // The child's mask and shape count, and its bounds carried into the parent space.
    void update_bounds();
    // Placed from a resolved child: kind, the child's reference, the matrices, then the bounds.
    HRESULT adopt_child(ct_node* c, const mm::float4x4& m, const mm::float4x4& inverse, uint32_t kind_bits);
    // A hit record the child found, carried into the parent space: contact, normal and position
    // moved back (distance and shape index kept), this node's handle in the contact's w, the
    // moving and dynamic bits of this node or-ed into the flags.
    void hit_to_parent(ct::hit_t* record) const;

    KOVRA_CT_NODE_OPERATIONS

    ct_node_instance();
    // Releases the child.
    ~ct_node_instance() override;

    mm::float4x4 world;          // 80 child space to parent space, rigid
    mm::float4x4 world_inverse;  // 144
    ct_node* child;              // 208 one reference held
    uint64_t exclude_groups;     // 216 or-ed into every forwarded exclusion word

protected:
    // The moves between the two spaces: rigid here; the scaled instance carries records and
    // results with its scaled matrices instead.
    virtual ct::sphere_t to_child(const ct::sphere_t& q) const;
    virtual ct::segment_t to_child(const ct::segment_t& q) const;
    virtual ct::capsule_t to_child(const ct::capsule_t& q) const;
    virtual ct::capsule_t to_child_sweep(const ct::capsule_t& q) const;
    virtual ct::orbox_t to_child(const ct::orbox_t& q) const;
    virtual ct::orbox_t to_child(const ct::aabox_t& q) const;
    virtual ct::quadrangle_t to_child(const ct::quadrangle_t& q) const;
    virtual ct::triangle_t to_child(const ct::triangle_t& q) const;
    // A hit record found by the child, carried back with `world` (not its flags).
    virtual void hit_from_child(ct::hit_t* record) const;
    // A shape of the child carried into the parent space.
    virtual void shape_from_child(ct_shape* shape) const;
    // The child's bounds carried into the parent space.
    virtual ct::aabox_t bounds_from_child() const;

private:
    // After a hit query of the child: hit_to_parent when it hit; the result unchanged.
    bool hit_from_query(bool hit, ct::hit_t* record) const;
    // Around a collect of the child: the matrix pushed for the filter (when asked), then every
    // shape the child appended moved into the parent space and owned by this node, and the
    // collector's bounds grown by them in the parent space.
    template <class Call>
    HRESULT collect_to_parent(ct::shape_collector_t* c, bool push_matrix, Call call);
};

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
