// SDK collision library: the collision shapes. A shape is one piece of geometry in a fixed
// 128-byte, 16-aligned object with a virtual interface; it points nowhere else, so a byte copy
// is a complete shape. Queries are one-sided for `collision` (faces are hit from the side their
// normal points to, solids only from outside) and two-sided for `intersect` (touching counts).
#pragma once

#if KOVRA_OPTIMIZED

#include <cstddef>
#include <cstdint>

#include "ct/qel_ct_records.h"

namespace qel {

class cgs_device_context;

namespace ct {

struct shape_collector_t;

// The bounding-box pre-test of a query against a box {centre, half extents}: the cheap test
// every node query and shape helper runs before the shape's own (touching passes).
bool bounds_pretest(const aabox_t& box, const sphere_t& q);
bool bounds_pretest(const aabox_t& box, const aabox_t& q);
bool bounds_pretest(const aabox_t& box, const capsule_t& q);
bool bounds_pretest(const aabox_t& box, const segment_t& q);
bool bounds_pretest(const aabox_t& box, const orbox_t& q);
bool bounds_pretest(const aabox_t& box, const quadrangle_t& q);
bool bounds_pretest(const aabox_t& box, const triangle_t& q);

// Clears a hit record: every field zero, the distance FLT_MAX.
void clear_hit(hit_t* hit);

// After a nearer hit a nearest-hit search goes on with the query cut at the hit: a segment
// ends at the hit position (its distance the length), a sweep is rebuilt from its start to the
// hit position, a sphere stays.
void shorten_to_hit(segment_t& q, const hit_t& hit);
void shorten_to_hit(capsule_t& q, const hit_t& hit);
inline void shorten_to_hit(sphere_t&, const hit_t&) {}

}  // namespace ct

// Shape word: bits 0-3 the kind, 4-21 the index within the node, 22-27 the exclusion group,
// 28-31 carried unchanged.
enum : uint32_t {
    CT_SHAPE_TRIANGLE = 1,
    CT_SHAPE_QUADRANGLE = 2,
    CT_SHAPE_AABOX = 3,
    CT_SHAPE_ORBOX = 4,
    CT_SHAPE_SPHERE = 5,
    CT_SHAPE_CAPSULE = 6,
    CT_SHAPE_CUSTOM = 7,
};

class alignas(16) ct_shape {
public:
    // Exact overlap with a query solid or polygon.
    virtual bool intersect(const ct::quadrangle_t& q) const = 0;
    virtual bool intersect(const ct::triangle_t& t) const = 0;
    virtual bool intersect(const ct::capsule_t& c) const = 0;
    virtual bool intersect(const ct::segment_t& s) const = 0;
    virtual bool intersect(const ct::orbox_t& b) const = 0;
    virtual bool intersect(const ct::aabox_t& b) const = 0;
    virtual bool intersect(const ct::sphere_t& s) const = 0;
    // Whether a static sphere, a moving sphere (the capsule's start sphere swept along its
    // direction for its length) or a ray (the segment) hits the shape.
    virtual bool collision(const ct::sphere_t& s) const = 0;
    virtual bool collision(const ct::capsule_t& c) const = 0;
    virtual bool collision(const ct::segment_t& s) const = 0;
    // The same decisions; a hit fills the record (flags, kind, attribute, contact, normal,
    // position and distance; the caller cleared it and sets the w lanes of contact and normal).
    virtual bool collision(ct::hit_t& hit, const ct::sphere_t& s) const = 0;
    virtual bool collision(ct::hit_t& hit, const ct::capsule_t& c) const = 0;
    virtual bool collision(ct::hit_t& hit, const ct::segment_t& s) const = 0;
    // Moves the geometry by a rigid matrix (or one with a uniform scale), rebuilds the bounds
    // and clears the owner handle.
    virtual void transform(const mm::float4x4& m) = 0;
    virtual void transform_scaled(const mm::float4x4& m) = 0;
    virtual void debug_draw(cgs_device_context* context, uint32_t colour, uint32_t attribute_mask,
                            uint32_t attribute_value) const = 0;
    // Shapes own no memory.
    virtual ~ct_shape() = default;

    // One shape at a time: the filter against the shape's mask, the query's pre-test against
    // the shape's own bounds, then the shape's operation of that kind. The hit form clears the
    // record first. Defined for the query kinds of the matching virtual operations.
    template <class Q>
    bool check_collision(const Q& q, uint32_t filter) const;
    template <class Q>
    bool check_collision(ct::hit_t& hit, const Q& q, uint32_t filter) const;
    template <class Q>
    bool check_intersect(const Q& q, uint32_t filter) const;
    // The same tests (collect: the exact test too), then the filter object when there is one,
    // asked with the collector's current matrix, then a push: 0 pushed, 1 not taken, E_FAIL
    // the collector was full.
    template <class Q>
    HRESULT collect(ct::shape_collector_t& c, ct::shape_filter* f, const Q& q, uint32_t filter) const;
    template <class Q>
    HRESULT collect_bound(ct::shape_collector_t& c, ct::shape_filter* f, const Q& q, uint32_t filter) const;

    uint32_t kind() const { return word & 15; }
    uint32_t attribute() const { return geometry.words[19]; }
    uint32_t owner() const;
    void set_owner(uint32_t handle);

    // The geometry of the kind, in the 80 bytes after the bounds; the attribute is the last word
    // of the object (for a quadrangle the w lane of v3).
    union geometry_t {
        ct::quadrangle_t quadrangle;
        ct::triangle_t triangle;
        ct::aabox_t aabox;
        ct::orbox_t orbox;
        ct::sphere_t sphere;
        ct::segment_t capsule;  // the first 48 bytes of a capsule record
        uint32_t words[20];
    };

    uint32_t word;       // 8
    uint32_t mask;       // 12 the query mask
    ct::aabox_t bounds;  // 16 centre (w: bounding radius), half extents (w: the owner node's handle)
    geometry_t geometry;  // 48

protected:
    ct_shape() : word(0), mask(0), bounds{}, geometry{} {}
    void set_attribute(uint32_t attribute) { geometry.words[19] = attribute; }
};
static_assert(sizeof(ct_shape) == 128 && alignof(ct_shape) == 16);

// The seventeen operations as each shape class declares them.
#define KOVRA_CT_SHAPE_OPERATIONS                                                                  \
    bool intersect(const ct::quadrangle_t& q) const override;                                      \
    bool intersect(const ct::triangle_t& t) const override;                                        \
    bool intersect(const ct::capsule_t& c) const override;                                         \
    bool intersect(const ct::segment_t& s) const override;                                         \
    bool intersect(const ct::orbox_t& b) const override;                                           \
    bool intersect(const ct::aabox_t& b) const override;                                           \
    bool intersect(const ct::sphere_t& s) const override;                                          \
    bool collision(const ct::sphere_t& s) const override;                                          \
    bool collision(const ct::capsule_t& c) const override;                                         \
    bool collision(const ct::segment_t& s) const override;                                         \
    bool collision(ct::hit_t& hit, const ct::sphere_t& s) const override;                          \
    bool collision(ct::hit_t& hit, const ct::capsule_t& c) const override;                         \
    bool collision(ct::hit_t& hit, const ct::segment_t& s) const override;                         \
    void transform(const mm::float4x4& m) override;                                                \
    void transform_scaled(const mm::float4x4& m) override;                                         \
    void debug_draw(cgs_device_context* context, uint32_t colour, uint32_t attribute_mask,         \
                    uint32_t attribute_value) const override;

class ct_shape_quadrangle : public ct_shape {
public:
    KOVRA_CT_SHAPE_OPERATIONS
    // The record (its v3 w becomes the attribute), the filter mask and the word with the kind
    // bits set to 2; bounds from the corners, owner 0. The new shape word.
    uint32_t initialize(const ct::quadrangle_t& q, uint32_t attribute, uint32_t filter, uint32_t word);
};

class ct_shape_triangle : public ct_shape {
public:
    KOVRA_CT_SHAPE_OPERATIONS
    // As the quadrangle's, with the kind bits set to 1.
    uint32_t initialize(const ct::triangle_t& t, uint32_t attribute, uint32_t filter, uint32_t word);
};

class ct_shape_aabox : public ct_shape {
public:
    // The box becomes an oriented box (class, kind 4, geometry and bounds); index and group stay.
    KOVRA_CT_SHAPE_OPERATIONS
    // The record, the attribute and the filter mask; the word is the kind alone; the bounds are
    // the record itself (its own bounding radius).
    void initialize(const ct::aabox_t& box, uint32_t attribute, uint32_t filter);
};

class ct_shape_orbox : public ct_shape {
public:
    KOVRA_CT_SHAPE_OPERATIONS
    void initialize(const ct::orbox_t& box, uint32_t attribute, uint32_t filter);
};

class ct_shape_sphere : public ct_shape {
public:
    // The centre moves (by the whole matrix for the scaled form too); the radius stays.
    KOVRA_CT_SHAPE_OPERATIONS
    void initialize(const ct::sphere_t& sphere, uint32_t attribute, uint32_t filter);
};

class ct_shape_capsule : public ct_shape {
public:
    KOVRA_CT_SHAPE_OPERATIONS
    // The first 48 bytes of the record (the axis with the radius in the start's w).
    void initialize(const ct::capsule_t& capsule, uint32_t attribute, uint32_t filter);
};

// The default class of application-defined shapes (kind 7): every operation that a derived
// class does not override reports itself and answers false.
class ct_shape_custom : public ct_shape {
public:
    ct_shape_custom() { word = CT_SHAPE_CUSTOM; }
    KOVRA_CT_SHAPE_OPERATIONS
};

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
