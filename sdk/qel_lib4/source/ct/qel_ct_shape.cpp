// The collision shapes: the face shapes (quadrangle, triangle), the boxes, the sphere, the
// capsule and the default custom shape. Each query form without a hit record makes exactly the
// decisions of the form with one: both run one routine, which fills the record only when given.
#include "ct/qel_ct_shape.h"

#if KOVRA_OPTIMIZED

#include <cstring>
#include <new>

#include "ct/qel_ct_transform.h"
#include "sl/qel_sl_log.h"
#include "qel_ct_vector.h"

namespace qel {

using namespace ctv;
using ct::hit_t;

namespace {

// A static sphere is pushed out of the shape by its radius and this much.
constexpr float kPushOut = 0x1p-16f;
constexpr uint32_t kHitOnTheWay = ct::kHitFound;
constexpr uint32_t kHitAtStart = ct::kHitFound | ct::kHitAtStart;

// position.w carries the distance, so a reader of the record gets both from one vector. The shape
// supplies its own kind and attribute.
void fill(hit_t* h, uint32_t flags, const ct_shape& shape, v4 contact, v4 normal, v4 position, float distance)
{
    h->flags = flags;
    h->shape_kind = shape.kind();
    h->attribute = shape.attribute();
    h->contact = contact;
    h->normal = normal;
    h->position = with_w(position, distance);
}

// A static sphere's hit: the centre pushed out from the contact along `push`, the distance
// from the centre to the contact.
void fill_static(hit_t* h, const ct_shape& shape, v4 contact, v4 normal, v4 push, const ct::sphere_t& s,
                 float distance)
{
    // A sphere of radius 1 touching at the origin with push (0, 0, 1) is placed at z = 1 + 2^-16,
    // just clear of the surface. The gap matters for the round solids, whose outer limit counts
    // exact touching as a hit.
    fill(h, kHitAtStart, shape, contact, normal, contact + push * (s.center.w + kPushOut), distance);
}

ct::sphere_t start_sphere(const ct::capsule_t& c) { return {c.start}; }

// ---- the face shapes ----------------------------------------------------------------------------

float closest_distance(v4* out, v4 p, const ct::triangle_t& t) { return ct_closest_distance_triangle(out, p, t); }
// The face templates call one name for both polygons and the argument type picks the routine, so a
// new face shape needs the same set of overloads.
float closest_distance(v4* out, v4 p, const ct::quadrangle_t& q) { return ct_closest_distance_quadrangle(out, p, q); }
float closest_point(v4* out, v4 p, const ct::triangle_t& t) { return ct_closest_point_triangle(out, p, t); }
float closest_point(v4* out, v4 p, const ct::quadrangle_t& q) { return ct_closest_point_quadrangle(out, p, q); }
bool test_sphere(const ct::sphere_t& s, const ct::triangle_t& t) { return ct_test_sphere_triangle(s, t); }
bool test_sphere(const ct::sphere_t& s, const ct::quadrangle_t& q) { return ct_test_sphere_quadrangle(s, q); }
int sweep(v4* center, v4* contact, const ct::capsule_t& m, const ct::triangle_t& t)
{
    return ct_sweep_sphere_triangle(center, contact, m, t);
}
int sweep(v4* center, v4* contact, const ct::capsule_t& m, const ct::quadrangle_t& q)
{
    return ct_sweep_sphere_quadrangle(center, contact, m, q);
}

// A sphere in front of the face, closer than its radius (touching is no hit).
template <class P>
bool face_sphere(const ct_shape& shape, const P& face, const ct::sphere_t& s, hit_t* h)
{
    v4 q;
    const float distance = closest_distance(&q, s.center, face);
    // Both tests are written as negated comparisons, so a NaN from bad input ends in no hit. The
    // second demands that the centre be on the side the normal points to.
    if (!(distance < s.center.w) || !(dot(q - s.center, face.normal) < 0.0f)) return false;
    // The normal reported is the face's, while the push follows the line from the contact to the
    // centre; past an edge of the polygon the two differ.
    if (h) fill_static(h, shape, q, face.normal, mm::normalize3_or(s.center - q, face.normal), s, distance);
    return true;
}

// A sphere moving against the normal: touching at its start when the touching point is not
// behind the start, or met by the sweep ahead of the start.
template <class P>
bool face_capsule(const ct_shape& shape, const P& face, const ct::capsule_t& c, hit_t* h)
{
    // A path parallel to the face or leaving it is refused before any geometry is tested.
    if (!(dot(face.normal, c.direction) < 0.0f)) return false;
    if (test_sphere(start_sphere(c), face)) {
        v4 q;
        closest_point(&q, c.start, face);
        // A touching point behind the start means that the sphere is already moving away from it,
        // so it may leave. No sweep follows: a start in touch is settled here.
        if (!(dot(c.direction, q - c.start) >= 0.0f)) return false;
        if (h) fill(h, kHitAtStart, shape, q, face.normal, c.start, 0.0f);
        return true;
    }
    v4 position, contact;
    // Codes 1 and 2 are both accepted from the sweep, and the contact must not lie behind the
    // start.
    if (!sweep(&position, &contact, c, face) || !(dot(contact - c.start, c.direction) >= 0.0f)) return false;
    if (h) fill(h, kHitOnTheWay, shape, contact, face.normal, position, length(position - c.start));
    return true;
}

template <class P>
bool face_segment_hit(const ct_shape& shape, const P& face, const ct::segment_t& s, hit_t* h)
{
    v4 p;
    // The record is written without a null check, so h must be given; the query without a record
    // uses a separate overlap test instead.
    if (!(dot(face.normal, s.direction) < 0.0f) || !hit_segment(&p, s, face)) return false;
    fill(h, kHitOnTheWay, shape, p, face.normal, p, length(p - s.start));
    return true;
}

// Bounds of a face shape: the box of its corners, radius the length of the half extents.
template <class P>
void face_bounds(ct_shape* shape, const P& face)
{
    v4 center, half;
    // The owner handle shares extent.w, so the 0 written there below clears it.
    polygon_bounds(face, &center, &half);
    shape->bounds.center = with_w(center, length(half));
    shape->bounds.extent = with_w(half, 0.0f);
}

// ---- the boxes --------------------------------------------------------------------------------------

// The routines of one box kind under one name.
struct aabox_ops {
    // The box is held by reference, so an ops value must not outlive the box it was built from;
    // the callers here use it as a temporary within one expression.
    const ct::aabox_t& b;
    bool inside(v4 p) const { return within3(p - b.center, b.extent); }
    v4 closest(v4 p) const { return vmin(vmax(p, b.center - b.extent), b.center + b.extent); }
    float closest_sq(v4* out, v4 p) const
    {
        *out = closest(p);
        return len_sq(*out - p);
    }
    // The start of a moving sphere whose clamp is the start itself lies inside.
    bool start_inside(v4 start, v4 k) const { return k.x == start.x && k.y == start.y && k.z == start.z; }
    v4 normal_at(v4 p) const { return ct::aabox_face_normal(b, p); }
    // ray may report a point beyond the segment's end and leaves the range check to its caller,
    // while within is taken as the answer for the segment itself.
    bool ray(v4* out, const ct::segment_t& s) const { return ct_hit_ray_aabox(out, b, s); }
    bool within(v4* out, const ct::segment_t& s) const { return ct::segment_aabox_entry(out, s, b); }
    int sweep(v4* center, v4* contact, const ct::capsule_t& m) const { return ct_sweep_sphere_aabox(center, contact, m, b); }
};

struct orbox_ops {
    const ct::orbox_t& b;
    bool inside(v4 p) const { return within3(frame_of(b.orientation).to_local(p - b.center), b.extent); }
    v4 closest(v4 p) const { return ct::orbox_closest_point(p, b); }
    float closest_sq(v4* out, v4 p) const { return ct::orbox_closest_point_sq(out, p, b); }
    // The clamp point is ignored here and the half extents decide: a point taken through a
    // rotation and back need not equal the start bit for bit.
    bool start_inside(v4 start, v4) const { return inside(start); }
    v4 normal_at(v4 p) const { return ct::orbox_face_normal(b, p); }
    bool ray(v4* out, const ct::segment_t& s) const { return ct_hit_ray_orbox(out, b, s); }
    bool within(v4* out, const ct::segment_t& s) const { return ct::segment_orbox_entry(out, s, b); }
    int sweep(v4* center, v4* contact, const ct::capsule_t& m) const { return ct_sweep_sphere_orbox(center, contact, m, b); }
};

// A sphere whose centre lies outside the box, closer than its radius.
template <class Box>
bool box_sphere(const ct_shape& shape, const Box& box, const ct::sphere_t& s, hit_t* h)
{
    // The nearest box point of a centre inside is that centre itself, which leaves no direction to
    // push along, so it is no hit.
    if (box.inside(s.center)) return false;
    v4 contact;
    if (!(box.closest_sq(&contact, s.center) < s.center.w * s.center.w)) return false;
    if (h) {
        // At an edge the face normal and the push differ: for half extents 1 around the origin and
        // a centre at (2, 2, 0) with radius 2, the contact is (1, 1, 0), the squared distance 2 is
        // below 4, and the push runs along (0.707, 0.707, 0) while the normal belongs to a face.
        const v4 normal = box.normal_at(contact);
        fill_static(h, shape, contact, normal, mm::normalize3_or(s.center - contact, normal), s,
                    length(contact - s.center));
    }
    return true;
}

template <class Box>
bool box_capsule(const ct_shape& shape, const Box& box, const ct::capsule_t& c, hit_t* h)
{
    const v4 k = box.closest(c.start);
    if (len_sq(k - c.start) <= c.start.w * c.start.w) {
        // Touching at the start counts when the contact is ahead or exactly sideways; a start
        // inside or a sphere moving away gets no hit, which lets it get out of the box.
        if (box.start_inside(c.start, k) || dot(k - c.start, c.direction) < 0.0f) return false;
        if (h) fill(h, kHitAtStart, shape, k, box.normal_at(k), c.start, 0.0f);
        return true;
    }
    v4 position, contact;
    if (!box.sweep(&position, &contact, c) || !(dot(contact - c.start, c.direction) >= 0.0f)) return false;
    if (h) fill(h, kHitOnTheWay, shape, contact, box.normal_at(contact), position, length(position - c.start));
    return true;
}

template <class Box>
bool box_segment(const Box& box, const ct::segment_t& s)
{
    v4 p;
    // The ray test is followed by a range check: the product of the vectors to both ends is at
    // most 0 when p lies between them.
    if (box.inside(s.start) || !box.ray(&p, s) || !(dot(s.start - p, s.end - p) <= 0.0f)) return false;
    return dot(box.normal_at(p), s.direction) < 0.0f;
}

template <class Box>
bool box_segment_hit(const ct_shape& shape, const Box& box, const ct::segment_t& s, hit_t* h)
{
    v4 p;
    // This repeats the rules of box_segment through within, in place of ray and a range check, so
    // a change to one has to be carried over to the other.
    if (box.inside(s.start) || !box.within(&p, s)) return false;
    const v4 normal = box.normal_at(p);
    if (!(dot(normal, s.direction) < 0.0f)) return false;
    fill(h, kHitOnTheWay, shape, p, normal, p, length(p - s.start));
    return true;
}

// ---- the sphere and the capsule ---------------------------------------------------------------

// The point of the capsule's axis nearest p.
v4 axis_point(const ct::segment_t& axis, v4 p) { return closest_on_segment(axis, p); }

// Rebuilds the full capsule from a stored axis; the radius travels in start.w and the displacement
// is worked out again from the ends.
ct::capsule_t capsule_of(const ct::segment_t& axis)
{
    return {axis.start, axis.direction, axis.end, axis.end - axis.start};
}

// A static sphere at a round solid whose nearest core point is k (the centre of a sphere, the
// axis point of a capsule): beyond the radius r, within r + the query's radius.
bool round_sphere(const ct_shape& shape, v4 k, float r, const ct::sphere_t& s, hit_t* h)
{
    const float d2 = len_sq(s.center - k);
    const float reach = s.center.w + r;
    // The limits differ: a centre on the surface, d2 equal to r * r, is no hit, while spheres that
    // touch exactly at reach are one. For r = 1 and a query radius of 1, distances above 1 and up
    // to 2 count.
    if (d2 <= r * r || d2 > reach * reach) return false;
    if (h) {
        // d2 is above r * r here, so the difference has a length to normalize by. At distance 1.5
        // with r = 1, the contact is 1 from k and the reported distance is 0.5.
        const v4 normal = mm::normalize(s.center - k);
        const v4 contact = k + normal * r;
        fill_static(h, shape, contact, normal, normal, s, length(contact - s.center));
    }
    return true;
}

// A moving sphere touching a round solid at its start (core point k): outside the solid and
// the touching point not behind the start; `fallback` pushes when the start lies on the core.
bool round_capsule_start(const ct_shape& shape, v4 k, float r, v4 fallback, const ct::capsule_t& c, hit_t* h)
{
    // A start on or inside the solid is let through, so something already stuck in it can move
    // out.
    if (!(r * r < len_sq(c.start - k))) return false;
    const v4 push = mm::normalize3_or(c.start - k, fallback);
    const v4 contact = k + push * r;
    if (!(dot(contact - c.start, c.direction) >= 0.0f)) return false;
    if (h) fill(h, kHitAtStart, shape, contact, push, c.start, 0.0f);
    return true;
}

bool sphere_capsule(const ct_shape& shape, const ct::sphere_t& self, const ct::capsule_t& c, hit_t* h)
{
    const v4 center = self.center;
    const float r = center.w;
    const float reach = c.start.w + r;
    // An overlap at the start is settled by round_capsule_start alone; a false from it ends the
    // query and no sweep is tried. The direction of motion serves as the fallback push.
    if (len_sq(c.start - center) <= reach * reach) return round_capsule_start(shape, center, r, c.direction, c, h);
    v4 position, time;
    // Just code 1 is taken, and the time goes unused because the distance is measured from the
    // positions. A sphere of radius 1 moving along x from (-5, 0, 0) to one of radius 1 at the
    // origin stops at (-2, 0, 0), with contact (-1, 0, 0) and distance 3.
    if (ct_sweep_sphere_sphere(&position, &time, c, self) != 1) return false;
    const v4 normal = mm::normalize(position - center);
    const v4 contact = center + normal * r;
    if (!(dot(contact - c.start, c.direction) >= 0.0f)) return false;
    if (h) fill(h, kHitOnTheWay, shape, contact, normal, position, length(position - c.start));
    return true;
}

bool capsule_capsule(const ct_shape& shape, const ct::segment_t& axis, const ct::capsule_t& c, hit_t* h)
{
    const float r = axis.start.w;
    const v4 k = axis_point(axis, c.start);
    const float reach = c.start.w + r;
    if (len_sq(k - c.start) <= reach * reach) return round_capsule_start(shape, k, r, axis.direction, c, h);
    v4 position, contact;
    // The mask keeps code 1 and drops 0 and 2; an overlap at the start was handled above.
    if (!(ct_sweep_sphere_capsule(&position, &contact, c, capsule_of(axis)) & 1)) return false;
    if (!(dot(contact - c.start, c.direction) >= 0.0f)) return false;
    if (h) {
        // The normal runs from the axis point nearest the contact, so it is square to the side and
        // radial on the round ends.
        fill(h, kHitOnTheWay, shape, contact, mm::normalize(contact - axis_point(axis, contact)), position,
             length(position - c.start));
    }
    return true;
}

// Bounds of a capsule: its axis box grown by the radius.
void capsule_bounds(ct_shape* shape, const ct::segment_t& axis)
{
    // For an axis from (0, 0, 0) to (4, 0, 0) and r = 1, lo is (-1, -1, -1), hi is (5, 1, 1), the
    // centre (2, 0, 0) and half (3, 1, 1), which gives a bounding radius of sqrt(11). The w lanes
    // of these sums have no meaning and are replaced below.
    const float r = axis.start.w;
    const v4 lo = vmin(axis.start, axis.end) - splat(r);
    const v4 hi = vmax(axis.start, axis.end) + splat(r);
    const v4 center = (lo + hi) * 0.5f;
    const v4 half = hi - center;
    shape->bounds.center = with_w(center, length(half));
    shape->bounds.extent = with_w(half, 0.0f);
}

void sphere_bounds(ct_shape* shape, const ct::sphere_t& s)
{
    const float r = s.center.w;
    // The bounding radius is that of the cube around the sphere, not the sphere's own: r = 2 gives
    // 3.46. This matches the face shapes and the capsule, whose radius is the length of the half
    // extents.
    shape->bounds.center = with_w(s.center, r * std::sqrt(3.0f));
    shape->bounds.extent = {r, r, r, 0.0f};
}

// The shape word with its kind bits replaced.
uint32_t with_kind(uint32_t word, uint32_t kind) { return (word & ~15u) | kind; }

}  // namespace

// The handle is stored as raw bits in the w lane of the bounds' extent. memcpy moves the bits
// without a numeric conversion, which would change large values, and without breaking the aliasing
// rules.
uint32_t ct_shape::owner() const
{
    uint32_t handle;
    std::memcpy(&handle, &bounds.extent.w, sizeof handle);
    return handle;
}

// Code that writes the whole of bounds.extent replaces the handle as well, so the owner has to be
// set after the bounds.
void ct_shape::set_owner(uint32_t handle) { std::memcpy(&bounds.extent.w, &handle, sizeof handle); }

// ---- quadrangle ---------------------------------------------------------------------------------------

bool ct_shape_quadrangle::intersect(const ct::quadrangle_t& q) const { return ct_test_quadrangle_quadrangle(geometry.quadrangle, q); }
// The intersect family answers plain overlap, whichever side of the face is involved; the
// collision family below adds the facing and direction rules.
bool ct_shape_quadrangle::intersect(const ct::triangle_t& t) const { return ct_test_triangle_quadrangle(t, geometry.quadrangle); }
bool ct_shape_quadrangle::intersect(const ct::capsule_t& c) const { return ct_test_capsule_quadrangle(c, geometry.quadrangle); }
bool ct_shape_quadrangle::intersect(const ct::segment_t& s) const { return ct_test_segment_quadrangle(s, geometry.quadrangle); }
bool ct_shape_quadrangle::intersect(const ct::orbox_t& b) const { return ct_test_orbox_quadrangle(b, geometry.quadrangle); }
bool ct_shape_quadrangle::intersect(const ct::aabox_t& b) const { return ct_test_aabox_quadrangle(b, geometry.quadrangle); }
bool ct_shape_quadrangle::intersect(const ct::sphere_t& s) const { return ct_test_sphere_quadrangle(s, geometry.quadrangle); }
bool ct_shape_quadrangle::collision(const ct::sphere_t& s) const { return face_sphere(*this, geometry.quadrangle, s, nullptr); }
bool ct_shape_quadrangle::collision(const ct::capsule_t& c) const { return face_capsule(*this, geometry.quadrangle, c, nullptr); }
bool ct_shape_quadrangle::collision(const ct::segment_t& s) const
{
    // The sign test refuses segments that run along the face or come from behind, the same rule as
    // face_segment_hit uses.
    return dot(geometry.quadrangle.normal, s.direction) < 0.0f && ct_test_segment_quadrangle(s, geometry.quadrangle);
}
bool ct_shape_quadrangle::collision(hit_t& h, const ct::sphere_t& s) const { return face_sphere(*this, geometry.quadrangle, s, &h); }
bool ct_shape_quadrangle::collision(hit_t& h, const ct::capsule_t& c) const { return face_capsule(*this, geometry.quadrangle, c, &h); }
bool ct_shape_quadrangle::collision(hit_t& h, const ct::segment_t& s) const { return face_segment_hit(*this, geometry.quadrangle, s, &h); }

void ct_shape_quadrangle::transform(const mm::float4x4& m)
{
    const uint32_t attribute = this->attribute();  // the transform rewrites v3's w
    // Input and output are the same object here, and the attribute goes back in once the transform
    // has finished writing.
    ct::transform_quadrangle(&geometry.quadrangle, geometry.quadrangle, m);
    set_attribute(attribute);
    face_bounds(this, geometry.quadrangle);
}

void ct_shape_quadrangle::transform_scaled(const mm::float4x4& m)
{
    const uint32_t attribute = this->attribute();
    ct_transform_scaled_quadrangle(&geometry.quadrangle, geometry.quadrangle, m);
    set_attribute(attribute);
    face_bounds(this, geometry.quadrangle);
}

uint32_t ct_shape_quadrangle::initialize(const ct::quadrangle_t& q, uint32_t attribute, uint32_t filter, uint32_t w)
{
    // The geometry goes in first: the attribute is kept in one of its w lanes and a later copy
    // would overwrite it.
    geometry.quadrangle = q;
    mask = filter;
    set_attribute(attribute);
    face_bounds(this, q);
    // The caller's w supplies the upper bits and its low four are replaced: w = 0x125 with a kind
    // of 3 would give 0x123.
    word = with_kind(w, CT_SHAPE_QUADRANGLE);
    return word;
}

// ---- triangle -------------------------------------------------------------------------------------------

bool ct_shape_triangle::intersect(const ct::quadrangle_t& q) const { return ct_test_triangle_quadrangle(geometry.triangle, q); }
bool ct_shape_triangle::intersect(const ct::triangle_t& t) const { return ct_test_triangle_triangle(geometry.triangle, t); }
bool ct_shape_triangle::intersect(const ct::capsule_t& c) const { return ct_test_capsule_triangle(c, geometry.triangle); }
bool ct_shape_triangle::intersect(const ct::segment_t& s) const { return ct_test_segment_triangle(s, geometry.triangle); }
bool ct_shape_triangle::intersect(const ct::orbox_t& b) const { return ct_test_orbox_triangle(b, geometry.triangle); }
bool ct_shape_triangle::intersect(const ct::aabox_t& b) const { return ct_test_aabox_triangle(b, geometry.triangle); }
bool ct_shape_triangle::intersect(const ct::sphere_t& s) const { return ct_test_sphere_triangle(s, geometry.triangle); }
bool ct_shape_triangle::collision(const ct::sphere_t& s) const { return face_sphere(*this, geometry.triangle, s, nullptr); }
bool ct_shape_triangle::collision(const ct::capsule_t& c) const { return face_capsule(*this, geometry.triangle, c, nullptr); }
bool ct_shape_triangle::collision(const ct::segment_t& s) const
{
    return dot(geometry.triangle.normal, s.direction) < 0.0f && ct_test_segment_triangle(s, geometry.triangle);
}
bool ct_shape_triangle::collision(hit_t& h, const ct::sphere_t& s) const { return face_sphere(*this, geometry.triangle, s, &h); }
bool ct_shape_triangle::collision(hit_t& h, const ct::capsule_t& c) const { return face_capsule(*this, geometry.triangle, c, &h); }
bool ct_shape_triangle::collision(hit_t& h, const ct::segment_t& s) const { return face_segment_hit(*this, geometry.triangle, s, &h); }

void ct_shape_triangle::transform(const mm::float4x4& m)
{
    ct::transform_triangle(&geometry.triangle, geometry.triangle, m);
    // The bounds are rebuilt from the moved corners, which also clears the owner handle.
    face_bounds(this, geometry.triangle);
}

void ct_shape_triangle::transform_scaled(const mm::float4x4& m)
{
    ct_transform_scaled_triangle(&geometry.triangle, geometry.triangle, m);
    face_bounds(this, geometry.triangle);
}

uint32_t ct_shape_triangle::initialize(const ct::triangle_t& t, uint32_t attribute, uint32_t filter, uint32_t w)
{
    geometry.triangle = t;
    mask = filter;
    set_attribute(attribute);
    face_bounds(this, t);
    word = with_kind(w, CT_SHAPE_TRIANGLE);
    return word;
}

// ---- axis-aligned box ---------------------------------------------------------------------------------

bool ct_shape_aabox::intersect(const ct::quadrangle_t& q) const { return ct_test_aabox_quadrangle(geometry.aabox, q); }
bool ct_shape_aabox::intersect(const ct::triangle_t& t) const { return ct_test_aabox_triangle(geometry.aabox, t); }
bool ct_shape_aabox::intersect(const ct::capsule_t& c) const { return ct_test_aabox_capsule(geometry.aabox, c); }
bool ct_shape_aabox::intersect(const ct::segment_t& s) const { return ct::overlap_aabox_segment(s, geometry.aabox); }
bool ct_shape_aabox::intersect(const ct::orbox_t& b) const { return ct_test_aabox_orbox(geometry.aabox, b); }
bool ct_shape_aabox::intersect(const ct::aabox_t& b) const
{
    // Two aligned boxes overlap when the offset between the centres fits the summed half extents
    // on all three axes, so this is a point test against a grown box.
    return within3(geometry.aabox.center - b.center, geometry.aabox.extent + b.extent);
}
bool ct_shape_aabox::intersect(const ct::sphere_t& s) const
{
    // Touching counts here, unlike in box_sphere, and a centre inside the box gives distance 0 and
    // so overlaps.
    return len_sq(aabox_ops{geometry.aabox}.closest(s.center) - s.center) <= s.center.w * s.center.w;
}
bool ct_shape_aabox::collision(const ct::sphere_t& s) const { return box_sphere(*this, aabox_ops{geometry.aabox}, s, nullptr); }
bool ct_shape_aabox::collision(const ct::capsule_t& c) const { return box_capsule(*this, aabox_ops{geometry.aabox}, c, nullptr); }
bool ct_shape_aabox::collision(const ct::segment_t& s) const { return box_segment(aabox_ops{geometry.aabox}, s); }
bool ct_shape_aabox::collision(hit_t& h, const ct::sphere_t& s) const { return box_sphere(*this, aabox_ops{geometry.aabox}, s, &h); }
bool ct_shape_aabox::collision(hit_t& h, const ct::capsule_t& c) const { return box_capsule(*this, aabox_ops{geometry.aabox}, c, &h); }
bool ct_shape_aabox::collision(hit_t& h, const ct::segment_t& s) const { return box_segment_hit(*this, aabox_ops{geometry.aabox}, s, &h); }

namespace {

// An axis-aligned box shape turned into the oriented box `box`: class, kind bits, geometry and
// bounds change; index, group, mask and attribute stay; the owner handle becomes 0.
void become_orbox(ct_shape* shape, const ct::orbox_t& box)
{
    // These values are read before the placement new, which ends the life of the old object and
    // starts a new one in its place.
    const uint32_t word = shape->word, mask = shape->mask, attribute = shape->attribute();
    // The address stays the same while the class changes, so ct_shape_orbox must fit in the
    // storage of the old object.
    ct_shape_orbox* o = new (shape) ct_shape_orbox();
    o->initialize(box, attribute, mask);
    // initialize sets the word to the bare kind, so the saved upper bits are put back after it.
    o->word = with_kind(word, CT_SHAPE_ORBOX);
}

}  // namespace

void ct_shape_aabox::transform(const mm::float4x4& m)
{
    ct::orbox_t box;
    // The result goes to a local because become_orbox replaces the object that holds the source
    // box. After that call this no longer points to an axis-aligned box, so no member may be used.
    ct_transform_aabox(&box, geometry.aabox, m);
    become_orbox(this, box);
}

void ct_shape_aabox::transform_scaled(const mm::float4x4& m)
{
    ct::orbox_t box;
    ct_transform_scaled_aabox(&box, geometry.aabox, m);
    // As in transform, this must stay the last statement.
    become_orbox(this, box);
}

void ct_shape_aabox::initialize(const ct::aabox_t& box, uint32_t attribute, uint32_t filter)
{
    geometry.aabox = box;
    mask = filter;
    set_attribute(attribute);
    // The box serves as its own bounds. Copying it also copies extent.w into the owner lane, so
    // the owner is cleared after the copy.
    bounds = box;
    set_owner(0);
    // The whole word is set, so the bits above the kind start at 0, unlike in the face shapes,
    // which take them from w.
    word = CT_SHAPE_AABOX;
}

// ---- oriented box ---------------------------------------------------------------------------------------

bool ct_shape_orbox::intersect(const ct::quadrangle_t& q) const { return ct_test_orbox_quadrangle(geometry.orbox, q); }
bool ct_shape_orbox::intersect(const ct::triangle_t& t) const { return ct_test_orbox_triangle(geometry.orbox, t); }
bool ct_shape_orbox::intersect(const ct::capsule_t& c) const { return ct_test_orbox_capsule(geometry.orbox, c); }
bool ct_shape_orbox::intersect(const ct::segment_t& s) const { return ct_test_orbox_segment(geometry.orbox, s); }
bool ct_shape_orbox::intersect(const ct::orbox_t& b) const { return ct_test_orbox_orbox(geometry.orbox, b); }
bool ct_shape_orbox::intersect(const ct::aabox_t& b) const { return ct_test_aabox_orbox(b, geometry.orbox); }
bool ct_shape_orbox::intersect(const ct::sphere_t& s) const
{
    return len_sq(ct::orbox_closest_point(s.center, geometry.orbox) - s.center) <= s.center.w * s.center.w;
}
bool ct_shape_orbox::collision(const ct::sphere_t& s) const { return box_sphere(*this, orbox_ops{geometry.orbox}, s, nullptr); }
bool ct_shape_orbox::collision(const ct::capsule_t& c) const { return box_capsule(*this, orbox_ops{geometry.orbox}, c, nullptr); }
bool ct_shape_orbox::collision(const ct::segment_t& s) const { return box_segment(orbox_ops{geometry.orbox}, s); }
bool ct_shape_orbox::collision(hit_t& h, const ct::sphere_t& s) const { return box_sphere(*this, orbox_ops{geometry.orbox}, s, &h); }
bool ct_shape_orbox::collision(hit_t& h, const ct::capsule_t& c) const { return box_capsule(*this, orbox_ops{geometry.orbox}, c, &h); }
bool ct_shape_orbox::collision(hit_t& h, const ct::segment_t& s) const { return box_segment_hit(*this, orbox_ops{geometry.orbox}, s, &h); }

void ct_shape_orbox::transform(const mm::float4x4& m)
{
    ct::transform_orbox(&geometry.orbox, geometry.orbox, m);
    // An oriented box stays one under a transform, so the class is kept and the bounds are worked
    // out again from the new box.
    ct::orbox_bounds(geometry.orbox, &bounds);
}

void ct_shape_orbox::transform_scaled(const mm::float4x4& m)
{
    ct_transform_scaled_orbox(&geometry.orbox, geometry.orbox, m);
    ct::orbox_bounds(geometry.orbox, &bounds);
}

void ct_shape_orbox::initialize(const ct::orbox_t& box, uint32_t attribute, uint32_t filter)
{
    geometry.orbox = box;
    mask = filter;
    set_attribute(attribute);
    ct::orbox_bounds(box, &bounds);
    word = CT_SHAPE_ORBOX;
}

// ---- sphere -----------------------------------------------------------------------------------------------

bool ct_shape_sphere::intersect(const ct::quadrangle_t& q) const { return ct_test_sphere_quadrangle(geometry.sphere, q); }
bool ct_shape_sphere::intersect(const ct::triangle_t& t) const { return ct_test_sphere_triangle(geometry.sphere, t); }
bool ct_shape_sphere::intersect(const ct::capsule_t& c) const
{
    const v4 center = geometry.sphere.center;
    const float reach = center.w + c.start.w;
    // A capsule against a sphere reduces to one point: the axis point nearest the centre, compared
    // with the summed radii.
    return len_sq(axis_point(axis_of(c), center) - center) <= reach * reach;
}
bool ct_shape_sphere::intersect(const ct::segment_t& s) const
{
    const v4 center = geometry.sphere.center;
    return len_sq(axis_point(s, center) - center) <= center.w * center.w;
}
bool ct_shape_sphere::intersect(const ct::orbox_t& b) const
{
    const v4 center = geometry.sphere.center;
    return len_sq(ct::orbox_closest_point(center, b) - center) <= center.w * center.w;
}
bool ct_shape_sphere::intersect(const ct::aabox_t& b) const
{
    const v4 center = geometry.sphere.center;
    return len_sq(aabox_ops{b}.closest(center) - center) <= center.w * center.w;
}
bool ct_shape_sphere::intersect(const ct::sphere_t& s) const
{
    const float reach = geometry.sphere.center.w + s.center.w;
    return len_sq(geometry.sphere.center - s.center) <= reach * reach;
}
bool ct_shape_sphere::collision(const ct::sphere_t& s) const
{
    return round_sphere(*this, geometry.sphere.center, geometry.sphere.center.w, s, nullptr);
}
bool ct_shape_sphere::collision(const ct::capsule_t& c) const { return sphere_capsule(*this, geometry.sphere, c, nullptr); }
bool ct_shape_sphere::collision(const ct::segment_t& s) const
{
    v4 p;
    // Code 2, a segment starting inside, is no collision, so a segment can leave the sphere
    // without a hit.
    return ct_hit_segment_sphere_inside(&p, s, geometry.sphere) == 1;
}
bool ct_shape_sphere::collision(hit_t& h, const ct::sphere_t& s) const
{
    return round_sphere(*this, geometry.sphere.center, geometry.sphere.center.w, s, &h);
}
bool ct_shape_sphere::collision(hit_t& h, const ct::capsule_t& c) const { return sphere_capsule(*this, geometry.sphere, c, &h); }
bool ct_shape_sphere::collision(hit_t& h, const ct::segment_t& s) const
{
    v4 p;
    if (ct_hit_segment_sphere_inside(&p, s, geometry.sphere) != 1) return false;
    fill(&h, kHitOnTheWay, *this, p, mm::normalize(p - geometry.sphere.center), p, length(p - s.start));
    return true;
}

void ct_shape_sphere::transform(const mm::float4x4& m)
{
    // The radius is kept in w, which a transformed point need not preserve, so the old value is
    // put back.
    geometry.sphere.center = with_w(xform_point(m, geometry.sphere.center), geometry.sphere.center.w);
    sphere_bounds(this, geometry.sphere);
}

// Scale in the matrix moves the centre but leaves the radius as it was.
void ct_shape_sphere::transform_scaled(const mm::float4x4& m) { transform(m); }

void ct_shape_sphere::initialize(const ct::sphere_t& sphere, uint32_t attribute, uint32_t filter)
{
    geometry.sphere = sphere;
    mask = filter;
    set_attribute(attribute);
    sphere_bounds(this, sphere);
    word = CT_SHAPE_SPHERE;
}

// ---- capsule ---------------------------------------------------------------------------------------------

bool ct_shape_capsule::intersect(const ct::quadrangle_t& q) const { return ct_test_capsule_quadrangle(capsule_of(geometry.capsule), q); }
bool ct_shape_capsule::intersect(const ct::triangle_t& t) const { return ct_test_capsule_triangle(capsule_of(geometry.capsule), t); }
bool ct_shape_capsule::intersect(const ct::capsule_t& c) const
{
    v4 pa, pb;
    const float reach = geometry.capsule.start.w + c.start.w;
    return ct_closest_segment_segment(&pa, &pb, geometry.capsule, axis_of(c)) <= reach * reach;
}
bool ct_shape_capsule::intersect(const ct::segment_t& s) const
{
    v4 pa, pb;
    const float r = geometry.capsule.start.w;
    return ct_closest_segment_segment(&pa, &pb, s, geometry.capsule) <= r * r;
}
bool ct_shape_capsule::intersect(const ct::orbox_t& b) const { return ct_test_orbox_capsule(b, capsule_of(geometry.capsule)); }
bool ct_shape_capsule::intersect(const ct::aabox_t& b) const { return ct_test_aabox_capsule(b, capsule_of(geometry.capsule)); }
bool ct_shape_capsule::intersect(const ct::sphere_t& s) const
{
    const float reach = geometry.capsule.start.w + s.center.w;
    return len_sq(axis_point(geometry.capsule, s.center) - s.center) <= reach * reach;
}
bool ct_shape_capsule::collision(const ct::sphere_t& s) const
{
    // With the axis point nearest the query as core point, a capsule behaves like a sphere at that
    // spot and shares its routine.
    return round_sphere(*this, axis_point(geometry.capsule, s.center), geometry.capsule.start.w, s, nullptr);
}
bool ct_shape_capsule::collision(const ct::capsule_t& c) const { return capsule_capsule(*this, geometry.capsule, c, nullptr); }
bool ct_shape_capsule::collision(const ct::segment_t& s) const
{
    v4 p;
    return ct_hit_segment_capsule_inside(&p, s, capsule_of(geometry.capsule)) == 1;
}
bool ct_shape_capsule::collision(hit_t& h, const ct::sphere_t& s) const
{
    return round_sphere(*this, axis_point(geometry.capsule, s.center), geometry.capsule.start.w, s, &h);
}
bool ct_shape_capsule::collision(hit_t& h, const ct::capsule_t& c) const { return capsule_capsule(*this, geometry.capsule, c, &h); }
bool ct_shape_capsule::collision(hit_t& h, const ct::segment_t& s) const
{
    v4 p;
    if (ct_hit_segment_capsule_inside(&p, s, capsule_of(geometry.capsule)) != 1) return false;
    fill(&h, kHitOnTheWay, *this, p, mm::normalize(p - axis_point(geometry.capsule, p)), p, length(p - s.start));
    return true;
}

void ct_shape_capsule::transform(const mm::float4x4& m)
{
    // The shape stores just the axis, with the radius in start.w, so it is widened to a full
    // capsule for the transform and cut back afterwards.
    ct::capsule_t c = capsule_of(geometry.capsule);
    ct_transform_capsule(&c, c, m);
    geometry.capsule = axis_of(c);
    // The bounds need the new axis and are rebuilt last; the owner handle is cleared with them.
    capsule_bounds(this, geometry.capsule);
}

void ct_shape_capsule::transform_scaled(const mm::float4x4& m)
{
    ct::capsule_t c = capsule_of(geometry.capsule);
    ct_transform_scaled_capsule(&c, c, m);
    geometry.capsule = axis_of(c);
    capsule_bounds(this, geometry.capsule);
}

void ct_shape_capsule::initialize(const ct::capsule_t& capsule, uint32_t attribute, uint32_t filter)
{
    // The displacement is dropped, since capsule_of can work it out from the ends.
    geometry.capsule = axis_of(capsule);
    mask = filter;
    set_attribute(attribute);
    capsule_bounds(this, geometry.capsule);
    word = CT_SHAPE_CAPSULE;
}

// ---- custom -----------------------------------------------------------------------------------------------

namespace {

// Logs the name and returns false, so a query on a shape without its own routine reads as a miss
// instead of stopping the program.
bool unimplemented(const char* name)
{
    sl::print(QEL_SL_TAG "%s() called method without implementation.\n", name);
    return false;
}

// One name serves all overloads of a method, so the log does not tell which primitive was asked
// for.
constexpr const char* kCustomIntersect = "qel::ct_shape_custom::intersect";
constexpr const char* kCustomCollision = "qel::ct_shape_custom::collision";

}  // namespace

bool ct_shape_custom::intersect(const ct::quadrangle_t&) const { return unimplemented(kCustomIntersect); }
bool ct_shape_custom::intersect(const ct::triangle_t&) const { return unimplemented(kCustomIntersect); }
bool ct_shape_custom::intersect(const ct::capsule_t&) const { return unimplemented(kCustomIntersect); }
bool ct_shape_custom::intersect(const ct::segment_t&) const { return unimplemented(kCustomIntersect); }
bool ct_shape_custom::intersect(const ct::orbox_t&) const { return unimplemented(kCustomIntersect); }
bool ct_shape_custom::intersect(const ct::aabox_t&) const { return unimplemented(kCustomIntersect); }
bool ct_shape_custom::intersect(const ct::sphere_t&) const { return unimplemented(kCustomIntersect); }
bool ct_shape_custom::collision(const ct::sphere_t&) const { return unimplemented(kCustomCollision); }
bool ct_shape_custom::collision(const ct::capsule_t&) const { return unimplemented(kCustomCollision); }
bool ct_shape_custom::collision(const ct::segment_t&) const { return unimplemented(kCustomCollision); }
// The record is left as it was; callers must look at the return value before reading it.
bool ct_shape_custom::collision(hit_t&, const ct::sphere_t&) const { return unimplemented(kCustomCollision); }
bool ct_shape_custom::collision(hit_t&, const ct::capsule_t&) const { return unimplemented(kCustomCollision); }
bool ct_shape_custom::collision(hit_t&, const ct::segment_t&) const { return unimplemented(kCustomCollision); }
void ct_shape_custom::transform(const mm::float4x4&) { unimplemented("qel::ct_shape_custom::transform"); }
void ct_shape_custom::transform_scaled(const mm::float4x4&) { unimplemented("qel::ct_shape_custom::transform_scaled"); }
void ct_shape_custom::debug_draw(cgs_device_context*, uint32_t, uint32_t, uint32_t) const
{
    unimplemented("qel::ct_shape_custom::debug_draw");
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
