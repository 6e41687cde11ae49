// GLU-style helpers of the GL layer: look-at, perspective and two-dimensional ortho matrices
// multiplied onto the current matrix (depth mapped to 0..1), the debug sphere, and the calls
// the layer accepts without implementing them.
#pragma once

#include <cstdint>

void gluLookAt(double eye_x, double eye_y, double eye_z, double centre_x, double centre_y, double centre_z,
               double up_x, double up_y, double up_z);
void gluLookAtf(float eye_x, float eye_y, float eye_z, float centre_x, float centre_y, float centre_z, float up_x,
                float up_y, float up_z);
// Field of view in degrees; leaves the matrix alone when near = far, the angle is 0 or the
// aspect is 0.
void gluPerspective(double fovy, double aspect, double near_z, double far_z);
void gluPerspectivef(float fovy, float aspect, float near_z, float far_z);
void gluOrtho2D(double left, double right, double bottom, double top);
void gluOrtho2Df(float left, float right, float bottom, float top);

// A sphere of slices x stacks quads (at most 1024) drawn as one quad list without normals.
void ktgl_draw_solid_sphere(double radius, int32_t slices, int32_t stacks);
// The debug shapes that draw nothing.
void ktgl_draw_solid_box(double size);
void ktgl_draw_wire_sphere();
void ktgl_draw_solid_shape();
void ktgl_draw_wire_shape();

// Always "HOGE HOGE".
const char* glGetString(uint32_t name);
void glReadBuffer(uint32_t buffer);
// Program slots are never freed.
void glDeleteProgramsARB(int32_t count, const uint32_t* names);
