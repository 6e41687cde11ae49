// The pre-tests and one-shape helpers that the nodes holding shapes share.
#include "ct/qel_ct_shape.h"

#if KOVRA_OPTIMIZED

#include <cmath>

#include "ct/qel_ct_collector.h"
#include "ct/qel_ct_primitive.h"
#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;

namespace ct {

// Screens queries against one shape in order: the mask bits, a box test chosen by the query's
// type, then the shape's own exact test, which collect_bound leaves out. The collecting forms also
// ask an optional filter object before pushing the shape. Sweep helpers build a capsule from a
// start and a displacement, or cut a query short at a hit. The member templates are instantiated
// explicitly at the end, so a new query type needs an entry there as well as a pre-test.
bool bounds_pretest(const aabox_t& box, const sphere_t& q)
{
    // Clamping the centre to the box gives the box point nearest to it; touching counts. For half
    // extents 1 at the origin and a sphere at (3, 0, 0) of radius 2, k is (1, 0, 0) and 4 <= 4
    // passes.
    const v4 k = vmin(vmax(q.center, box.center - box.extent), box.center + box.extent);
    return len_sq(k - q.center) <= q.center.w * q.center.w;
}
bool bounds_pretest(const aabox_t& box, const aabox_t& q) { return within3(box.center - q.center, box.extent + q.extent); }
bool bounds_pretest(const aabox_t& box, const capsule_t& q) { return ct_test_aabox_capsule(box, q); }
bool bounds_pretest(const aabox_t& box, const segment_t& q) { return overlap_aabox_segment(q, box); }
bool bounds_pretest(const aabox_t& box, const orbox_t& q) { return ct_test_aabox_orbox(box, q); }
bool bounds_pretest(const aabox_t& box, const quadrangle_t& q) { return ct_test_aabox_quadrangle(box, q); }
bool bounds_pretest(const aabox_t& box, const triangle_t& q) { return ct_test_aabox_triangle(box, q); }

void clear_hit(hit_t* hit)
{
    *hit = hit_t{};
    // position.w is the distance along the query, so a cleared hit lies farther than any real one.
    hit->position.w = kFltMax;
}

// Copies all four lanes: position.w becomes end.w, the segment's length, so the hit must carry its
// distance there.
void shorten_to_hit(segment_t& q, const hit_t& hit) { q.end = hit.position; }

void shorten_to_hit(capsule_t& q, const hit_t& hit)
{
    // A capsule also stores its displacement, so the whole sweep is rebuilt; the radius survives
    // in q.start.w.
    ct_make_sweep(&q, q.start, with_w(hit.position - q.start, 0.0f));
}

}  // namespace ct

// The caller sets the radius in out->start.w beforehand, since it is read here and kept. A
// displacement of (3, 0, 4) gives direction (0.6, 0, 0.8) and end.w 5.
void ct_make_sweep(ct::capsule_t* out, v4 start, v4 displacement)
{
    if (!std::isfinite(displacement.x) || !std::isfinite(displacement.y) || !std::isfinite(displacement.z))
        nretail_assert(kVectorMathPath, 1474);
    const v4 d = with_w(displacement, 0.0f);
    const float len2 = dot(d, d);
    const float r0 = 1.0f / std::sqrt(len2);
    // One Newton step sharpens the reciprocal root. A zero or infinite length makes r NaN, which
    // the direction below turns into zero.
    const float r = (3.0f - len2 * r0 * r0) * (r0 * 0.5f);
    out->start = with_w(start, out->start.w);
    out->direction = std::isfinite(r) ? with_w(d * r, 0.0f) : v4{};
    out->end = with_w(out->start + d, std::sqrt(len2));
    out->displacement = d;
}

template <class Q>
bool ct_shape::check_collision(const Q& q, uint32_t filter) const
{
    // One shared bit is enough to pass, and a filter of 0 matches nothing.
    return (filter & mask) && ct::bounds_pretest(bounds, q) && collision(q);
}

template <class Q>
bool ct_shape::check_collision(ct::hit_t& hit, const Q& q, uint32_t filter) const
{
    // Cleared before the tests, so a query stopped by mask or bounds doesn't leave an earlier hit
    // behind.
    ct::clear_hit(&hit);
    return (filter & mask) && ct::bounds_pretest(bounds, q) && collision(hit, q);
}

template <class Q>
bool ct_shape::check_intersect(const Q& q, uint32_t filter) const
{
    return (filter & mask) && ct::bounds_pretest(bounds, q) && intersect(q);
}

template <class Q>
HRESULT ct_shape::collect_bound(ct::shape_collector_t& c, ct::shape_filter* f, const Q& q, uint32_t filter) const
{
    // 1 means not collected; as an HRESULT it is still a success code.
    if (!(filter & mask) || !ct::bounds_pretest(bounds, q)) return 1;
    if (f && !f->accept(this, c.stack.top)) return 1;
    return c.push(this);
}

template <class Q>
HRESULT ct_shape::collect(ct::shape_collector_t& c, ct::shape_filter* f, const Q& q, uint32_t filter) const
{
    // The exact test runs before the filter object, so accept sees only shapes that intersect.
    if (!(filter & mask) || !ct::bounds_pretest(bounds, q) || !intersect(q)) return 1;
    if (f && !f->accept(this, c.stack.top)) return 1;
    return c.push(this);
}

template bool ct_shape::check_collision(const ct::sphere_t&, uint32_t) const;
template bool ct_shape::check_collision(const ct::capsule_t&, uint32_t) const;
template bool ct_shape::check_collision(const ct::segment_t&, uint32_t) const;
template bool ct_shape::check_collision(ct::hit_t&, const ct::sphere_t&, uint32_t) const;
template bool ct_shape::check_collision(ct::hit_t&, const ct::capsule_t&, uint32_t) const;
template bool ct_shape::check_collision(ct::hit_t&, const ct::segment_t&, uint32_t) const;
template bool ct_shape::check_intersect(const ct::quadrangle_t&, uint32_t) const;
template bool ct_shape::check_intersect(const ct::triangle_t&, uint32_t) const;
template bool ct_shape::check_intersect(const ct::capsule_t&, uint32_t) const;
template bool ct_shape::check_intersect(const ct::segment_t&, uint32_t) const;
template bool ct_shape::check_intersect(const ct::orbox_t&, uint32_t) const;
template bool ct_shape::check_intersect(const ct::aabox_t&, uint32_t) const;
template bool ct_shape::check_intersect(const ct::sphere_t&, uint32_t) const;
#define KOVRA_CT_COLLECT(Q)                                                                                        \
    template HRESULT ct_shape::collect(ct::shape_collector_t&, ct::shape_filter*, const Q&, uint32_t) const;       \
    template HRESULT ct_shape::collect_bound(ct::shape_collector_t&, ct::shape_filter*, const Q&, uint32_t) const;
KOVRA_CT_COLLECT(ct::quadrangle_t)
KOVRA_CT_COLLECT(ct::triangle_t)
KOVRA_CT_COLLECT(ct::capsule_t)
KOVRA_CT_COLLECT(ct::segment_t)
KOVRA_CT_COLLECT(ct::orbox_t)
KOVRA_CT_COLLECT(ct::aabox_t)
KOVRA_CT_COLLECT(ct::sphere_t)
#undef KOVRA_CT_COLLECT

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
