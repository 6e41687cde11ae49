// Debug drawing: 3D shapes entered with the current debug colour under a transform built on the
// GL modelview, and screen-space lines between projected points.
#include "arcade/src/render/debug_draw.h"

#include <cmath>
#include <cstring>

#include "arcade/src/aet/debug_sprite.h"
#include "arcade/src/render/object_draw.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/render_systems.h"
#include "fw/prj/vecmath/prj_vecmath.h"
#include "port/debug_print.h"
#include "port/gl/ktgl.h"

namespace {

// RGBA state shared by all the drawing functions here; it holds from one call to the next until a
// setter changes it.
float g_debug_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};

constexpr float kRadToDeg = 57.29578f;

float length3(const float* d) { return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]); }

// Turns +X onto the direction d at the current origin.
void orient(const float* d)
{
    // The later glRotatef acts on the shape first, so the pitch about Y is applied before the yaw
    // about Z. A positive turn about Y moves +X towards -Z, hence the negated d[2]: (0, 0, 1)
    // gives yaw 0 and pitch -90. A zero vector gives no rotation.
    const float yaw = std::atan2(d[1], d[0]) * kRadToDeg;
    const float pitch = std::atan2(-d[2], std::sqrt(d[0] * d[0] + d[1] * d[1])) * kRadToDeg;
    glRotatef(yaw, 0.0f, 0.0f, 1.0f);
    glRotatef(pitch, 0.0f, 1.0f, 0.0f);
}

// Callers build the shape's transform on the modelview before this call and pop it afterwards.
void enter(int32_t object) { entry_object_id_color(object, g_debug_color); }

uint32_t debug_color_argb()
{
    // Fractions are cut off, so 0.5 gives 127. The channels are expected in 0..1, because the mask
    // keeps just the low byte of anything larger.
    const auto channel = [](float v) { return uint32_t(int32_t(v * 255.0f)) & 0xFFu; };
    return channel(g_debug_color[3]) << 24 | channel(g_debug_color[0]) << 16 | channel(g_debug_color[1]) << 8 |
           channel(g_debug_color[2]);
}

}  // namespace

void static_objects_debug_primitive()
{
    for (float& c : g_debug_color) c = 1.0f;
}

void dbg_set_color(const float* rgba)
{
    // A null pointer leaves the colour as it was; otherwise four floats are read.
    if (rgba) std::memcpy(g_debug_color, rgba, sizeof(g_debug_color));
}

void dbg_set_color_argb(uint32_t argb)
{
    g_debug_color[0] = float((argb >> 16) & 0xFF) / 255.0f;
    g_debug_color[1] = float((argb >> 8) & 0xFF) / 255.0f;
    g_debug_color[2] = float(argb & 0xFF) / 255.0f;
    g_debug_color[3] = float(argb >> 24) / 255.0f;
}

void dbg_set_alpha(float alpha) { g_debug_color[3] = alpha; }

void dbg_get_color(float* rgba)
{
    if (rgba) std::memcpy(rgba, g_debug_color, sizeof(g_debug_color));
}

void dbg_draw_line(const float* from, const float* to, float thickness)
{
    const float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    glPushMatrix();
    glTranslatef(from[0], from[1], from[2]);
    orient(d);
    // The scale follows the rotation, so it acts along the segment's own axes: X stretches to the
    // distance between the points, Y and Z to the thickness.
    glScalef(length3(d), thickness, thickness);
    enter(kDbgSegmentObject);
    glPopMatrix();
}

void dbg_draw_line_rec(const DbgLine* line) { dbg_draw_line(line->from, line->to, line->thickness); }

// Runs along the X axis of whatever modelview is current, starting at its origin.
void dbg_draw_line_x(float length, float thickness)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float end[3] = {length, 0.0f, 0.0f};
    dbg_draw_line(origin, end, thickness);
}

void dbg_draw_bone(const float* from, const float* to, float width)
{
    // Besides dropping hairline bones, this keeps the width clear of zero for the division that
    // places the far cap.
    if (width < 0.01f) return;
    const float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float length = length3(d);
    glPushMatrix();
    glTranslatef(from[0], from[1], from[2]);
    orient(d);
    // The segment's uneven scale is confined to this inner level; the caps would be stretched
    // along the bone if it stayed.
    glPushMatrix();
    glScalef(length, width, width);
    enter(kDbgSegmentObject);
    glPopMatrix();
    glScalef(width, width, width);
    glPushMatrix();
    // The cap model faces +X, so the one at the start is turned half round to face away from the
    // segment.
    glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
    enter(kDbgCapObject);
    glPopMatrix();
    // The axes are already scaled by width, so the distance is given in widths: length 2 at width
    // 0.5 moves 4 units, which is 2 in the outer space.
    glTranslatef(length / width, 0.0f, 0.0f);
    enter(kDbgCapObject);
    glPopMatrix();
}

void dbg_draw_bone_rec(const DbgLine* bone) { dbg_draw_bone(bone->from, bone->to, bone->thickness); }

// Just the orientation of direction counts; its length does not change the arrow's size.
void dbg_draw_arrow(const float* position, const float* direction)
{
    glPushMatrix();
    glTranslatef(position[0], position[1], position[2]);
    orient(direction);
    glScalef(1.0f, 1.0f, 1.0f);
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    enter(kDbgArrowObject);
    glPopMatrix();
}

void dbg_draw_arrow_rec(const DbgArrow* arrow) { dbg_draw_arrow(arrow->position, arrow->direction); }

void dbg_draw_capsule(const float* from, const float* to, float radius)
{
    const float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float half = length3(d) / 2.0f;
    glPushMatrix();
    glTranslatef((from[0] + to[0]) / 2.0f, (from[1] + to[1]) / 2.0f, (from[2] + to[2]) / 2.0f);
    orient(d);
    // The capsule is approximated by one stretched sphere around the midpoint. Points 6 apart with
    // radius 4 give a half-length of 5 along the axis, and coinciding points give a plain sphere
    // of the given radius.
    glScalef(std::sqrt(half * half + radius * radius), radius, radius);
    enter(kDbgSphereObject);
    glPopMatrix();
}

void dbg_draw_sphere(float x, float y, float z, float radius)
{
    glPushMatrix();
    glTranslatef(x, y, z);
    glScalef(radius, radius, radius);
    enter(kDbgSphereObject);
    glPopMatrix();
}

void dbg_draw_sphere_at(const float* point, float radius) { dbg_draw_sphere(point[0], point[1], point[2], radius); }
void dbg_draw_sphere_rec(const DbgSphere* s) { dbg_draw_sphere(s->x, s->y, s->z, s->radius); }
void dbg_draw_sphere_origin(float radius) { dbg_draw_sphere(0.0f, 0.0f, 0.0f, radius); }

void dbg_draw_line_2d(const float* from, const float* to)
{
    // Screen lines take a packed colour, unlike the 3D shapes, which are given the four floats.
    const uint32_t color = debug_color_argb();
    const prj::vecmath::Vector3<float> a(from[0], from[1], from[2]);
    const prj::vecmath::Vector3<float> b(to[0], to[1], to[2]);
    float sa[2] = {};
    float sb[2] = {};
    dprint_project(sa, &a, 1);
    dprint_project(sb, &b, 1);
    spr_put_rect(sa[0], sa[1], sb[0], sb[1], 15, 29, color, 0);
}

// points must hold at least two entries, the start and the end.
void dbg_draw_line_2d_rec(const float (*points)[3]) { dbg_draw_line_2d(points[0], points[1]); }

void dbg_draw_line_2d_xyz(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float a[3] = {x0, y0, z0};
    const float b[3] = {x1, y1, z1};
    dbg_draw_line_2d(a, b);
}

// Overwrites the shared debug colour and leaves color_z in it; a caller that needs its own colour
// afterwards must save it with dbg_get_color.
void dbg_draw_axis(const prj::vecmath::Matrix4f* m, uint32_t color_x, uint32_t color_y, uint32_t color_z)
{
    // The matrix is stored by rows: the translation sits in elements 3, 7 and 11, and axis i in
    // elements i, 4 + i and 8 + i. Any scale in the matrix shows in the length of the lines.
    const float* e = m->m;
    const float origin[3] = {e[3], e[7], e[11]};
    const uint32_t colors[3] = {color_x, color_y, color_z};
    for (int32_t i = 0; i < 3; ++i) {
        // The axis table's unit vector i through m as a point.
        const float end[3] = {e[i] + e[3], e[4 + i] + e[7], e[8 + i] + e[11]};
        dbg_set_color_argb(colors[i]);
        dbg_draw_line_2d(origin, end);
    }
}

void dbg_draw_axes(const prj::vecmath::Matrix4f* m) { dbg_draw_axis(m, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu); }

void dbg_draw_shape4(const float* point, float u, float v)
{
    glPushMatrix();
    glTranslatef(point[0], point[1], point[2]);
    EtcObject shape;
    init_etc_object(&shape, 4);
    shape.color = debug_color_argb();
    // The bit patterns of the floats are copied into the parameter storage, with no numeric
    // conversion.
    std::memcpy(shape.params, &u, sizeof(u));
    std::memcpy(shape.params + 4, &v, sizeof(v));
    entry_object_debug_shape(&shape);
    glPopMatrix();
}
