// The primitive nodes: one embedded shape, its bounds as the node's, and the generic query
// forms (exclusion, mask, bounds pre-test, then the shape).
#include "ct/qel_ct_node_primitive.h"

#if KOVRA_OPTIMIZED

#include <cmath>
#include <cstring>
#include <new>

#include "ct/qel_ct_collector.h"
#include "qel_ct_node_forward.h"
#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;

// A fresh node can't answer queries yet: slot_ holds only zero bytes, not a shape. A derived
// initialize must construct the shape in place, fill it and then call adopt_shape. shape_count is
// fixed at 1, which is why the index arguments further down accept 0 alone.
ct_node_primitive::ct_node_primitive(uint32_t kind_word)
{
    kind = kind_word;
    shape_count = 1;
    std::memset(slot_, 0, sizeof slot_);
}

// Copies the shape's mask and bounds up to the node. Call it after the shape's own initialize,
// since the queries below test the node's copies first and would reject or pass on stale values
// otherwise. A later change to the shape's mask or bounds doesn't reach the node until this runs
// again.
void ct_node_primitive::adopt_shape()
{
    mask = shape()->mask;
    bounds = shape()->bounds;
}

// The tests run in this order and stop at the first failure, so the shape is reached last. Masks
// match on one shared bit: a node mask of 0x6 meets a query mask of 0x2 but not 0x1, and a query
// mask of 0 matches nothing.
template <class Q>
bool ct_node_primitive::query_collision(const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    return !excluded(exclude) && (mask & query_mask) && ct::bounds_pretest(bounds, q) && shape()->collision(q);
}

template <class Q>
bool ct_node_primitive::query_hit(ct::hit_t* hit, const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    // Clearing comes before the early returns, so a query rejected by exclusion, mask or bounds
    // doesn't leave an earlier result in the record.
    ct::clear_hit(hit);
    if (excluded(exclude) || !(mask & query_mask) || !ct::bounds_pretest(bounds, q)) return false;
    if (!shape()->collision(*hit, q)) return false;
    // Stores the handle's bit pattern in the float lane, not its numeric value, because a
    // conversion to float could round it. Readers must copy the bits back out the same way.
    std::memcpy(&hit->contact.w, &handle, sizeof handle);
    hit->normal.w = 0.0f;  // the shape's index within the node
    return true;
}

template <class Q>
bool ct_node_primitive::query_intersect(const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    return !excluded(exclude) && (mask & query_mask) && ct::bounds_pretest(bounds, q) && shape()->intersect(q);
}

// Stops at the bounds, so true means the query may touch the shape, not that it does.
template <class Q>
bool ct_node_primitive::query_bounds(const Q& q, uint64_t exclude, uint32_t query_mask) const
{
    return !excluded(exclude) && (mask & query_mask) && ct::bounds_pretest(bounds, q);
}

// Unlike the other forms, this one skips the node's mask and bounds tests and hands query_mask to
// the shape. An excluded node returns 1, which is a success code for an HRESULT, so a caller
// testing for failure goes on with its other nodes.
template <class Q>
HRESULT ct_node_primitive::query_collect(ct::shape_collector_t* c, ct::shape_filter* f, const Q& q, uint64_t exclude,
                                         uint32_t query_mask, bool bounds_only) const
{
    if (excluded(exclude)) return 1;
    return bounds_only ? shape()->collect_bound(*c, f, q, query_mask) : shape()->collect(*c, f, q, query_mask);
}

// Copies the whole slot, whatever the size of the shape in it, so buffer needs room for sizeof
// slot_ bytes and alignment fit for a shape. The result points into the caller's buffer: changing
// it leaves the node as it was. With another index the buffer stays untouched.
ct_shape* ct_node_primitive::get_shape(void* buffer, uint32_t index)
{
    if (index != 0) return nullptr;
    std::memcpy(buffer, slot_, sizeof slot_);
    return static_cast<ct_shape*>(buffer);
}

// Either output pointer may be null to skip that value. A non-zero index fails before anything is
// written.
HRESULT ct_node_primitive::get_shape_info(uint32_t* attribute, uint32_t* shape_mask, uint32_t index)
{
    if (index != 0) return E_FAIL;
    if (attribute) *attribute = shape()->attribute();
    if (shape_mask) *shape_mask = shape()->mask;
    return 0;
}

KOVRA_CT_NODE_FORWARDS(ct_node_primitive)

// ---- the six classes ----------------------------------------------------------------------------

namespace {

bool finite(float f) { return std::isfinite(f); }
bool finite3(v4 v) { return finite(v.x) && finite(v.y) && finite(v.z); }
bool finite4(v4 v) { return finite3(v) && finite(v.w); }
// An exact comparison with no tolerance: -0.0 counts as zero, a tiny value such as 1e-30 doesn't,
// and NaN compares false.
bool zero4(v4 v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && v.w == 0.0f; }


}  // namespace

// Quadrangle and triangle share kind 0x102, so kind alone can't tell the two apart; the other four
// classes each have their own value.
ct_node_primitive_quadrangle::ct_node_primitive_quadrangle() : ct_node_primitive(0x102) {}
ct_node_primitive_triangle::ct_node_primitive_triangle() : ct_node_primitive(0x102) {}
ct_node_primitive_aabox::ct_node_primitive_aabox() : ct_node_primitive(0x103) {}
ct_node_primitive_orbox::ct_node_primitive_orbox() : ct_node_primitive(0x104) {}
ct_node_primitive_sphere::ct_node_primitive_sphere() : ct_node_primitive(0x105) {}
ct_node_primitive_capsule::ct_node_primitive_capsule() : ct_node_primitive(0x106) {}

ct_node_primitive_quadrangle* ct_node_primitive_quadrangle::create(const ct::quadrangle_t& q, uint32_t attribute,
                                                                   uint32_t mask, uint32_t word)
{
    return ct_create_node<ct_node_primitive_quadrangle>(q, attribute, mask, word);
}

HRESULT ct_node_primitive_quadrangle::initialize(const ct::quadrangle_t& q, uint32_t attribute, uint32_t m,
                                                 uint32_t word)
{
    if (!finite3(q.normal) || !finite4(q.v[0]) || !finite3(q.v[1]) || !finite3(q.v[2]) || !finite3(q.v[3]))
        nretail_assert("sdk/qel_lib4/source/ct/qel_ct_node_primitive_quadrangle", 33);
    // An all-zero normal gives no plane to test against. Refusing it here, ahead of the placement
    // new, leaves the slot zeroed and the node's mask and bounds unadopted.
    if (zero4(q.normal)) return E_FAIL;
    // The shape is built inside the node's own storage, so it needs no separate allocation.
    // Construction must come before the cast and initialize on the next line, which need a live
    // object there.
    new (own_shape()) ct_shape_quadrangle();
    static_cast<ct_shape_quadrangle*>(own_shape())->initialize(q, attribute, m, word);
    adopt_shape();
    return 0;
}

ct_node_primitive_triangle* ct_node_primitive_triangle::create(const ct::triangle_t& t, uint32_t attribute,
                                                               uint32_t mask, uint32_t word)
{
    return ct_create_node<ct_node_primitive_triangle>(t, attribute, mask, word);
}

HRESULT ct_node_primitive_triangle::initialize(const ct::triangle_t& t, uint32_t attribute, uint32_t m, uint32_t word)
{
    if (!finite3(t.normal) || !finite4(t.v[0]) || !finite3(t.v[1]) || !finite3(t.v[2]))
        nretail_assert("sdk/qel_lib4/source/ct/qel_ct_node_primitive_triangle", 32);
    if (zero4(t.normal)) return E_FAIL;
    new (own_shape()) ct_shape_triangle();
    static_cast<ct_shape_triangle*>(own_shape())->initialize(t, attribute, m, word);
    adopt_shape();
    return 0;
}

ct_node_primitive_aabox* ct_node_primitive_aabox::create(const ct::aabox_t& box, uint32_t attribute, uint32_t mask)
{
    return ct_create_node<ct_node_primitive_aabox>(box, attribute, mask);
}

// Has no failure return: a box with zero extent is accepted. The center is checked in all four
// lanes because w carries data too; the scaled instance, for one, stores the length of the extent
// there.
HRESULT ct_node_primitive_aabox::initialize(const ct::aabox_t& box, uint32_t attribute, uint32_t m)
{
    if (!finite4(box.center) || !finite3(box.extent)) nretail_assert("sdk/qel_lib4/source/ct/qel_ct_node_primitive_aabox", 33);
    new (own_shape()) ct_shape_aabox();
    static_cast<ct_shape_aabox*>(own_shape())->initialize(box, attribute, m);
    adopt_shape();
    return 0;
}

ct_node_primitive_orbox* ct_node_primitive_orbox::create(const ct::orbox_t& box, uint32_t attribute, uint32_t mask)
{
    return ct_create_node<ct_node_primitive_orbox>(box, attribute, mask);
}

HRESULT ct_node_primitive_orbox::initialize(const ct::orbox_t& box, uint32_t attribute, uint32_t m)
{
    if (!finite4(box.center) || !finite3(box.extent) || !finite4(box.orientation))
        nretail_assert("sdk/qel_lib4/source/ct/qel_ct_node_primitive_orbox", 33);
    new (own_shape()) ct_shape_orbox();
    static_cast<ct_shape_orbox*>(own_shape())->initialize(box, attribute, m);
    adopt_shape();
    return 0;
}

ct_node_primitive_sphere* ct_node_primitive_sphere::create(const ct::sphere_t& sphere, uint32_t attribute, uint32_t mask)
{
    return ct_create_node<ct_node_primitive_sphere>(sphere, attribute, mask);
}

HRESULT ct_node_primitive_sphere::initialize(const ct::sphere_t& sphere, uint32_t attribute, uint32_t m)
{
    if (!finite4(sphere.center)) nretail_assert("sdk/qel_lib4/source/ct/qel_ct_node_primitive_sphere", 33);
    new (own_shape()) ct_shape_sphere();
    static_cast<ct_shape_sphere*>(own_shape())->initialize(sphere, attribute, m);
    adopt_shape();
    return 0;
}

ct_node_primitive_capsule* ct_node_primitive_capsule::create(const ct::capsule_t& capsule, uint32_t attribute,
                                                             uint32_t mask)
{
    return ct_create_node<ct_node_primitive_capsule>(capsule, attribute, mask);
}

// The w of end matters as much as its position: the scaled instance's sweep multiplies direction
// by it to get the displacement.
HRESULT ct_node_primitive_capsule::initialize(const ct::capsule_t& capsule, uint32_t attribute, uint32_t m)
{
    if (!finite4(capsule.start) || !finite3(capsule.direction) || !finite4(capsule.end))
        nretail_assert("sdk/qel_lib4/source/ct/qel_ct_node_primitive_capsule", 33);
    new (own_shape()) ct_shape_capsule();
    static_cast<ct_shape_capsule*>(own_shape())->initialize(capsule, attribute, m);
    adopt_shape();
    return 0;
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
