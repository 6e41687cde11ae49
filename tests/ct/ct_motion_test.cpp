// The motion record's rewind matrix against its definition, and the w lane mask.
#include "ct/qel_ct_records.h"

#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

namespace ct = qel::ct;
namespace mm = qel::mm;

float flag_word(uint32_t flags)
{
    float f;
    std::memcpy(&f, &flags, 4);
    return f;
}

// Rotation rows of a quaternion (row vectors; not normalised), in double.
void rows_of(const double q[4], double r[3][3])
{
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
                            {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
                            {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
    std::memcpy(r, m, sizeof(m));
}

// [R(q'); p']^-1 [R(q); p] as the rewind defines it: rotation R(q')^T R(q), translation
// p - p' R(q')^T R(q), with q' = q (x) (-t/2 w, 1) and p' = p - t v.
void reference(const ct::motion_t& m, float t, double out[4][3])
{
    const double q[4] = {m.rotation.x, m.rotation.y, m.rotation.z, m.rotation.w};
    const double b[4] = {-0.5 * t * m.angular_velocity.x, -0.5 * t * m.angular_velocity.y,
                         -0.5 * t * m.angular_velocity.z, 1.0};
    const double qp[4] = {q[3] * b[0] + b[3] * q[0] + q[1] * b[2] - q[2] * b[1],
                          q[3] * b[1] + b[3] * q[1] + q[2] * b[0] - q[0] * b[2],
                          q[3] * b[2] + b[3] * q[2] + q[0] * b[1] - q[1] * b[0],
                          q[3] * b[3] - q[0] * b[0] - q[1] * b[1] - q[2] * b[2]};
    double r[3][3], rp[3][3];
    rows_of(q, r);
    rows_of(qp, rp);
    const double p[3] = {m.position.x, m.position.y, m.position.z};
    const double pp[3] = {p[0] - t * m.velocity.x, p[1] - t * m.velocity.y, p[2] - t * m.velocity.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            out[i][j] = 0;
            for (int k = 0; k < 3; ++k) out[i][j] += rp[k][i] * r[k][j];
        }
    for (int j = 0; j < 3; ++j) out[3][j] = p[j] - (pp[0] * out[0][j] + pp[1] * out[1][j] + pp[2] * out[2][j]);
}

TEST(CtMotion, RewindMatrixFollowsItsDefinition)
{
    const float half = std::sqrt(0.5f);
    const struct {
        const char* name;
        ct::motion_t record;
        float t;
    } cases[] = {
        // Not moving: the identity whatever the velocities.
        {"still", {{1, 2, 3, 0}, {0, half, 0, half}, {4, -5, 6, flag_word(2)}, {0.5f, 1, -2, 0}}, 0.25f},
        // Moving straight: no turn, the translation is t times the velocity.
        {"straight", {{1, 2, 3, 0}, {0, 0, 0, 1}, {4, -5, 6, flag_word(1)}, {0, 0, 0, 0}}, 0.5f},
        // Turning and moving at once.
        {"turning", {{-2, 0.5f, 7, 0}, {0.1f, half, -0.2f, 0.66f}, {1, 3, -2, flag_word(3)}, {0.3f, -1.2f, 2, 0}}, 1 / 60.0f},
    };
    for (const auto& c : cases) {
        const mm::float4x4 m = c.record.rewind_matrix(c.t);
        double want[4][3];
        if (std::strcmp(c.name, "still") == 0) {
            const double id[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
            std::memcpy(want, id, sizeof(id));
        } else {
            reference(c.record, c.t, want);
        }
        for (int i = 0; i < 4; ++i) {
            const float* row = &m.r[i].x;
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(row[j], want[i][j], 1e-5) << c.name << " row " << i << " col " << j;
            EXPECT_EQ(row[3], i == 3 ? 1.0f : 0.0f) << c.name << " row " << i;
        }
    }
    // Moving straight: the translation is exactly the distance travelled.
    const ct::motion_t straight = cases[1].record;
    const mm::float4x4 m = straight.rewind_matrix(0.5f);
    EXPECT_FLOAT_EQ(m.r[3].x, 2.0f);
    EXPECT_FLOAT_EQ(m.r[3].y, -2.5f);
    EXPECT_FLOAT_EQ(m.r[3].z, 3.0f);
}

TEST(CtMotion, MaskWSetsOnlyTheWLane)
{
    const mm::uint4 mask = mm::mask_w();
    EXPECT_EQ(mask.x, 0u);
    EXPECT_EQ(mask.y, 0u);
    EXPECT_EQ(mask.z, 0u);
    EXPECT_EQ(mask.w, 0xFFFFFFFFu);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
