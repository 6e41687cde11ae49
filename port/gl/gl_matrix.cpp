// Matrix stacks: 27 stacks of GL-order matrices (element i of column c at 4c + i), the matrix
// mode that selects one, and the calls on the selected stack's top. In memory a GL-order
// matrix is the framework's row-major matrix of the transpose, so the product T x M of GL
// order is the framework product M x T of the stored matrices. Projections map depth to 0..1.
#include <cmath>
#include <cstring>

#include "fw/prj/vecmath/matrix4f.h"
#include "port/gl/gl_internal.h"
#include "port/gl/ktgl.h"

namespace {

using prj::vecmath::Matrix4f;

constexpr float kTiny = 5e-6f;
// Stacks 0 and 1 hold 32 matrices, stack 2 holds 4, the texture stacks 3 to 18 hold 10 and the
// program stacks 19 to 26 hold 4. The order must match the indices glMatrixMode computes.
constexpr uint32_t kCapacities[KTGL_MATRIX_STACKS] = {32, 32, 4, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10,
                                                      10, 10, 10, 10, 4,  4,  4,  4,  4,  4,  4,  4};

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Null without a context, a selected stack or storage; the matrix calls then do nothing.
float* top()
{
    KtglContext* gl = ktgl_current();
    return gl && gl->matrices.current ? gl->matrices.current->top : nullptr;
}

// T <- T x M (GL order).
void multiply(const float* m)
{
    float* t = top();
    if (!t) return;
    const Matrix4f left(m);
    Matrix4f right(t);
    // The operands are swapped on purpose: the stored M goes on the left so that, in GL order, M
    // applies before what the stack already holds.
    right.mul(left, right);
    std::memcpy(t, right.m, sizeof right.m);
}

// Zero counts as positive, though glRotatef passes just components of at least kTiny in size.
float sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

}  // namespace

void ktgl_matrix_init()
{
    KtglContext* gl = ktgl_current();
    if (!gl) return;
    for (uint32_t s = 0; s < KTGL_MATRIX_STACKS; ++s) {
        KtglMatrixStack& stack = gl->matrices.stacks[s];
        const uint32_t capacity = kCapacities[s];
        auto* storage = static_cast<float*>(ktgl_alloc(size_t(capacity) * 64));
        stack.storage = storage;
        stack.top = storage;
        stack.depth = 0;
        // A failed allocation leaves a stack with capacity 0 and a null top, so pushes and matrix
        // calls on it are ignored.
        stack.capacity = storage ? capacity : 0;
        for (uint32_t i = 0; storage && i < capacity; ++i) std::memcpy(storage + 16 * i, kIdentity, 64);
    }
    gl->matrices.current = &gl->matrices.stacks[0];
    gl->matrices.mode = GL_MODELVIEW;
}

void ktgl_matrix_release()
{
    KtglContext* gl = ktgl_current();
    if (!gl) return;
    for (KtglMatrixStack& stack : gl->matrices.stacks) {
        ktgl_free(stack.storage);
        stack = KtglMatrixStack{};
    }
}

void glMatrixMode(uint32_t mode)
{
    KtglContext* gl = ktgl_current();
    if (!gl) return;
    KtglMatrixStack* stacks = gl->matrices.stacks;
    KtglMatrixStack* selected = nullptr;
    if (mode == GL_MODELVIEW) selected = &stacks[0];
    else if (mode == GL_PROJECTION) selected = &stacks[1];
    else if (mode == GL_TEXTURE) selected = &stacks[3 + gl->textures.active_unit];
    else if (mode >= GL_MATRIX0_ARB && mode <= GL_MATRIX7_ARB) selected = &stacks[19 + (mode - GL_MATRIX0_ARB)];
    // An unknown mode changes neither the mode nor the selected stack.
    if (!selected) return;
    gl->matrices.mode = mode;
    gl->matrices.current = selected;
}

void glLoadIdentity()
{
    if (float* t = top()) std::memcpy(t, kIdentity, 64);
}

void glLoadMatrixf(const float* m)
{
    float* t = top();
    if (t && m) std::memcpy(t, m, 64);
}

void glMultMatrixf(const float* m)
{
    if (m) multiply(m);
}

void glLoadTransposeMatrixf(const float* m)
{
    float* t = top();
    if (!t || !m) return;
    // Transposed in a copy, so the caller's matrix is left as it was.
    Matrix4f a(m);
    a.transpose();
    std::memcpy(t, a.m, 64);
}

void glMultTransposeMatrixf(const float* m)
{
    if (!m) return;
    Matrix4f a(m);
    a.transpose();
    multiply(a.m);
}

void glPushMatrix()
{
    KtglContext* gl = ktgl_current();
    KtglMatrixStack* s = gl ? gl->matrices.current : nullptr;
    // Capacity counts the base matrix too: a stack of 4 accepts three pushes and ignores the
    // fourth.
    if (!s || !s->storage || s->depth + 1 >= s->capacity) return;
    std::memcpy(s->storage + 16 * (s->depth + 1), s->storage + 16 * s->depth, 64);
    ++s->depth;
    s->top = s->storage + 16 * s->depth;
}

void glPopMatrix()
{
    KtglContext* gl = ktgl_current();
    KtglMatrixStack* s = gl ? gl->matrices.current : nullptr;
    // The base matrix cannot be popped; an extra pop is ignored.
    if (!s || !s->storage || s->depth == 0) return;
    --s->depth;
    s->top = s->storage + 16 * s->depth;
}

void glScalef(float x, float y, float z)
{
    float* t = top();
    if (!t) return;
    // Scaling on the right multiplies the first three columns; the translation column keeps its
    // values.
    for (int i = 0; i < 4; ++i) {
        t[i] *= x;
        t[4 + i] *= y;
        t[8 + i] *= z;
    }
}

void glTranslatef(float x, float y, float z)
{
    float* t = top();
    if (!t) return;
    // Only the last column changes, so the update can run in place. On a matrix that scales x by
    // 3, a translation of 2 along x adds 6 to t[12].
    for (int i = 0; i < 4; ++i) t[12 + i] = x * t[i] + y * t[4 + i] + z * t[8 + i] + t[12 + i];
}

void glRotatef(float angle, float x, float y, float z)
{
    if (std::fabs(angle) < kTiny) return;
    // With a single significant component the axis is a coordinate axis: its length does not
    // matter, just its sign. For 90 degrees about (0, 0, -5), r[1] is -1 and r[4] is 1.
    const bool bx = std::fabs(x) >= kTiny, by = std::fabs(y) >= kTiny, bz = std::fabs(z) >= kTiny;
    if (!bx && !by && !bz) return;
    const float theta = angle * 0.017453292f;
    const float s = std::sin(theta), c = std::cos(theta);
    float r[16];
    std::memcpy(r, kIdentity, 64);
    if (bz && !bx && !by) {
        r[0] = r[5] = c;
        r[1] = s * sign(z);
        r[4] = -s * sign(z);
    } else if (by && !bx && !bz) {
        r[0] = r[10] = c;
        r[8] = s * sign(y);
        r[2] = -s * sign(y);
    } else if (bx && !by && !bz) {
        r[5] = r[10] = c;
        r[6] = s * sign(x);
        r[9] = -s * sign(x);
    } else {
        // At least two components reach kTiny here, so the length cannot be zero.
        const float len = std::sqrt(x * x + y * y + z * z);
        x /= len;
        y /= len;
        z /= len;
        const float k = 1.0f - c;
        r[0] = x * x * k + c;
        r[1] = x * y * k + z * s;
        r[2] = x * z * k - y * s;
        r[4] = x * y * k - z * s;
        r[5] = y * y * k + c;
        r[6] = y * z * k + x * s;
        r[8] = x * z * k + y * s;
        r[9] = y * z * k - x * s;
        r[10] = z * z * k + c;
    }
    multiply(r);
}

void glFrustumf(float l, float r, float b, float t, float n, float f)
{
    if (l == r || b == t || n == f || n <= 0.0f || f <= 0.0f) return;
    float m[16] = {};
    m[0] = 2.0f * n / (r - l);
    m[5] = 2.0f * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    // With n = 1 and f = 3 both depth terms are -1.5: z = -1 gives 0, and z = -3 gives 3, which
    // divided by w = 3 is 1.
    m[10] = -f / (f - n);
    m[11] = -1.0f;
    m[14] = -n * f / (f - n);
    multiply(m);
}

void glOrthof(float l, float r, float b, float t, float n, float f)
{
    // Unlike the frustum, zero or negative planes are accepted, as there is no division by depth.
    if (l == r || b == t || n == f) return;
    float m[16] = {};
    m[0] = 2.0f / (r - l);
    m[5] = 2.0f / (t - b);
    // With n = 1 and f = 3 both depth terms are -0.5, so z = -1 maps to 0 and z = -3 to 1.
    m[10] = -1.0f / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -n / (f - n);
    m[15] = 1.0f;
    multiply(m);
}

void glFrustum(double l, double r, double b, double t, double n, double f)
{
    // Narrowing comes before the checks, so bounds that differ by less than float precision count
    // as equal and the call is ignored.
    glFrustumf(float(l), float(r), float(b), float(t), float(n), float(f));
}

void glOrtho(double l, double r, double b, double t, double n, double f)
{
    glOrthof(float(l), float(r), float(b), float(t), float(n), float(f));
}
