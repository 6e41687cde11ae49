// Debug drawings of the scene renderer: lines, bones, arrows, capsules and spheres entered as
// the shape objects of object set 1 in the current debug colour, and screen-space lines.
#pragma once

#include <cstdint>

#include "fw/prj/vecmath/matrix4f.h"

// Shape objects of object set 1.
constexpr int32_t kDbgSegmentObject = 0x10000;  // a unit segment along +X
constexpr int32_t kDbgArrowObject = 0x10001;    // an arrow along +Y
constexpr int32_t kDbgCapObject = 0x10003;      // an end cap facing +X
constexpr int32_t kDbgSphereObject = 0x10005;   // a unit sphere

struct DbgLine {
    float from[3];
    float to[3];
    float thickness;
};
struct DbgArrow {
    float position[3];
    float direction[3];
};
struct DbgSphere {
    float x, y, z, radius;
};

// The debug colour (RGBA, white at start-up) that every shape takes.
void dbg_set_color(const float* rgba);
void dbg_set_color_argb(uint32_t argb);
void dbg_set_alpha(float alpha);
void dbg_get_color(float* rgba);

void dbg_draw_line(const float* from, const float* to, float thickness);
void dbg_draw_line_rec(const DbgLine* line);
void dbg_draw_line_x(float length, float thickness);
// A segment with an end cap at each end; nothing below a width of 0.01.
void dbg_draw_bone(const float* from, const float* to, float width);
void dbg_draw_bone_rec(const DbgLine* bone);
void dbg_draw_arrow(const float* position, const float* direction);
void dbg_draw_arrow_rec(const DbgArrow* arrow);
void dbg_draw_capsule(const float* from, const float* to, float radius);
void dbg_draw_sphere(float x, float y, float z, float radius);
void dbg_draw_sphere_at(const float* point, float radius);
void dbg_draw_sphere_rec(const DbgSphere* sphere);
void dbg_draw_sphere_origin(float radius);
// A screen-space line between the projected points.
void dbg_draw_line_2d(const float* from, const float* to);
void dbg_draw_line_2d_rec(const float (*points)[3]);
void dbg_draw_line_2d_xyz(float x0, float y0, float z0, float x1, float y1, float z1);
// The matrix's X, Y and Z axes from its origin as red, green and blue screen lines; the debug
// colour stays blue afterwards.
void dbg_draw_axes(const prj::vecmath::Matrix4f* m);
// The same axes in the given colours.
void dbg_draw_axis(const prj::vecmath::Matrix4f* m, uint32_t color_x, uint32_t color_y, uint32_t color_z);
// A debug shape of type 4 at the point with u and v as its two parameter words.
void dbg_draw_shape4(const float* point, float u, float v);
