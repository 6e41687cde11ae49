// System shaders with their fixed handles, the shared primitive buffers and the primitive
// draw.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_primitive.h"
#include "gs/qel_gs_shader.h"
#include "sl/qel_sl_lz.h"
#include "tests/sdk/gs_context_fixture.h"
#include "tools/datagen/system_shaders.h"

namespace {

using ctx = qel::cgs_device_context;

// The library's packed copy holds exactly what the generator makes.
TEST(GsSystemShaderData, BuiltInContainersMatchTheGenerator)
{
    const std::vector<datagen::SystemContainer> groups[3] = {
        datagen::system_vertex_shaders(), datagen::system_pixel_shaders(), datagen::system_programs()};
    const qel::gs::system_blob_t* blobs[3] = {qel::gs::system_vs_blobs(), qel::gs::system_ps_blobs(),
                                              qel::gs::system_program_blobs()};
    const uint32_t counts[3] = {qel::gs::kSystemVsCount, qel::gs::kSystemPsCount, qel::gs::kSystemProgramBlobCount};
    for (int g = 0; g < 3; ++g) {
        ASSERT_EQ(groups[g].size(), counts[g]);
        for (uint32_t i = 0; i < counts[g]; ++i) {
            const auto& b = blobs[g][i];
            EXPECT_EQ(groups[g][i].name, b.name);
            std::vector<uint8_t> plain(groups[g][i].bytes.size() + 16);
            const int32_t n = qel::sl::lz_uncompress_to(plain.data(), uint32_t(plain.size()), b.data, b.size);
            ASSERT_EQ(n, int32_t(groups[g][i].bytes.size())) << b.name << ": run kovra-mksysshaders";
            plain.resize(size_t(n));
            EXPECT_EQ(plain, groups[g][i].bytes) << b.name << ": run kovra-mksysshaders";
        }
    }
}

class GsPrimitive : public gs_test::ContextFixture {
protected:
    void TearDown() override
    {
        qel::gs::system_shaders_release();
        qel::gs::primitive_buffers_release();
        ContextFixture::TearDown();
    }
    std::vector<KP_D3D11_DRAW> draws()
    {
        std::vector<KP_D3D11_DRAW> d(kp_d3d11_draws(context_, nullptr, 0));
        d.resize(kp_d3d11_draws(context_, d.data(), UINT(d.size())));
        return d;
    }
    qel::gs::shared_state* s() { return qel::gs::current_state(); }
};

TEST_F(GsPrimitive, SystemShadersTakeTheirFixedHandles)
{
    ASSERT_TRUE(qel::gs::system_shaders_create(0));
    for (uint32_t i = 1; i <= 22; ++i) {
        const qel::cgs_vs* vs = qel::gs::vs_get(i);
        ASSERT_NE(vs, nullptr) << i;
    }
    EXPECT_EQ(qel::gs::vs_get(23) == nullptr, false);  // the programs' own vertex shaders follow
    for (uint32_t i = 0; i < 23; ++i) EXPECT_NE(qel::gs::ps_get(uint64_t(i + 1) << 16), nullptr) << i;
    EXPECT_EQ(qel::gs::system_ps(22), 0x170000u);
    // Every program names its vertex shader and sys_diffuse; the point programs carry a
    // geometry stage, the two sphere programs do not.
    for (uint32_t i = 0; i < 12; ++i) {
        const uint64_t word = s()->effect_sets[i];
        EXPECT_GT(word & 0xFFFF, 22u) << i;
        EXPECT_EQ((word >> 16) & 0xFFFF, 3u) << i;
        EXPECT_EQ((word >> 62) & 1, i == 6 || i == 10 ? 0u : 1u) << i;
    }
    for (uint64_t w : s()->mesh_shader_sets) EXPECT_NE(w, 0u);
    // The push draw's 16- and 24-byte vertices and the depth restore's 20-byte ones.
    EXPECT_EQ(qel::gs::vs_get(10)->vertex_format->strides[0], 16u);
    EXPECT_EQ(qel::gs::vs_get(22)->vertex_format->strides[0], 24u);
    EXPECT_EQ(qel::gs::vs_get(6)->vertex_format->strides[0], 20u);
    qel::gs::system_shaders_release();
    EXPECT_EQ(s()->effect_sets[0], 0u);
    EXPECT_EQ(qel::gs::vs_get(1), nullptr);

    // From a later program index: the earlier program words stay empty.
    ASSERT_TRUE(qel::gs::system_shaders_create(5));
    EXPECT_EQ(s()->effect_sets[4], 0u);
    EXPECT_NE(s()->effect_sets[5], 0u);
}

TEST_F(GsPrimitive, SphereStripsAndIndexBuffers)
{
    ASSERT_TRUE(qel::gs::primitive_buffers_create());
    // n segments: n * n vertices of three components, (n / 2 + 1) * 2n of four.
    const uint32_t segments[3] = {24, 16, 8};
    for (uint32_t t = 0; t < 3; ++t) {
        const uint32_t n = segments[t];
        auto* v3 = static_cast<qel::cgs_vb*>(s()->primitive_vertex_buffers[t]);
        auto* v4 = static_cast<qel::cgs_vb*>(s()->primitive_vertex_buffers[3 + t]);
        ASSERT_NE(v3, nullptr);
        ASSERT_NE(v4, nullptr);
        EXPECT_EQ(v3->byte_size, n * n * 12);
        EXPECT_EQ(v4->byte_size, (n / 2 + 1) * 2 * n * 16);
        EXPECT_EQ(qel::gs::sphere_strip(nullptr, n), (n / 2 + 1) * 2 * n);
    }
    std::vector<float> strip(size_t(qel::gs::sphere_strip(nullptr, 8)) * 4);
    qel::gs::sphere_strip(reinterpret_cast<float(*)[4]>(strip.data()), 8);
    auto at = [&](uint32_t k, uint32_t c) { return strip[k * 4 + c]; };
    // From the pole (0, 0, 1) downwards; the equator band twice, first upper then lower.
    EXPECT_NEAR(at(0, 2), 1.0f, 1e-6f);
    EXPECT_NEAR(at(1, 2), std::cos(0.785398f), 1e-5f);
    const uint32_t equator = 2 * 8 * 2;  // after n / 4 = 2 bands
    EXPECT_EQ(at(equator, 2), 0.0f);
    EXPECT_EQ(at(equator, 3), 1.0f);
    EXPECT_EQ(at(equator + 1, 3), -1.0f);
    EXPECT_NEAR(at(equator, 1), -1.0f, 1e-6f);  // longitude 0: (0, -1, 0)
    EXPECT_EQ(at(uint32_t(strip.size() / 4 - 1), 3), -1.0f);
    for (uint32_t k = 0; k < strip.size() / 4; ++k)
        EXPECT_NEAR(at(k, 0) * at(k, 0) + at(k, 1) * at(k, 1) + at(k, 2) * at(k, 2), 1.0f, 1e-5f) << k;

    auto* quads = static_cast<qel::cgs_ib*>(s()->primitive_index_buffers[0]);
    auto* fan = static_cast<qel::cgs_ib*>(s()->primitive_index_buffers[1]);
    auto* rect = static_cast<qel::cgs_ib*>(s()->primitive_index_buffers[2]);
    EXPECT_EQ(quads->count, 1152u);  // 192 quads of 768 vertices
    EXPECT_EQ(fan->count, 768u);     // 256 triangles of a 258-vertex fan
    EXPECT_EQ(rect->count, 4u);
}

TEST_F(GsPrimitive, PointsAndSpheresDrawInBatches)
{
    ASSERT_TRUE(qel::gs::system_shaders_create(0));
    ASSERT_TRUE(qel::gs::primitive_buffers_create());
    std::vector<qel::gs::primitive_point32_t> points(300);
    ctx::primitive_draw(&ctx_, points.data(), 300);
    auto d = draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].count, 256u);
    EXPECT_EQ(d[1].count, 44u);
    EXPECT_EQ(d[0].topology, 1u);
    EXPECT_EQ(d[0].strides[0], 32u);
    EXPECT_EQ(ctx_.vs_id, uint16_t(s()->effect_sets[5]));  // rasterizer key bits 0-1 are not 2
    EXPECT_EQ(ctx_.gts_id, uint16_t((s()->effect_sets[5] >> 48) & 0x3FFF));
    ctx_.state.raster_key = (ctx_.state.raster_key & ~uint64_t(3)) | 2;
    ctx::primitive_draw(&ctx_, points.data(), 1);
    EXPECT_EQ(ctx_.vs_id, uint16_t(s()->effect_sets[2]));

    // 80-byte points: 102 per batch.
    kp_d3d11_clear_record(context_);
    std::vector<qel::gs::primitive_point80_t> big(103);
    ctx::primitive_draw(&ctx_, big.data(), 103);
    d = draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].count, 102u);

    // Spheres: the mesh of the level in slot 0, 512 instances of 16 bytes per batch.
    kp_d3d11_clear_record(context_);
    std::vector<qel::gs::primitive_sphere3_t> spheres(513);
    ctx::primitive_draw(&ctx_, spheres.data(), 513, 1);
    d = draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].kind, 3u);  // DrawInstanced
    EXPECT_EQ(d[0].count, 256u);
    EXPECT_EQ(d[0].instances, 512u);
    EXPECT_EQ(d[1].instances, 1u);
    EXPECT_EQ(d[0].topology, 5u);
    EXPECT_EQ(d[0].vertex_buffers[0], static_cast<qel::cgs_vb*>(s()->primitive_vertex_buffers[1])->record.buffer);
    kp_d3d11_clear_record(context_);
    std::vector<qel::gs::primitive_sphere4_t> spheres4(2);
    ctx::primitive_draw(&ctx_, spheres4.data(), 2, 2);
    d = draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].count, 80u);  // 8 segments: 5 bands of 16

    // A level above 2 names no mesh: refused.
    kp_d3d11_clear_record(context_);
    log_.clear();
    ctx::primitive_draw(&ctx_, spheres4.data(), 2, 3);
    EXPECT_TRUE(draws().empty());
    EXPECT_NE(log_.text().find("qel_gs_primitive(57): (ASSERT)"), std::string::npos);
}

}  // namespace
