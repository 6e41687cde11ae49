// Collision primitives: an axis-aligned box moving by its displacement against a triangle or
// quadrangle. The cheap cases first (already touching; a single corner, edge or face of the
// box reaching the plane inside the polygon), then the general search over the leading faces
// of the box and the corners and edges of the polygon.
#include "ct/qel_ct_primitive.h"

#if KOVRA_OPTIMIZED

#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;

namespace {

// The edges of the box's leading faces: at most 3 faces of 4 edges.
struct leading_edges {
    ct::segment_t edge[12];
    int count = 0;
};

// Side plane of a polygon edge, absent for an edge of zero length or along the polygon's
// normal (its side normal has no direction).
struct edge_side {
    ct::segment_t edge;
    v4 normal;
    float distance;
    bool present;
};

template <class P>
int features_search(v4* center, v4* contact, v4* time, const ct::moving_aabox_t& box, const P& poly)
{
    constexpr int n = corners_of<P>;
    const v4 v = box.displacement;
    const ct::aabox_t start{box.center, box.extent};
    ct::quadrangle_t faces[3];
    int face_count = 0;
    leading_edges edges;
    for (int i = 0; i < 3; ++i) {
        float vi = lane(v, i);
        if (!(std::fabs(vi) > kEps16)) continue;
        ct::quadrangle_t& f = faces[face_count++];
        ct_aabox_face(&f, start, vi < 0.0f ? 2 * i + 1 : 2 * i);
        for (int k = 0; k < 4; ++k) edges.edge[edges.count++] = make_segment(f.v[k], f.v[(k + 1) % 4]);
    }
    if (face_count == 0) return 0;

    const float inv = rcps(max3(vabs(v)));
    float best = kFltMax;
    bool found = false;
    v4 best_contact{};

    // The polygon's corners travelling against the motion into the leading faces.
    const v4 back_dir = normalize_or_zero(-v);
    const float back_len = length(v);
    for (int fi = 0; fi < face_count; ++fi) {
        for (int j = 0; j < n; ++j) {
            const v4 c = poly.v[j];
            ct::segment_t back{c, back_dir, with_w(c - v, back_len)};
            v4 h;
            if (!ct_hit_segment_quadrangle(&h, back, faces[fi])) continue;
            float tau = max3(vabs(h - c)) * inv;
            if (tau < best) {
                best = tau;
                best_contact = c;
                found = true;
            }
        }
    }

    edge_side sides[n];
    for (int i = 0; i < n; ++i) {
        edge_side& sd = sides[i];
        sd.edge = make_segment(poly.v[i], poly.v[(i + 1) % n]);
        const v4 side = cross(poly.normal, poly.v[(i + 1) % n] - poly.v[i]);
        sd.present = has_direction(side);
        if (sd.present) {
            sd.normal = mm::normalize(side);
            sd.distance = dot(sd.normal, poly.v[i]);
        }
    }

    // The box's leading edges swept along the motion against the polygon's edges.
    const v4 u = mm::normalize(v);
    const v4 n_poly = poly.normal;
    const float d_poly = poly.v[0].w;
    for (int k = 0; k < edges.count; ++k) {
        const ct::segment_t& e = edges.edge[k];
        v4 w = normalize_or_zero(cross(u, e.direction));
        if (w.x == 0.0f && w.y == 0.0f && w.z == 0.0f) continue;  // parallel to the motion
        const float dw = dot(w, e.start);
        const v4 across = cross(w, e.direction);
        const float kk = dot(-u, e.direction);
        for (int i = 0; i < n; ++i) {
            const edge_side& sd = sides[i];
            if (!sd.present) continue;
            v4 line = cross(sd.normal, n_poly);
            float wl = dot(w, line);
            if (std::fabs(wl) <= kEps16) continue;
            // The point common to the swept plane, the side plane and the polygon's plane.
            v4 x = mm::div(line * dw + cross(w, sd.normal * d_poly - n_poly * sd.distance), splat(wl));
            if (dot(sd.edge.start - x, sd.edge.end - x) > 0.0f) continue;
            if (dot(x - v - e.start, across) < 0.0f) continue;
            if (std::fabs(kk) >= kParallelCos) continue;
            float sigma = (kk * dot(e.start - x, -u) + dot(x - e.start, e.direction)) * rcps(1.0f - kk * kk);
            v4 q = e.start + e.direction * sigma;
            if (dot(e.start - q, e.end - q) > 0.0f) continue;
            float tau = max3(vabs(q - x)) * inv;
            if (tau < best) {
                best = tau;
                best_contact = x;
                found = true;
            }
        }
    }
    if (!found) return 0;
    *center = box.center + v * best;
    *contact = best_contact;
    *time = splat(best);
    return 1;
}

template <class P>
int sweep_box_polygon(v4* center, v4* contact, v4* time, const ct::moving_aabox_t& box, const P& poly)
{
    const v4 c = box.center, e = box.extent, v = box.displacement, n = poly.normal;
    const float d = poly.v[0].w;
    v4 pc, ph;
    polygon_bounds(poly, &pc, &ph);
    if (!within3(c - pc, e + ph)) {
        ct::moving_aabox_t still{with_w(pc, length(ph)), ph, {0.0f, 0.0f, 0.0f, 0.0f}};
        v4 scratch_time;
        if (ct_sweep_aabox_aabox(center, contact, &scratch_time, box, still) == 0) return 0;
    }

    const float s = dot(n, c) - d;
    const float r = dot(vabs(n), e);
    if (std::fabs(s) <= r && test_aabox(ct::aabox_t{c, e}, poly)) {
        // Touching now: the contact is the middle of what the polygon keeps of the box's
        // extent through the plane.
        *time = splat(0.0f);
        *center = c;
        v4 ne = mul(n, e);
        v4 p_plus = c + ne, p_minus = c - ne;
        float m_plus = d - dot(n, p_plus), m_minus = d - dot(n, p_minus);
        v4 q_plus = p_plus + n * m_plus, q_minus = p_minus + n * m_minus;
        bool plus_nearer = std::fabs(m_plus) <= std::fabs(m_minus);
        clip_segment(contact, make_segment(plus_nearer ? q_plus : q_minus, plus_nearer ? q_minus : q_plus), poly);
        return 2;
    }

    const float sigma = s >= 0.0f ? 1.0f : -1.0f;
    const v4 m = n * sigma;
    const float vd = dot(m, v);
    if (vd <= kEps15 && vd != 0.0f) {
        // The moment the box's extent along the normal reaches the plane.
        float t = (sigma * d + r - dot(m, c)) / vd;
        if (std::isfinite(t) && t >= 0.0f && t <= 1.0f) {
            const v4 p = c + v * t;
            int zero_axes = 0, last_zero = -1, last_other = -1;
            v4 sgn{0.0f, 0.0f, 0.0f, 0.0f};
            for (int i = 0; i < 3; ++i) {
                float mi = lane(m, i);
                set_lane(&sgn, i, mi >= 0.0f ? 1.0f : -1.0f);
                if (std::fabs(mi) <= kEps16) {
                    ++zero_axes;
                    last_zero = i;
                } else {
                    last_other = i;
                }
            }
            const v4 k = p - mul(sgn, e);
            if (zero_axes == 0) {
                // A corner reaches the plane first.
                if (point_in(k, poly)) {
                    *contact = k;
                    *center = p;
                    *time = splat(t);
                    return 1;
                }
            } else if (zero_axes == 1) {
                // An edge.
                v4 k2 = k;
                set_lane(&k2, last_zero, lane(p, last_zero) + lane(sgn, last_zero) * lane(e, last_zero));
                if (clip_segment(contact, make_segment(k, k2), poly)) {
                    *center = p;
                    *time = splat(t);
                    return 1;
                }
            } else if (zero_axes == 2) {
                // A face.
                const int a = last_other;
                ct::quadrangle_t face;
                ct_aabox_face(&face, ct::aabox_t{p, e}, lane(m, a) > 0.0f ? 2 * a + 1 : 2 * a);
                if (clip_by_box_face(contact, poly, face)) {
                    *center = p;
                    *time = splat(t);
                    return 1;
                }
            }
        }
    }
    return features_search(center, contact, time, box, poly);
}

}  // namespace

int ct_sweep_aabox_quadrangle(v4* center, v4* contact, v4* time, const ct::moving_aabox_t& box,
                              const ct::quadrangle_t& q)
{
    return sweep_box_polygon(center, contact, time, box, q);
}

int ct_sweep_aabox_triangle(v4* center, v4* contact, v4* time, const ct::moving_aabox_t& box,
                            const ct::triangle_t& t)
{
    return sweep_box_polygon(center, contact, time, box, t);
}

int ct_sweep_aabox_quadrangle_features(v4* center, v4* contact, v4* time, const ct::moving_aabox_t& box,
                                       const ct::quadrangle_t& q)
{
    return features_search(center, contact, time, box, q);
}

int ct_sweep_aabox_triangle_features(v4* center, v4* contact, v4* time, const ct::moving_aabox_t& box,
                                     const ct::triangle_t& t)
{
    return features_search(center, contact, time, box, t);
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
