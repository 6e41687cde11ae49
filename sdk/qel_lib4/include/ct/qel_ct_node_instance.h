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
    static ct_node_instance* create(const sl::handle_t* child_handle, const mm::float4x4* world);
    // 0, or E_FAIL with nothing changed.
    HRESULT initialize(const sl::handle_t* child_handle, const mm::float4x4* world);
    // The child's mask and shape count, and its bounds carried into the parent space.
    void update_bounds();

    bool collision_sphere_excl(const sphere_t* q, uint64_t exclude, uint32_t mask) override;
    bool collision_capsule_excl(const capsule_t* q, uint64_t exclude, uint32_t mask) override;
    bool collision_segment_excl(const segment_t* q, uint64_t exclude, uint32_t mask) override;
    bool collision_sphere_hit_excl(hit_t* hit, const sphere_t* q, uint64_t exclude, uint32_t mask) override;
    bool collision_capsule_hit_excl(hit_t* hit, const capsule_t* q, uint64_t exclude, uint32_t mask) override;
    bool collision_segment_hit_excl(hit_t* hit, const segment_t* q, uint64_t exclude, uint32_t mask) override;
    bool collision_sphere(const sphere_t* q, uint32_t mask) override;
    bool collision_capsule(const capsule_t* q, uint32_t mask) override;
    bool collision_segment(const segment_t* q, uint32_t mask) override;
    bool collision_sphere_hit(hit_t* hit, const sphere_t* q, uint32_t mask) override;
    bool collision_capsule_hit(hit_t* hit, const capsule_t* q, uint32_t mask) override;
    bool collision_segment_hit(hit_t* hit, const segment_t* q, uint32_t mask) override;
    bool intersect_quadrangle_excl(const quadrangle_t* q, uint64_t exclude, uint32_t mask) override;
    bool intersect_triangle_excl(const triangle_t* q, uint64_t exclude, uint32_t mask) override;
    bool intersect_capsule_excl(const capsule_t* q, uint64_t exclude, uint32_t mask) override;
    bool intersect_segment_excl(const segment_t* q, uint64_t exclude, uint32_t mask) override;
    bool intersect_orbox_excl(const orbox_t* q, uint64_t exclude, uint32_t mask) override;
    bool intersect_aabox_excl(const aabox_t* q, uint64_t exclude, uint32_t mask) override;
    bool intersect_sphere_excl(const sphere_t* q, uint64_t exclude, uint32_t mask) override;
    bool intersect_quadrangle(const quadrangle_t* q, uint32_t mask) override;
    bool intersect_triangle(const triangle_t* q, uint32_t mask) override;
    bool intersect_capsule(const capsule_t* q, uint32_t mask) override;
    bool intersect_segment(const segment_t* q, uint32_t mask) override;
    bool intersect_orbox(const orbox_t* q, uint32_t mask) override;
    bool intersect_aabox(const aabox_t* q, uint32_t mask) override;
    bool intersect_sphere(const sphere_t* q, uint32_t mask) override;
    bool intersect_bounds_quadrangle_excl(const quadrangle_t* q, uint64_t exclude, uint32_t mask) override;
    bool intersect_bounds_triangle_excl(const triangle_t* q, uint64_t exclude, uint32_t mask) override;
    bool intersect_bounds_capsule_excl(const capsule_t* q, uint64_t exclude, uint32_t mask) override;
    bool intersect_bounds_segment_excl(const segment_t* q, uint64_t exclude, uint32_t mask) override;
    bool intersect_bounds_orbox_excl(const orbox_t* q, uint64_t exclude, uint32_t mask) override;
    bool intersect_bounds_aabox_excl(const aabox_t* q, uint64_t exclude, uint32_t mask) override;
    bool intersect_bounds_sphere_excl(const sphere_t* q, uint64_t exclude, uint32_t mask) override;
    bool intersect_bounds_quadrangle(const quadrangle_t* q, uint32_t mask) override;
    bool intersect_bounds_triangle(const triangle_t* q, uint32_t mask) override;
    bool intersect_bounds_capsule(const capsule_t* q, uint32_t mask) override;
    bool intersect_bounds_segment(const segment_t* q, uint32_t mask) override;
    bool intersect_bounds_orbox(const orbox_t* q, uint32_t mask) override;
    bool intersect_bounds_aabox(const aabox_t* q, uint32_t mask) override;
    bool intersect_bounds_sphere(const sphere_t* q, uint32_t mask) override;
    ct_shape* get_shape(void* buffer, uint32_t index) override;
    HRESULT get_shape_info(uint32_t* attribute, uint32_t* mask, uint32_t index) override;
    void debug_draw_excl(cgs_push_draw* draw, uint32_t colour, uint32_t draw_mask, uint64_t exclude, const mm::float4x4* matrix, uint32_t attribute_mask, uint32_t attribute_match, int32_t mask_match) override;
    void debug_draw(cgs_push_draw* draw, uint32_t colour, uint32_t draw_mask, const mm::float4x4* matrix, uint32_t attribute_mask, uint32_t attribute_match, int32_t mask_match) override;
    HRESULT collect_filtered_segment_excl(collector_t* c, filter_t* f, const segment_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_filtered_quadrangle_excl(collector_t* c, filter_t* f, const quadrangle_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_filtered_capsule_excl(collector_t* c, filter_t* f, const capsule_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_filtered_orbox_excl(collector_t* c, filter_t* f, const orbox_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_filtered_aabox_excl(collector_t* c, filter_t* f, const aabox_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_filtered_sphere_excl(collector_t* c, filter_t* f, const sphere_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_filtered_segment(collector_t* c, filter_t* f, const segment_t* q, uint32_t mask) override;
    HRESULT collect_filtered_quadrangle(collector_t* c, filter_t* f, const quadrangle_t* q, uint32_t mask) override;
    HRESULT collect_filtered_capsule(collector_t* c, filter_t* f, const capsule_t* q, uint32_t mask) override;
    HRESULT collect_filtered_orbox(collector_t* c, filter_t* f, const orbox_t* q, uint32_t mask) override;
    HRESULT collect_filtered_aabox(collector_t* c, filter_t* f, const aabox_t* q, uint32_t mask) override;
    HRESULT collect_filtered_sphere(collector_t* c, filter_t* f, const sphere_t* q, uint32_t mask) override;
    HRESULT collect_segment_excl(collector_t* c, const segment_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_quadrangle_excl(collector_t* c, const quadrangle_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_capsule_excl(collector_t* c, const capsule_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_orbox_excl(collector_t* c, const orbox_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_aabox_excl(collector_t* c, const aabox_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_sphere_excl(collector_t* c, const sphere_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_segment(collector_t* c, const segment_t* q, uint32_t mask) override;
    HRESULT collect_quadrangle(collector_t* c, const quadrangle_t* q, uint32_t mask) override;
    HRESULT collect_capsule(collector_t* c, const capsule_t* q, uint32_t mask) override;
    HRESULT collect_orbox(collector_t* c, const orbox_t* q, uint32_t mask) override;
    HRESULT collect_aabox(collector_t* c, const aabox_t* q, uint32_t mask) override;
    HRESULT collect_sphere(collector_t* c, const sphere_t* q, uint32_t mask) override;
    HRESULT collect_bounds_filtered_segment_excl(collector_t* c, filter_t* f, const segment_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_bounds_filtered_quadrangle_excl(collector_t* c, filter_t* f, const quadrangle_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_bounds_filtered_capsule_excl(collector_t* c, filter_t* f, const capsule_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_bounds_filtered_orbox_excl(collector_t* c, filter_t* f, const orbox_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_bounds_filtered_aabox_excl(collector_t* c, filter_t* f, const aabox_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_bounds_filtered_sphere_excl(collector_t* c, filter_t* f, const sphere_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_bounds_filtered_segment(collector_t* c, filter_t* f, const segment_t* q, uint32_t mask) override;
    HRESULT collect_bounds_filtered_quadrangle(collector_t* c, filter_t* f, const quadrangle_t* q, uint32_t mask) override;
    HRESULT collect_bounds_filtered_capsule(collector_t* c, filter_t* f, const capsule_t* q, uint32_t mask) override;
    HRESULT collect_bounds_filtered_orbox(collector_t* c, filter_t* f, const orbox_t* q, uint32_t mask) override;
    HRESULT collect_bounds_filtered_aabox(collector_t* c, filter_t* f, const aabox_t* q, uint32_t mask) override;
    HRESULT collect_bounds_filtered_sphere(collector_t* c, filter_t* f, const sphere_t* q, uint32_t mask) override;
    HRESULT collect_bounds_segment_excl(collector_t* c, const segment_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_bounds_quadrangle_excl(collector_t* c, const quadrangle_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_bounds_capsule_excl(collector_t* c, const capsule_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_bounds_orbox_excl(collector_t* c, const orbox_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_bounds_aabox_excl(collector_t* c, const aabox_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_bounds_sphere_excl(collector_t* c, const sphere_t* q, uint64_t exclude, uint32_t mask) override;
    HRESULT collect_bounds_segment(collector_t* c, const segment_t* q, uint32_t mask) override;
    HRESULT collect_bounds_quadrangle(collector_t* c, const quadrangle_t* q, uint32_t mask) override;
    HRESULT collect_bounds_capsule(collector_t* c, const capsule_t* q, uint32_t mask) override;
    HRESULT collect_bounds_orbox(collector_t* c, const orbox_t* q, uint32_t mask) override;
    HRESULT collect_bounds_aabox(collector_t* c, const aabox_t* q, uint32_t mask) override;
    HRESULT collect_bounds_sphere(collector_t* c, const sphere_t* q, uint32_t mask) override;

    ct_node_instance();
    // Releases the child.
    ~ct_node_instance() override;

    mm::float4x4 world;          // 80 child space to parent space, rigid
    mm::float4x4 world_inverse;  // 144
    ct_node* child;              // 208 one reference held
    uint64_t exclude_groups;     // 216 or-ed into every forwarded exclusion word

private:
    ct::sphere_t to_child(const ct::sphere_t& q) const;
    ct::segment_t to_child(const ct::segment_t& q) const;
    ct::capsule_t to_child(const ct::capsule_t& q) const;
    ct::capsule_t to_child_sweep(const ct::capsule_t& q) const;
    ct::orbox_t to_child(const ct::orbox_t& q) const;
    ct::orbox_t to_child(const ct::aabox_t& q) const;
    ct::quadrangle_t to_child(const ct::quadrangle_t& q) const;
    ct::triangle_t to_child(const ct::triangle_t& q) const;
    // After a hit query of the child: the record carried back with `world`, named after this
    // node; the result unchanged.
    bool hit_to_parent(bool hit, ct::hit_t* record) const;
    // Around a collect of the child: the matrix pushed for the filter (when asked), then every
    // shape the child appended moved into the parent space and owned by this node, and the
    // collector's bounds grown by them in the parent space.
    template <class Call>
    HRESULT collect_to_parent(ct::shape_collector_t* c, bool push_matrix, Call call);
};

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
