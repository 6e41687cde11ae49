// SDK collision library: the primitive nodes, each holding exactly one shape embedded in the
// node. Every query rejects by exclusion group and mask, tests the node's bounds, and only then
// asks the shape.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstdint>

#include "ct/qel_ct_node.h"
#include "ct/qel_ct_shape.h"

namespace qel {

class ct_node_primitive : public ct_node {
public:
    // The embedded shape.
    const ct_shape* shape() const { return reinterpret_cast<const ct_shape*>(slot_); }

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

protected:
    // Shape count 1 and the class's kind word.
    explicit ct_node_primitive(uint32_t kind_word);
    ct_shape* own_shape() { return reinterpret_cast<ct_shape*>(slot_); }
    // The node's mask and bounds, those of its shape.
    void adopt_shape();

private:
    bool excluded(uint64_t exclude) const { return (exclude >> ((shape()->word >> 22) & 63)) & 1; }
    template <class Q>
    bool query_collision(const Q& q, uint64_t exclude, uint32_t query_mask);
    template <class Q>
    bool query_hit(ct::hit_t* hit, const Q& q, uint64_t exclude, uint32_t query_mask);
    template <class Q>
    bool query_intersect(const Q& q, uint64_t exclude, uint32_t query_mask);
    template <class Q>
    bool query_bounds(const Q& q, uint64_t exclude, uint32_t query_mask);
    template <class Q>
    HRESULT query_collect(ct::shape_collector_t* c, ct::shape_filter* f, const Q& q, uint64_t exclude,
                          uint32_t query_mask, bool bounds_only);

    alignas(16) unsigned char slot_[128];
};

// The face nodes: a record whose normal is zero in all four lanes gives no node; the caller's
// word keeps its bits above the kind (the group among them). Non-finite lanes are reported.
class ct_node_primitive_quadrangle : public ct_node_primitive {
public:
    static ct_node_primitive_quadrangle* create(const ct::quadrangle_t& q, uint32_t attribute, uint32_t mask,
                                                uint32_t word);
    HRESULT initialize(const ct::quadrangle_t& q, uint32_t attribute, uint32_t mask, uint32_t word);
    ct_node_primitive_quadrangle();
};

class ct_node_primitive_triangle : public ct_node_primitive {
public:
    static ct_node_primitive_triangle* create(const ct::triangle_t& t, uint32_t attribute, uint32_t mask,
                                              uint32_t word);
    HRESULT initialize(const ct::triangle_t& t, uint32_t attribute, uint32_t mask, uint32_t word);
    ct_node_primitive_triangle();
};

// The solid nodes never fail; their group is 0.
class ct_node_primitive_aabox : public ct_node_primitive {
public:
    static ct_node_primitive_aabox* create(const ct::aabox_t& box, uint32_t attribute, uint32_t mask);
    HRESULT initialize(const ct::aabox_t& box, uint32_t attribute, uint32_t mask);
    ct_node_primitive_aabox();
};

class ct_node_primitive_orbox : public ct_node_primitive {
public:
    static ct_node_primitive_orbox* create(const ct::orbox_t& box, uint32_t attribute, uint32_t mask);
    HRESULT initialize(const ct::orbox_t& box, uint32_t attribute, uint32_t mask);
    ct_node_primitive_orbox();
};

class ct_node_primitive_sphere : public ct_node_primitive {
public:
    static ct_node_primitive_sphere* create(const ct::sphere_t& sphere, uint32_t attribute, uint32_t mask);
    HRESULT initialize(const ct::sphere_t& sphere, uint32_t attribute, uint32_t mask);
    ct_node_primitive_sphere();
};

class ct_node_primitive_capsule : public ct_node_primitive {
public:
    static ct_node_primitive_capsule* create(const ct::capsule_t& capsule, uint32_t attribute, uint32_t mask);
    HRESULT initialize(const ct::capsule_t& capsule, uint32_t attribute, uint32_t mask);
    ct_node_primitive_capsule();
};

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
