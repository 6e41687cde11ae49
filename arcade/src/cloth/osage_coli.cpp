// The bone collision shapes: building the world-space list and pushing points out of it.
#include <cmath>

#include "arcade/src/cloth/osage.h"
#include "arcade/src/cloth/cloth_math.h"

namespace {

// Moves a point out of bone collision shapes and builds the world-space list that those tests
// read. Osage::set_collision places bone-relative shapes with the bone matrices and ends the list
// with kOsageColiEnd; collide_shapes then walks it. The point moves in place, so a later shape
// tests the position that earlier shapes left, and the order of the list matters.
bool coli_near_zero(float v) { return v <= 1e-6f && v >= -1e-6f; }

using cloth_math::sub;

void coli_add_to(MotVec3& p, const MotVec3& d)
{
    p.x += d.x;
    p.y += d.y;
    p.z += d.z;
}

// Pushes the point out of a ball; 1 when it moved.
int32_t coli_ball(MotVec3& point, const MotVec3& centre, float r)
{
    MotVec3 push;
    if (!push_out_sphere(push, point, centre, r)) return 0;
    coli_add_to(point, push);
    return 1;
}

int32_t coli_capsule(MotVec3& point, const OsageColiShape& s, float r)
{
    const MotVec3 a = sub(s.point2, s.point1);
    const MotVec3 w = sub(point, s.point1);
    const float t = a.dot(w);
    // t is the projection onto the axis times the axis length, so it compares with aa, not with
    // the length: on an axis of length 2, a point 3 along gives t = 6 > 4 and meets the end ball.
    // A zero-length axis gives t = 0 and leaves here, before the division by aa.
    if (t < 0.001f) return coli_ball(point, s.point1, r);
    const float aa = a.length_squared();
    if (t > aa) return coli_ball(point, s.point2, r);
    // Squared distance from the axis, by Pythagoras; fabs keeps a rounding error below zero out of
    // the square root.
    const float q = std::fabs(w.length_squared() - t * t / aa);
    // A point on the axis has no sideways direction to be pushed in, so it stays and counts as no
    // contact.
    if (coli_near_zero(q) || q >= r * r) return 0;
    const float f = t / aa;
    // Equals r / distance - 1. With q = 4 and r = 3, k is 0.5, so the sideways part of length 2
    // grows by 1 and ends on the surface.
    const float k = std::sqrt(q) * r / q - 1.0f;
    const MotVec3 p((w.x - a.x * f) * k, (w.y - a.y * f) * k, (w.z - a.z * f) * k);
    coli_add_to(point, p);
    return 1;
}

int32_t coli_plane(MotVec3& point, const OsageColiShape& s, float radius)
{
    MotVec3 n = s.point2;
    if (n.length() < 0.0001f) return 0;
    normalize_vec3(n);
    // Signed distance to the plane less the radius. At distance 0.2 with radius 0.5, e is -0.3,
    // and subtracting e * n lifts the point by 0.3 along the normal.
    const float e = n.dot(point) - n.dot(s.point1) - radius;
    if (e >= 0.0f) return 0;
    point.x -= e * n.x;
    point.y -= e * n.y;
    point.z -= e * n.z;
    return 1;
}

}  // namespace

int32_t push_out_sphere(MotVec3& push, const MotVec3& point, const MotVec3& centre, float radius)
{
    const MotVec3 d = sub(point, centre);
    const float dd = d.length_squared();
    if (!(radius * radius > dd)) return 0;
    const float len = std::sqrt(dd);
    if (!(len > 0.0f)) return 0;
    // For radius 2 and a point 0.5 from the centre, f is 3 and the push is 1.5 long, just reaching
    // the surface.
    const float f = (radius - len) / len;
    push.set(d.x * f, d.y * f, d.z * f);
    return 1;
}

int32_t push_out_ellipse(MotVec3& push, const MotVec3& point, const MotVec3& focus1, const MotVec3& focus2,
                         float radius)
{
    const float half = sub(focus2, focus1).length() * 0.5f;
    const float c2 = half * half;
    // The radius is the short half axis. Foci 6 apart with radius 4 give a long half axis of 5, so
    // a point is inside while its two focus distances sum to less than 10.
    const float major = std::sqrt(radius * radius + c2);
    MotVec3 to1 = sub(point, focus1);
    MotVec3 to2 = sub(point, focus2);
    const float d1 = to1.length();
    const float d2 = to2.length();
    if (coli_near_zero(d1) || coli_near_zero(d2) || d1 + d2 >= 2.0f * major) return 0;

    MotVec3 u = sub(focus2, focus1);
    normalize_vec3(u);
    const MotVec3 centre((focus1.x + focus2.x) * 0.5f, (focus1.y + focus2.y) * 0.5f, (focus1.z + focus2.z) * 0.5f);
    MotVec3 w = sub(point, centre);
    const float m = w.length();
    normalize_vec3(w);

    // Half axes of the ellipse with the same foci that runs through the point. On the segment
    // between the foci its short half axis is 0, and the point is left alone.
    const float a_here = (d1 + d2) * 0.5f;
    const float b2 = a_here * a_here - c2;
    if (b2 < 0.0f) return 0;
    const float b_here = std::sqrt(b2);
    if (coli_near_zero(b_here)) return 0;

    const float k = w.dot(u);
    const float axial = (major / a_here - 1.0f) * k * m;
    // The clamp keeps a k * k rounded above 1 from making the root NaN.
    const float radial = std::sqrt(1.0f - std::fmin(k * k, 1.0f)) * m * (radius / b_here - 1.0f);
    const float size = std::sqrt(axial * axial + radial * radial);

    normalize_vec3(to1);
    normalize_vec3(to2);
    MotVec3 dir(to1.x + to2.x, to1.y + to2.y, to1.z + to2.z);
    normalize_vec3(dir);
    push.set(dir.x * size, dir.y * size, dir.z * size);
    return 1;
}

int32_t collide_shapes(MotVec3& point, const OsageColiShape* shapes, float radius)
{
    int32_t contacts = 0;
    for (const OsageColiShape* s = shapes; s->kind != kOsageColiEnd; ++s) {
        const float r = radius + s->radius;
        switch (s->kind) {
        case kOsageColiBall:
            contacts += coli_ball(point, s->point1, r);
            break;
        case kOsageColiCylinder:
            contacts += coli_capsule(point, *s, r);
            break;
        case kOsageColiPlane:
            // A plane takes the bare point radius; its own radius field is not added.
            contacts += coli_plane(point, *s, radius);
            break;
        case kOsageColiEllipse: {
            MotVec3 push;
            if (push_out_ellipse(push, point, s->point1, s->point2, r)) {
                coli_add_to(point, push);
                ++contacts;
            }
            break;
        }
        default:
            break;
        }
    }
    return contacts;
}

int32_t collide_shapes_if_any(MotVec3& point, const OsageColiShape* shapes, float radius)
{
    return shapes ? collide_shapes(point, shapes, radius) : 0;
}

void limit_distance(MotVec3& point, const MotVec3& anchor, float d)
{
    const MotVec3 v = sub(point, anchor);
    const float vv = v.length_squared();
    if (!(vv > d * d)) return;
    const float f = d / std::sqrt(vv);
    point.set(anchor.x + v.x * f, anchor.y + v.y * f, anchor.z + v.z * f);
}

OsageColiShape* Osage::set_collision(OsageColiShape* out, size_t capacity, const OsageColi* source,
                                     const MotMat4* matrices, size_t matrix_count)
{
    if (!out || capacity == 0) return nullptr;
    OsageColiShape* end = out;
    end->kind = kOsageColiEnd;
    if (!source || !matrices) return end;
    auto bone_ok = [matrix_count](int32_t bone) { return bone >= 0 && uint64_t(bone) < matrix_count; };
    // One entry stays reserved for the end marker, so a capacity of 10 holds at most 9 shapes.
    for (const OsageColi* c = source; c->kind != kOsageColiEnd && size_t(end - out) + 1 < capacity; ++c) {
        const bool two_bones = c->kind == kOsageColiCylinder || c->kind == kOsageColiEllipse;
        if (!bone_ok(c->bone1) || (two_bones && !bone_ok(c->bone2))) continue;
        end->kind = c->kind;
        end->radius = c->radius;
        end->point1 = cloth_math::point(matrices[c->bone1], MotVec3(c->point1));
        if (two_bones) {
            end->point2 = cloth_math::point(matrices[c->bone2], MotVec3(c->point2));
            // A segment this short has no usable direction, so the shape becomes a ball around
            // point1 with the same radius.
            if (sub(end->point2, end->point1).length() < 0.01f) end->kind = kOsageColiBall;
        } else if (c->kind == kOsageColiPlane) {
            end->point2 = cloth_math::vector(matrices[c->bone1], MotVec3(c->point2));
        }
        ++end;
        end->kind = kOsageColiEnd;
    }
    return end;
}
