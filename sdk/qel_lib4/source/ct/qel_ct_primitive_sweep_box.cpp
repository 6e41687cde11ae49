// Collision primitives: an axis-aligned box moving by its displacement against another box
// (which may move too), an oriented box, or a plane: the first moment of contact as a fraction
// of the displacement.
#include "ct/qel_ct_primitive.h"

#if KOVRA_OPTIMIZED

#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;

namespace {

// Signs of a normal's components (+1 for zero) times the half extents: the offset from the
// centre to the corner that leads along the normal.
v4 box_signed_extent(v4 n, v4 h)
{
    return {n.x >= 0.0f ? h.x : -h.x, n.y >= 0.0f ? h.y : -h.y, n.z >= 0.0f ? h.z : -h.z, 0.0f};
}

// Axes of a unit normal whose component is within 2^-16 of zero; *other is the last axis that
// is not.
int box_zero_axes(v4 n, int* zero, int* other)
{
    int count = 0;
    *zero = *other = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(lane(n, i)) <= kEps16) {
            ++count;
            *zero = i;
        } else {
            *other = i;
        }
    }
    return count;
}

// A box (centre c, half extents h) at the moment its leading feature reaches a face of the
// other box (a plane with normal n): the contact point when that feature meets the face.
// k = 0: the leading corner inside the face; 1: the leading edge clipped by the face;
// 2: the face reached clipped by this box's face toward it.
enum box_feature_result { box_no_contact, box_contact, box_corner_outside };

box_feature_result box_feature_contact(v4* contact, v4 p, v4 h, const ct::quadrangle_t& face)
{
    const v4 n = face.normal;
    int zero, other;
    const int k = box_zero_axes(n, &zero, &other);
    const v4 corner = p - box_signed_extent(n, h);
    if (k == 0) {
        if (!ct_point_in_quadrangle(corner, face)) return box_corner_outside;
        *contact = corner;
        return box_contact;
    }
    if (k == 1) {
        v4 far = corner;
        set_lane(&far, zero, lane(p, zero) + (lane(n, zero) >= 0.0f ? lane(h, zero) : -lane(h, zero)));
        return ct_clip_segment_quadrangle(contact, make_segment(corner, far), face) ? box_contact : box_no_contact;
    }
    if (k == 2) {
        ct::quadrangle_t own;
        ct_aabox_face(&own, ct::aabox_t{p, h}, lane(n, other) > 0.0f ? 2 * other + 1 : 2 * other);
        return ct_clip_quadrangle_quadrangle(contact, face, own) ? box_contact : box_no_contact;
    }
    return box_no_contact;
}

// The time at which a box of half extents h at c, moving by dv, reaches the plane of a face
// (normal n, distance df) from its outer side; false when the face is skipped.
bool box_face_time(float* t_out, v4 n, float df, v4 c, v4 h, v4 dv)
{
    float dn = dot(n, dv);
    if (!(dn <= kEps15) || dn == 0.0f) return false;
    float t = (dot(vabs(n), h) + df - dot(n, c)) / dn;
    if (!(t >= 0.0f && t <= 1.0f)) return false;
    *t_out = t;
    return true;
}

}  // namespace

int ct_sweep_aabox_aabox(v4* pos_a, v4* pos_b, v4* time, const ct::moving_aabox_t& a, const ct::moving_aabox_t& b)
{
    if (within3(a.center - b.center, a.extent + b.extent)) {
        *pos_a = a.center;
        *pos_b = b.center;
        *time = splat(0.0f);
        return 2;
    }
    const v4 v = b.displacement - a.displacement;
    const v4 min_a = a.center - a.extent, max_a = a.center + a.extent;
    const v4 min_b = b.center - b.extent, max_b = b.center + b.extent;
    float first = -kFltMax, last = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float vi = lane(v, i), lo_a = lane(min_a, i), hi_a = lane(max_a, i);
        const float lo_b = lane(min_b, i), hi_b = lane(max_b, i);
        if ((hi_a < lo_b && vi >= 0.0f) || (hi_b < lo_a && vi <= 0.0f)) return 0;
        const float inv = vi != 0.0f ? 1.0f / vi : 0.0f;
        float enter = 0.0f, leave = 1.0f;
        if (vi < 0.0f && hi_a < lo_b) enter = (hi_a - lo_b) * inv;
        else if (vi > 0.0f && hi_b < lo_a) enter = (lo_a - hi_b) * inv;
        if (vi < 0.0f && lo_a < hi_b) leave = (lo_a - hi_b) * inv;
        else if (vi > 0.0f && lo_b < hi_a) leave = (hi_a - lo_b) * inv;
        first = fmax1(first, enter);
        last = fmin1(last, leave);
    }
    if (first < 0.0f || last < first) return 0;
    *pos_a = a.center + a.displacement * first;
    *pos_b = b.center + b.displacement * first;
    *time = splat(first);
    return 1;
}

int ct_sweep_aabox_plane(v4* pos, v4* contact, v4* time, const ct::moving_aabox_t& box, const ct::plane_t& plane)
{
    const v4 c = box.center, h = box.extent, n = plane.normal;
    const float d = plane.point.w;
    const float r = dot(vabs(n), h);
    const float s = dot(n, c) - d;
    if (std::fabs(s) <= r) {
        *time = splat(0.0f);
        *pos = c;
        v4 l = mul(n, h);
        v4 p1 = c + l, p2 = c - l;
        float m1 = d - dot(n, p1), m2 = d - dot(n, p2);
        *contact = std::fabs(m1) >= std::fabs(m2) ? p2 + n * m2 : p1 + n * m1;
        return 2;
    }
    const float sigma = s >= 0.0f ? 1.0f : -1.0f;
    const v4 n1 = n * sigma;
    const float den = dot(n1, box.displacement);
    if (!(den <= -kEps15)) return 0;
    float t = divs(sigma * d + r - dot(n1, c), den);
    if (!(t >= 0.0f && t <= 1.0f)) return 0;
    v4 p = c + box.displacement * t;
    v4 k = p - box_signed_extent(n1, h);
    // Axes along which the normal has no component keep the centre's coordinate.
    for (int i = 0; i < 3; ++i)
        if (lane(n1, i) == 0.0f) set_lane(&k, i, lane(p, i));
    *pos = p;
    *contact = k;
    *time = splat(t);
    return 1;
}

int ct_sweep_aabox_orbox(v4* pos, v4* contact, v4* time, const ct::moving_aabox_t& box, const ct::orbox_t& o)
{
    const v4 c = box.center, h = box.extent, dv = box.displacement, oc = o.center;
    ct::aabox_t bounds;
    ct::orbox_bounds(o, &bounds);
    if (!within3(c - bounds.center, h + bounds.extent)) {
        ct::moving_aabox_t still{bounds.center, bounds.extent, {0.0f, 0.0f, 0.0f, 0.0f}};
        v4 pa, pb, t;
        if (ct_sweep_aabox_aabox(&pa, &pb, &t, box, still) == 0) return 0;
    }
    if (ct_test_aabox_orbox(ct::aabox_t{c, h}, o)) {
        *time = splat(0.0f);
        *pos = c;
        *contact = ct::orbox_closest_point(c, o);
        return 2;
    }

    // The faces of the oriented box met by the moving box's leading feature.
    ct::quadrangle_t remembered[3];
    int remembered_count = 0;
    for (int f = 0; f < 6; ++f) {
        ct::quadrangle_t face;
        ct_orbox_face(&face, o, f);
        float t;
        if (!box_face_time(&t, face.normal, face.v[0].w, c, h, dv)) continue;
        v4 p = c + dv * t;
        box_feature_result res = box_feature_contact(contact, p, h, face);
        if (res == box_contact) {
            *pos = p;
            *time = splat(t);
            return 1;
        }
        if (res == box_corner_outside && remembered_count < 3) remembered[remembered_count++] = face;
    }

    // The faces of the moving box, in the oriented box's frame about its centre, where the
    // oriented box is axis-aligned and moves by the opposite displacement.
    const frame fr = frame_of(o.orientation);
    const v4 q = o.orientation;
    const ct::orbox_t moved{with_w(oc + fr.to_local(c - oc), c.w), h, {-q.x, -q.y, -q.z, q.w}};
    const v4 dv_local = fr.to_local(-dv);
    for (int f = 0; f < 6; ++f) {
        ct::quadrangle_t face;
        ct_orbox_face(&face, moved, f);
        float t;
        if (!box_face_time(&t, face.normal, face.v[0].w, oc, o.extent, dv_local)) continue;
        v4 qc = oc + dv_local * t;
        v4 p;
        if (box_feature_contact(&p, qc, o.extent, face) != box_contact) continue;
        *contact = oc + fr.to_world(p - dv_local * t - oc);
        *pos = c + dv * t;
        *time = splat(t);
        return 1;
    }

    // The faces whose plane a corner reached outside the face: the general search.
    bool found = false;
    float best = kFltMax;
    *time = splat(best);
    for (int i = 0; i < remembered_count; ++i) {
        v4 fc, fk, ft;
        if (ct_sweep_aabox_quadrangle_features(&fc, &fk, &ft, box, remembered[i]) == 0 || !(ft.x < best)) continue;
        best = ft.x;
        *pos = fc;
        *contact = fk;
        *time = ft;
        found = true;
    }
    return found ? 1 : 0;
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
