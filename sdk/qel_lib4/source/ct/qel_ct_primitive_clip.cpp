// Collision primitives: box faces and corners, and clipping within one plane (a segment or a
// convex polygon by the side planes of another polygon).
#include "ct/qel_ct_primitive.h"

#if KOVRA_OPTIMIZED

#include <cstdint>

#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;

namespace {

// Corners v1, v2, v3 of each face, three 3-bit corner numbers per face (9 bits a face),
// stored inverted.
constexpr uint64_t kFaceCorners = 0x2fc99dd9b1fb32ull;

// Corner numbers of a face in record order.
void clip_face_corners(int face, int out[4])
{
    out[0] = 7 - ((face & 1) << (face >> 1));
    for (int k = 0; k < 3; ++k) out[k + 1] = int((kFaceCorners >> (9 * face + 3 * k)) & 7) ^ 7;
}

// Box-frame corner of a code: plus or minus each half extent by the code's bits.
v4 clip_corner(v4 e, int code)
{
    return {(code & 1) ? e.x : -e.x, (code & 2) ? e.y : -e.y, (code & 4) ? e.z : -e.z, 0.0f};
}

v4 clip_face_normal(int face)
{
    v4 n{0.0f, 0.0f, 0.0f, 0.0f};
    set_lane(&n, face >> 1, (face & 1) ? -1.0f : 1.0f);
    return n;
}

// Side plane of edge i: its normal points into the polygon, offset t = v[i] . s. An edge of
// zero length or along the polygon's normal has none (`present` false): it bounds nothing, and
// the clips skip it rather than normalise a side normal of no direction.
struct side_plane {
    v4 s;
    float t;
    bool present;
    bool inside(v4 p) const { return t - dot(p, s) <= 0.0f; }
};

template <class P>
side_plane clip_side(const P& poly, int i)
{
    constexpr int n = corners_of<P>;
    side_plane sp;
    const v4 c = cross(poly.normal, poly.v[(i + 1) % n] - poly.v[i]);
    sp.present = has_direction(c);
    if (!sp.present) return sp;
    sp.s = mm::normalize(c);
    sp.t = dot(poly.v[i], sp.s);
    return sp;
}

// The point where the way from a to b crosses the side plane; false when it runs parallel.
bool clip_crossing(v4* out, v4 a, v4 b, const side_plane& sp)
{
    v4 e = mm::normalize(b - a);
    float d = dot(e, sp.s);
    if (std::fabs(d) <= kEps15) return false;
    *out = a + e * divs(sp.t - dot(sp.s, a), d);
    return true;
}

template <class P>
bool clip_segment_by(v4* out, const ct::segment_t& seg, const P& poly)
{
    v4 a = seg.start, b = seg.end;
    for (int i = 0; i < corners_of<P>; ++i) {
        side_plane sp = clip_side(poly, i);
        if (!sp.present) continue;
        bool in_a = sp.inside(a), in_b = sp.inside(b);
        if (!in_a && !in_b) return false;
        if (in_a && in_b) continue;
        v4 p;
        if (clip_crossing(&p, a, b, sp)) (in_a ? b : a) = p;
    }
    *out = (a + b) * 0.5f;
    return true;
}

// A polygon being clipped: each side plane adds at most one corner to a convex polygon.
struct clip_polygon {
    static constexpr int kCapacity = 8;
    v4 p[2][kCapacity];
    int cur = 0;
    int count = 0;

    // Clips by one side plane; false when no corner is inside it. An absent side plane keeps
    // the polygon.
    bool clip(const side_plane& sp)
    {
        if (!sp.present) return true;
        bool in[kCapacity];
        int inside = 0;
        for (int j = 0; j < count; ++j) inside += (in[j] = sp.inside(p[cur][j])) ? 1 : 0;
        if (inside == 0) return false;
        if (inside == count) return true;
        v4* src = p[cur];
        v4* dst = p[cur ^ 1];
        int m = 0;
        // Corners of a polygon that rounding made slightly non-convex beyond the buffer are
        // dropped rather than written past it.
        auto emit = [&](v4 v) {
            if (m < kCapacity) dst[m++] = v;
        };
        for (int j = 0; j < count; ++j) {
            int next = j + 1 == count ? 0 : j + 1;
            v4 x;
            if (in[j] && in[next]) {
                emit(src[j]);
            } else if (in[j]) {
                emit(src[j]);
                if (clip_crossing(&x, src[j], src[next], sp)) emit(x);
            } else if (in[next]) {
                emit(clip_crossing(&x, src[j], src[next], sp) ? x : src[j]);
            }
        }
        cur ^= 1;
        count = m;
        return true;
    }

    v4 centroid() const
    {
        v4 sum = p[cur][0];
        for (int j = 1; j < count; ++j) sum = sum + p[cur][j];
        return mul(sum, mm::rcp(splat(float(count))));
    }
};

template <class A>
void clip_load(clip_polygon* c, const A& a)
{
    for (int j = 0; j < corners_of<A>; ++j) c->p[0][j] = a.v[j];
    c->count = corners_of<A>;
}

template <class A, class B>
bool clip_polygon_by(v4* out, const A& a, const B& b)
{
    clip_polygon c;
    clip_load(&c, a);
    for (int i = 0; i < corners_of<B>; ++i)
        if (!c.clip(clip_side(b, i))) return false;
    *out = c.centroid();
    return true;
}

// Coplanar overlap: a clipped by every side plane of b but the last, then any corner left
// inside the last.
template <class A, class B>
bool clip_coplanar(const A& a, const B& b)
{
    constexpr int n = corners_of<B>;
    clip_polygon c;
    clip_load(&c, a);
    for (int i = 0; i < n - 1; ++i)
        if (!c.clip(clip_side(b, i))) return false;
    side_plane last = clip_side(b, n - 1);
    if (!last.present) return true;  // the corners the clips kept
    for (int j = 0; j < c.count; ++j)
        if (last.inside(c.p[c.cur][j])) return true;
    return false;
}

}  // namespace

ct::quadrangle_t* ct_aabox_face(ct::quadrangle_t* out, const ct::aabox_t& box, int face)
{
    int codes[4];
    clip_face_corners(face, codes);
    out->normal = clip_face_normal(face);
    for (int k = 0; k < 4; ++k) out->v[k] = with_w(box.center + clip_corner(box.extent, codes[k]), 0.0f);
    out->v[0].w = dot(out->v[0], out->normal);
    return out;
}

ct::quadrangle_t* ct_orbox_face(ct::quadrangle_t* out, const ct::orbox_t& box, int face)
{
    int codes[4];
    clip_face_corners(face, codes);
    frame f = frame_of(box.orientation);
    out->normal = ct_orbox_face_normal(box, face);
    for (int k = 0; k < 4; ++k) out->v[k] = with_w(box.center + f.to_world(clip_corner(box.extent, codes[k])), 0.0f);
    out->v[0].w = dot(out->v[0], out->normal);
    return out;
}

v4 ct_orbox_face_normal(const ct::orbox_t& box, int face)
{
    return frame_of(box.orientation).to_world(clip_face_normal(face));
}

v4* ct_aabox_corners(v4 out[8], const ct::aabox_t& box)
{
    for (int k = 0; k < 8; ++k) out[k] = with_w(box.center + clip_corner(box.extent, k), 0.0f);
    return out;
}

v4* ct_orbox_corners(v4 out[8], const ct::orbox_t& box)
{
    frame f = frame_of(box.orientation);
    for (int k = 0; k < 8; ++k) out[k] = with_w(box.center + f.to_world(clip_corner(box.extent, k)), 0.0f);
    return out;
}

bool ct_clip_segment_quadrangle(v4* out, const ct::segment_t& s, const ct::quadrangle_t& q)
{
    return clip_segment_by(out, s, q);
}

bool ct_clip_segment_triangle(v4* out, const ct::segment_t& s, const ct::triangle_t& t)
{
    return clip_segment_by(out, s, t);
}

bool ct_test_coplanar_segment_quadrangle(const ct::segment_t& s, const ct::quadrangle_t& q)
{
    v4 mid;
    return clip_segment_by(&mid, s, q);
}

bool ct_test_coplanar_segment_triangle(const ct::segment_t& s, const ct::triangle_t& t)
{
    v4 mid;
    return clip_segment_by(&mid, s, t);
}

bool ct_clip_quadrangle_quadrangle(v4* out, const ct::quadrangle_t& a, const ct::quadrangle_t& b)
{
    return clip_polygon_by(out, a, b);
}

bool ct_clip_triangle_quadrangle(v4* out, const ct::triangle_t& a, const ct::quadrangle_t& b)
{
    return clip_polygon_by(out, a, b);
}

bool ct_clip_triangle_triangle(v4* out, const ct::triangle_t& a, const ct::triangle_t& b)
{
    return clip_polygon_by(out, a, b);
}

bool ct_test_coplanar_quadrangle_quadrangle(const ct::quadrangle_t& a, const ct::quadrangle_t& b)
{
    return clip_coplanar(a, b);
}

bool ct_test_coplanar_triangle_quadrangle(const ct::triangle_t& a, const ct::quadrangle_t& b)
{
    return clip_coplanar(a, b);
}

bool ct_test_coplanar_triangle_triangle(const ct::triangle_t& a, const ct::triangle_t& b)
{
    return clip_coplanar(a, b);
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
