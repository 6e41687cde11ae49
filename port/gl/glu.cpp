// View and projection helpers on the current matrix, the debug sphere, and the calls the
// layer accepts without implementing them.
#include <cmath>

#include "port/gl/glu.h"
#include "port/gl/ktgl.h"

namespace {

// Builds view and projection matrices and multiplies them onto the current matrix, so the caller
// selects the matrix mode and loads a starting matrix beforehand. The double versions of look-at
// and perspective narrow to float and forward to the float ones. The sphere refills one shared
// static vertex array on each call and draws it between a client-state push and pop. The remaining
// functions have empty bodies or return constants.
struct Vec3 {
    float x, y, z;
};

Vec3 cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

Vec3 normalize(const Vec3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back unchanged, which avoids a division by zero.
    if (length == 0.0f) return v;
    return {v.x / length, v.y / length, v.z / length};
}

// The sphere's quads: four three-float vertices each.
constexpr int32_t kSphereQuads = 1024;
float g_sphere[kSphereQuads][4][3];

void sphere_point(float* out, float r, float theta, float phi)
{
    out[0] = r * std::sin(theta) * std::cos(phi);
    out[1] = r * std::sin(theta) * std::sin(phi);
    out[2] = r * std::cos(theta);
}

}  // namespace

void gluLookAtf(float eye_x, float eye_y, float eye_z, float centre_x, float centre_y, float centre_z, float up_x,
                float up_y, float up_z)
{
    const Vec3 f = normalize({centre_x - eye_x, centre_y - eye_y, centre_z - eye_z});
    const Vec3 s = normalize(cross(f, {up_x, up_y, up_z}));
    const Vec3 u = cross(s, f);
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Storage is column-major, so elements 0, 4 and 8 form the first row. With eye (0, 0, 5),
    // centre (0, 0, 0) and up (0, 1, 0), f is (0, 0, -1), s is (1, 0, 0) and u is (0, 1, 0): no
    // rotation.
    m[0] = s.x, m[4] = s.y, m[8] = s.z;
    m[1] = u.x, m[5] = u.y, m[9] = u.z;
    m[2] = -f.x, m[6] = -f.y, m[10] = -f.z;
    glMultMatrixf(m);
    // Multiplied last, so it acts on points first and moves the eye to the origin before the
    // rotation.
    glTranslatef(-eye_x, -eye_y, -eye_z);
}

void gluLookAt(double eye_x, double eye_y, double eye_z, double centre_x, double centre_y, double centre_z,
               double up_x, double up_y, double up_z)
{
    gluLookAtf(float(eye_x), float(eye_y), float(eye_z), float(centre_x), float(centre_y), float(centre_z),
               float(up_x), float(up_y), float(up_z));
}

void gluPerspectivef(float fovy, float aspect, float near_z, float far_z)
{
    const float a = fovy * 0.5f * 3.1415927f / 180.0f;
    const float d = far_z - near_z;
    const float s = std::sin(a);
    if (d == 0.0f || s == 0.0f || aspect == 0.0f) return;
    const float c = std::cos(a) / s;
    float m[16] = {};
    m[0] = c / aspect;
    m[5] = c;
    // With near 1 and far 101, elements 10 and 14 are both -1.01: z = -1 gives depth 0 / 1 = 0,
    // and z = -101 gives 101 / 101 = 1.
    m[10] = -far_z / d;
    m[11] = -1.0f;
    m[14] = -(near_z * far_z) / d;
    glMultMatrixf(m);
}

void gluPerspective(double fovy, double aspect, double near_z, double far_z)
{
    gluPerspectivef(float(fovy), float(aspect), float(near_z), float(far_z));
}

void gluOrtho2D(double left, double right, double bottom, double top) { glOrtho(left, right, bottom, top, 0.0, 1.0); }

void gluOrtho2Df(float left, float right, float bottom, float top) { glOrtho(left, right, bottom, top, 0.0, 1.0); }

void ktgl_draw_solid_sphere(double radius, int32_t slices, int32_t stacks)
{
    // The product is taken in 64 bits because 65536 x 65536 would overflow 32 bits and could slip
    // past the limit.
    if (slices <= 0 || stacks <= 0 || int64_t(slices) * stacks > kSphereQuads) return;
    const float r = float(radius);
    // Exactly these constants: slices - 1 segments close the circle.
    const float stack_step = 3.141592f / float(stacks);
    const float slice_step = slices > 1 ? 6.283184f / float(slices - 1) : 0.0f;
    for (int32_t i = 0; i + 1 < slices; ++i) {
        const float phi0 = float(i) * slice_step, phi1 = phi0 + slice_step;
        for (int32_t j = 0; j < stacks; ++j) {
            const float theta0 = float(j) * stack_step, theta1 = theta0 + stack_step;
            float(&quad)[4][3] = g_sphere[stacks * i + j];
            sphere_point(quad[0], r, theta0, phi0);
            sphere_point(quad[1], r, theta1, phi0);
            sphere_point(quad[2], r, theta1, phi1);
            sphere_point(quad[3], r, theta0, phi1);
        }
    }
    // Saves the caller's array setup, which the pop after the draw restores.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 12, g_sphere);
    ktgl_program_flush();
    // 5 slices and 4 stacks fill quads 0 to 15, so 64 vertices are drawn; one slice draws none.
    glDrawArrays(GL_QUADS, 0, 4 * stacks * (slices - 1));
    ktgl_program_post_draw();
    glPopClientAttrib();
}

// Callers cannot detect a failed call through this.
uint32_t glGetError() { return GL_NO_ERROR; }
const char* gluErrorString(uint32_t) { return ""; }
const char* glGetString(uint32_t) { return "HOGE HOGE"; }
void glPixelStorei(uint32_t, int32_t) {}
void glReadBuffer(uint32_t) {}
void glDrawBuffer(uint32_t) {}
void glDeleteProgramsARB(int32_t, const uint32_t*) {}
void ktgl_draw_solid_box(double) {}
void ktgl_draw_wire_sphere() {}
void ktgl_draw_solid_shape() {}
void ktgl_draw_wire_shape() {}
