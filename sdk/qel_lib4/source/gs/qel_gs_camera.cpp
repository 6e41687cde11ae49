// The camera setters of a context: view and projection matrices in the "SYS_PER_SCENE" rows
// (transposed, one row per column) and untransposed in the staging record, with view times
// projection kept beside them. Matrices are row-major for row vectors (v' = v x M): right-
// handed, depth 0 to 1.
#include <cmath>
#include <cstring>

#include "gs/qel_gs_context.h"
#include "mm/qel_mm.h"
#include "sl/qel_sl.h"
#include "sl/qel_sl_log.h"

namespace qel {
namespace {

// Builds view and projection matrices and keeps three things in step: the plain matrices in the
// uniform record, their product, and the transposed rows of the scene block. The public setters
// either take finished matrices or compute them from camera values, and end in store, which
// multiplies and writes the block back. Near and far distances are recorded on the way, derived
// from a given projection or copied from the arguments. Without a uniform record nothing is kept.
constexpr uint32_t kSceneRows = 31;
constexpr uint32_t kRowProjection = 0, kRowView = 4, kRowViewProjection = 8, kRowSize = 29, kRowEye = 30;
constexpr float kPi = 3.14159265358979323846f;

using rows_t = float[kSceneRows][4];

float* scene_rows(gs::uniform_record_t* r) { return r->data[uint32_t(gs::kBlockPerScene >> 44)]; }

// The output must not overlap an input, since elements are written while both inputs are still
// being read.
void multiply(float out[16], const float a[16], const float b[16])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[i * 4 + k] * b[k * 4 + j];
            out[i * 4 + j] = sum;
        }
}

// Row first + i receives column i of the matrix. The view's translation m[12], for example, ends
// up in the last component of row 4.
void put_transposed(rows_t& rows, uint32_t first, const float m[16])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) rows[first + i][j] = m[j * 4 + i];
}

// Stores the given matrices (null: keep), recomputes view times projection and marks the
// whole block for upload.
void store(cgs_device_context* c, const float* view, const float* projection)
{
    gs::uniform_record_t* r = c->uniforms;
    if (!r) return;
    rows_t rows;
    // Starts from the current block because the whole of it is written back; rows that hold no
    // matrix, such as the viewport size and the eye, would otherwise be lost.
    std::memcpy(rows, scene_rows(r), sizeof rows);
    if (view) {
        std::memcpy(r->view, view, 64);
        put_transposed(rows, kRowView, view);
    }
    if (projection) {
        std::memcpy(r->projection, projection, 64);
        put_transposed(rows, kRowProjection, projection);
    }
    // Both factors come from the record, so a new view is combined with the projection stored
    // earlier, and the other way round.
    multiply(r->view_projection, r->view, r->projection);
    put_transposed(rows, kRowViewProjection, r->view_projection);
    gs::uniform_write_block(r, gs::kBlockPerScene, rows, sizeof rows);
}

// Near and far of a projection: near = m32 / m22, far = near x m22 / (m22 + 1).
void derive_range(gs::uniform_record_t* r, const float p[16])
{
    // Undoes the terms of a non-reversed perspective. Near 1 and far 5 give m22 = m32 = -1.25, so
    // near is -1.25 / -1.25 = 1 and far is -1.25 / -0.25 = 5.
    const float m22 = p[10], m32 = p[14];
    r->near_distance = m32 / m22;
    r->far_distance = r->near_distance * m22 / (m22 + 1);
}

// An aspect of 0 is viewport 0's width over its height (row 29 of the scene block); 1 while
// the viewport has no height.
float aspect_of(cgs_device_context* c, float aspect)
{
    // Without a uniform record an aspect of 0 is handed back as it is; the matrix made from it
    // goes nowhere, as store returns early.
    if (aspect != 0 || !c->uniforms) return aspect;
    const float* size = scene_rows(c->uniforms) + kRowSize * 4;
    return size[1] != 0 ? size[0] / size[1] : 1.0f;
}

// The angle is the full vertical one. The -1 in the third row makes w the distance along the
// negative z axis. Depth runs from 0 at near to 1 at far, and reversed from 1 to 0: with near 1
// and far 5, m22 is 0.25 and m32 is 1.25, so z = -1 gives 1 and z = -5 gives 0.
void perspective(cgs_device_context* c, float angle, float near_z, float far_z, float aspect, bool reversed)
{
    float s, co;
    mm::sincos(&s, &co, angle * 0.5f);
    const float y = co / s, x = y / aspect_of(c, aspect);
    const float m22 = reversed ? near_z / (far_z - near_z) : far_z / (near_z - far_z);
    const float m32 = reversed ? near_z * far_z / (far_z - near_z) : near_z * far_z / (near_z - far_z);
    const float p[16] = {x, 0, 0, 0, 0, y, 0, 0, 0, 0, m22, -1, 0, 0, m32, 0};
    if (c->uniforms) {
        c->uniforms->near_distance = near_z;
        c->uniforms->far_distance = far_z;
    }
    store(c, nullptr, p);
}

// 65536 steps make a full turn, so 16384 is a quarter turn, pi / 2.
float angle16(uint16_t angle) { return float(angle) * (2 * kPi / 65536.0f); }

float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void cross3(float out[3], const float a[3], const float b[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
// A vector of length zero turns into NaN; set_view_lookat relies on this to notice unusable input.
void normalize3(float v[3])
{
    const float n = std::sqrt(dot3(v, v));
    for (int i = 0; i < 3; ++i) v[i] /= n;
}

}  // namespace

void cgs_device_context::set_view(cgs_device_context* c, const float view[16]) { store(c, view, nullptr); }

void cgs_device_context::set_projection(cgs_device_context* c, const float projection[16])
{
    if (c->uniforms) derive_range(c->uniforms, projection);
    store(c, nullptr, projection);
}

void cgs_device_context::set_view_projection(cgs_device_context* c, const float view[16], const float projection[16])
{
    if (c->uniforms) derive_range(c->uniforms, projection);
    store(c, view, projection);
}

void cgs_device_context::set_view_lookat(cgs_device_context* c, const float eye[3], const float target[3],
                                         const float up[3])
{
    // The z axis points from the target back to the eye, as the camera looks along negative z. Eye
    // (0,0,5), target at the origin and up (0,1,0) give the unit axes and a last row of
    // (0,0,-5,1).
    float z[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
    normalize3(z);
    float x[3], y[3];
    cross3(x, up, z);
    normalize3(x);
    // Needs no normalizing, since z and x are already unit vectors at right angles.
    cross3(y, z, x);
    const float view[16] = {x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0,
                            -dot3(x, eye), -dot3(y, eye), -dot3(z, eye), 1};
    // Catches an eye equal to the target and an up vector that is zero or parallel to the viewing
    // direction, whose axes cannot be normalized.
    bool finite = true;
    for (float v : view) finite = finite && std::isfinite(v);
    if (!finite) {
#if !KOVRA_RETAIL
        sl::print(QEL_SL_TAG "%s invalid param\n" QEL_SL_TAG " location %f,%f,%f\n" QEL_SL_TAG
                             " interest %f,%f,%f\n" QEL_SL_TAG " up       %f,%f,%f\n",
                  "qel::mm::matrix_lookat", double(eye[0]), double(eye[1]), double(eye[2]), double(target[0]),
                  double(target[1]), double(target[2]), double(up[0]), double(up[1]), double(up[2]));
#endif
        sl::check_failed(sl::check_kind::NRETAIL_BREAK, "sdk/qel_lib4/include/gs/qel_gs_shader_uniform", 612);
    }
    if (gs::uniform_record_t* r = c->uniforms) {
        // Written before store is called, which copies the block and uploads it; written later,
        // the eye would miss that upload.
        float* e = scene_rows(r) + kRowEye * 4;
        const float row[4] = {eye[0], eye[1], eye[2], 1};
        std::memcpy(e, row, 16);
    }
    store(c, view, nullptr);
}

// The height is the full extent of the visible box: height 10 with aspect 2 gives width 20 and
// scales of 0.1 and 0.2. Depth is 0 at near and 1 at far.
void cgs_device_context::set_ortho(cgs_device_context* c, float height, float near_z, float far_z, float aspect)
{
    const float width = height * aspect_of(c, aspect);
    const float p[16] = {2 / width, 0, 0, 0, 0, 2 / height, 0, 0, 0, 0, 1 / (near_z - far_z), 0,
                         0, 0, near_z / (near_z - far_z), 1};
    if (c->uniforms) {
        c->uniforms->near_distance = near_z;
        c->uniforms->far_distance = far_z;
    }
    store(c, nullptr, p);
}

void cgs_device_context::set_perspective(cgs_device_context* c, float angle, float near_z, float far_z, float aspect)
{
    perspective(c, angle, near_z, far_z, aspect, false);
}

void cgs_device_context::set_perspective_angle(cgs_device_context* c, uint16_t angle, float near_z, float far_z,
                                               float aspect)
{
    perspective(c, angle16(angle), near_z, far_z, aspect, false);
}

void cgs_device_context::set_perspective_reversed(cgs_device_context* c, float angle, float near_z, float far_z,
                                                  float aspect)
{
    perspective(c, angle, near_z, far_z, aspect, true);
}

void cgs_device_context::set_perspective_angle_reversed(cgs_device_context* c, uint16_t angle, float near_z,
                                                        float far_z, float aspect)
{
    perspective(c, angle16(angle), near_z, far_z, aspect, true);
}

}  // namespace qel
