// Material constant buffers of meshes: shared by description, their 192-byte image, binding
// at slot 7 of both stages and the registry emptied by the last release.
#if KOVRA_OPTIMIZED
#include <gtest/gtest.h>

#include <cstring>

#include "gs/qel_gs_mesh_attribute.h"
#include "mm/qel_mm.h"
#include "tests/sdk/gs_context_fixture.h"

using qel::cgs_mesh_attribute_resource;

namespace {

class GsMeshAttribute : public gs_test::ContextFixture {};

void description(uint8_t (&d)[160])
{
    for (int i = 0; i < 160; ++i) d[i] = uint8_t(i);
    const uint16_t one = qel::mm::float_to_half(1.0f), two = qel::mm::float_to_half(2.0f);
    std::memcpy(d, &one, 2);
    std::memcpy(d + 2, &two, 2);
    d[4] = 255;
    d[5] = 0;
    d[6] = 51;
    d[8] = 255;
    d[12] = 255;
    d[13] = 51;
    const float f = 0.5f;
    std::memcpy(d + 144, &f, 4);
}

TEST_F(GsMeshAttribute, SharedByDescriptionAndBoundAtSlotSeven)
{
    uint8_t d[160];
    description(d);
    cgs_mesh_attribute_resource* a = cgs_mesh_attribute_resource::create(d, 2u << 28);
    cgs_mesh_attribute_resource* b = cgs_mesh_attribute_resource::create(d, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->reference_count, 2);
    EXPECT_EQ(a->checksum, ~qel::mm::crc32c(0xFFFFFFFFu, d, 160));
    ASSERT_NE(a->cb, nullptr);
    EXPECT_EQ(a->cb->byte_size, 192u);
    EXPECT_EQ(a->description_ptr, a->description);

    // One byte apart at the end: another resource.
    d[159] ^= 1;
    cgs_mesh_attribute_resource* c = cgs_mesh_attribute_resource::create(d, 0);
    EXPECT_NE(c, a);

    const uint64_t vs = count("VSSetConstantBuffers"), ps = count("PSSetConstantBuffers");
    cgs_mesh_attribute_resource::bind(a, &ctx_);
    EXPECT_EQ(count("VSSetConstantBuffers"), vs + 1);
    EXPECT_EQ(count("PSSetConstantBuffers"), ps + 1);

    // From a record: only the attribute record and the float at 144.
    cgs_mesh_attribute_resource* r = cgs_mesh_attribute_resource::create_from_record(d, 0.25f, 0);
    ASSERT_NE(r, nullptr);
    uint8_t expected[160] = {};
    std::memcpy(expected, d, 16);
    const float quarter = 0.25f;
    std::memcpy(expected + 144, &quarter, 4);
    EXPECT_EQ(std::memcmp(r->description, expected, 160), 0);

    EXPECT_EQ(cgs_mesh_attribute_resource::release(r), 0);
    EXPECT_EQ(cgs_mesh_attribute_resource::release(c), 0);
    EXPECT_EQ(cgs_mesh_attribute_resource::release(a), 1);
    EXPECT_EQ(cgs_mesh_attribute_resource::release(b), 0);
    EXPECT_EQ(qel::gs::current_state()->loader_trees[1], 0u);
}

TEST(GsMeshAttributeImage, BuiltFromTheDescription)
{
    uint8_t d[160];
    description(d);
    float image[48];
    cgs_mesh_attribute_resource::fill_image(d, image);
    EXPECT_EQ(std::memcmp(image, d + 16, 144), 0);
    EXPECT_FLOAT_EQ(image[36], 1.0f);       // attribute byte 8 / 255
    EXPECT_FLOAT_EQ(image[39], 11 / 255.0f);
    EXPECT_FLOAT_EQ(image[40], 2.0f);       // byte 4 / 255 x 2
    EXPECT_FLOAT_EQ(image[41], 0.0f);
    EXPECT_FLOAT_EQ(image[42], 0.4f);
    EXPECT_FLOAT_EQ(image[43], 1.0f);
    EXPECT_FLOAT_EQ(image[44], 51 * 8 / 255.0f);
    EXPECT_FLOAT_EQ(image[46], 51 * 8 / 255.0f);
    EXPECT_FLOAT_EQ(image[47], 8.0f);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
