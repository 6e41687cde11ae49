// The motion record's rewind matrix and the w lane mask of the collision library.
#include "ct/qel_ct_records.h"

#if KOVRA_OPTIMIZED

#include <cstring>

#include "ct/qel_ct_transform.h"

namespace qel {
namespace mm {

uint4 mask_w() { return {0u, 0u, 0u, 0xFFFFFFFFu}; }

}  // namespace mm

namespace ct {

mm::float4x4 motion_t::rewind_matrix(float t) const
{
    mm::float4x4 out;
    out.r[0] = {1.0f, 0.0f, 0.0f, 0.0f};
    out.r[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    out.r[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    out.r[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t flags;
    static_assert(sizeof(flags) == sizeof(velocity.w));
    std::memcpy(&flags, &velocity.w, sizeof(flags));
    if (!(flags & 1u)) return out;

    // The pose t earlier: q' = q (x) (-t/2 w, 1), p' = p - t v.
    const float h = -0.5f * t;
    const mm::float4 turn = {h * angular_velocity.x, h * angular_velocity.y, h * angular_velocity.z, 1.0f};
    const mm::float4 earlier = mm::quat_multiply(rotation, turn);
    const float p0[3] = {position.x - t * velocity.x, position.y - t * velocity.y, position.z - t * velocity.z};

    mm::float4x4 now_rot;
    mm::float4x4 then_rot;
    mm::quat_to_matrix(&now_rot, rotation);
    mm::quat_to_matrix(&then_rot, earlier);
    const float* a = &then_rot.r[0].x;  // rows of R(q') at a[4 * i + j]
    const float* b = &now_rot.r[0].x;
    float m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // (R(q')^T R(q))[i][j] = sum over k of R(q')[k][i] R(q)[k][j]
            float s = 0.0f;
            for (int k = 0; k < 3; ++k) s += a[4 * k + i] * b[4 * k + j];
            m[i][j] = s;
        }
    out.r[0] = {m[0][0], m[0][1], m[0][2], 0.0f};
    out.r[1] = {m[1][0], m[1][1], m[1][2], 0.0f};
    out.r[2] = {m[2][0], m[2][1], m[2][2], 0.0f};
    // The translation p - p' R(q')^T R(q).
    const float p[3] = {position.x, position.y, position.z};
    float tr[3];
    for (int j = 0; j < 3; ++j) tr[j] = p[j] - (p0[0] * m[0][j] + p0[1] * m[1][j] + p0[2] * m[2][j]);
    out.r[3] = {tr[0], tr[1], tr[2], 1.0f};
    return out;
}

}  // namespace ct
}  // namespace qel

#endif  // KOVRA_OPTIMIZED
