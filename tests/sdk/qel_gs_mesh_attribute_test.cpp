// Material constant buffers of meshes: shared by description, their 192-byte image, binding
// at slot 7 of both stages and the registry emptied by the last release.
#if KOVRA_OPTIMIZED
#include <gtest/gtest.h>

#include <cstring>

#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_content.h"
#include "gs/qel_gs_mesh_attribute.h"
#include "mm/qel_mm.h"
#include "tests/sdk/gs_context_fixture.h"

using qel::cgs_mesh_attribute_resource;

namespace {

// Adds nothing to the shared fixture, whose context and call counters the tests use; the name
// groups them.
class GsMeshAttribute : public gs_test::ContextFixture {};

// Fills the description with counting bytes, then sets the ones whose results are checked. The
// parameter is a reference to an array, so a buffer of another size does not compile. Bytes 7 and
// 9 to 11 keep their own index as value, which the image test uses for byte 11.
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
    // The flags differ from the first call but the description does not, and the same resource
    // comes back: flags take no part in the lookup.
    cgs_mesh_attribute_resource* b = cgs_mesh_attribute_resource::create(d, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->reference_count, 2);
    // The checksum covers all 160 bytes, with the usual CRC start value of all ones and a final
    // inversion.
    EXPECT_EQ(a->checksum, ~qel::mm::crc32c(0xFFFFFFFFu, d, 160));
    ASSERT_NE(a->cb, nullptr);
    EXPECT_EQ(a->cb->byte_size, 192u);
    // The resource points at its own copy, so the caller's array can be changed next without
    // touching it.
    EXPECT_EQ(a->description_ptr, a->description);

    // One byte apart at the end: another resource.
    d[159] ^= 1;
    cgs_mesh_attribute_resource* c = cgs_mesh_attribute_resource::create(d, 0);
    EXPECT_NE(c, a);

    // The counters are read first and compared as differences, because creating the fixture's
    // context may have counted calls already.
    const uint64_t vs = count("VSSetConstantBuffers"), ps = count("PSSetConstantBuffers");
    cgs_mesh_attribute_resource::bind(a, &ctx_);
    EXPECT_EQ(count("VSSetConstantBuffers"), vs + 1);
    EXPECT_EQ(count("PSSetConstantBuffers"), ps + 1);

    // From a record: only the attribute record and the float at 144.
    cgs_mesh_attribute_resource* r = cgs_mesh_attribute_resource::create_from_record(d, 0.25f, 0);
    ASSERT_NE(r, nullptr);
    // Starts from zeros, so the comparison also proves that bytes 16 to 143 and 148 to 159 of the
    // passed description are not taken over.
    uint8_t expected[160] = {};
    std::memcpy(expected, d, 16);
    const float quarter = 0.25f;
    std::memcpy(expected + 144, &quarter, 4);
    EXPECT_EQ(std::memcmp(r->description, expected, 160), 0);

    EXPECT_EQ(cgs_mesh_attribute_resource::release(r), 0);
    EXPECT_EQ(cgs_mesh_attribute_resource::release(c), 0);
    // Both pointers name one resource with two references. The first release returns the 1 that is
    // left, so b is still valid for the next line.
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
    // The first 36 floats are the description from byte 16 on, unchanged; its float at byte 144
    // therefore lands in image[32].
    EXPECT_EQ(std::memcmp(image, d + 16, 144), 0);
    EXPECT_FLOAT_EQ(image[36], 1.0f);       // attribute byte 8 / 255
    EXPECT_FLOAT_EQ(image[39], 11 / 255.0f);
    EXPECT_FLOAT_EQ(image[40], 2.0f);       // byte 4 / 255 x 2
    EXPECT_FLOAT_EQ(image[41], 0.0f);
    // Byte 6 is 51, and 51 / 255 x 2 = 0.4.
    EXPECT_FLOAT_EQ(image[42], 0.4f);
    EXPECT_FLOAT_EQ(image[43], 1.0f);
    EXPECT_FLOAT_EQ(image[44], 51 * 8 / 255.0f);
    EXPECT_FLOAT_EQ(image[46], 51 * 8 / 255.0f);
    EXPECT_FLOAT_EQ(image[47], 8.0f);
}

using qel::cgs_mesh_attribute_anim;

TEST(GsMeshAttributeAnim, Evaluates)
{
    struct Row {
        const char* what;
        uint32_t word;
        float channel[8];
        float factor[4];
        float x;
        float expected[8];
    };
    // Scrolling multiplies rate and time and drops the whole part towards zero, keeping the sign:
    // 0.75 x 3 = 2.25 gives 0.25, and -0.5 x 3 = -1.5 gives -0.5. The factor wave swings around 2
    // by 1, giving 3 at phase 0 and 1 at half a turn. With no mode bit set, the factor bit has no
    // effect and the result stays 1.
    const Row rows[] = {
        {"factor bit alone", 0x400000, {}, {2, 1, 1, 0}, 3, {0, 0, 0, 0, 0, 0, 1, 1}},
        {"frame mode", 1u << 3, {0.5f, 0.5f, 4, 0, 2, 0.5f, 1, 0}, {}, 3, {0.5f, 0.5f, 0, 0, 0, 0, 1, 1}},
        {"scroll keeps the fraction", 1u, {0.75f, 0, 0, 0, -0.5f, 0, 0, 0}, {}, 3, {0.25f, -0.5f, 0, 0, 0, 0, 1, 1}},
        {"scroll with a quarter-turn wave", 1u | 1u << 16, {0, 0.25f, 0.5f, 0, 0, 0, 0, 0}, {}, 1,
         {0.5f, 0, 0, 0, 0, 0, 1, 1}},
        {"factor wave at phase 0", 1u | 1u << 22, {}, {2, 1, 1, 0}, 0, {0, 0, 0, 0, 0, 0, 3, 1}},
        {"factor wave at half a turn", 1u | 1u << 23, {}, {2, 1, 0.5f, 0}, 1, {0, 0, 0, 0, 0, 0, 1, 1}},
    };
    for (const Row& row : rows) {
        cgs_mesh_attribute_anim::key_t key{};
        key.word = row.word;
        std::memcpy(key.channels[0], row.channel, sizeof row.channel);
        std::memcpy(key.factors[0], row.factor, sizeof row.factor);
        // Both factor sets get the same values, while the expected last element stays 1 in every
        // row.
        std::memcpy(key.factors[1], row.factor, sizeof row.factor);
        float out[8];
        cgs_mesh_attribute_anim::evaluate(key, row.x, out);
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], row.expected[i], 1e-5f) << row.what << " " << i;
    }
}

TEST_F(GsMeshAttribute, AnimationsAreSharedByKey)
{
    cgs_mesh_attribute_anim::key_t key{};
    key.word = 1;
    key.channels[0][0] = 0.5f;
    // The checksum has to be renewed after each change to the key, since it is stored in the key
    // passed to create.
    key.make_key();
    EXPECT_EQ(key.checksum, ~qel::mm::crc32c(0xFFFFFFFFu, &key.word, 132));
    cgs_mesh_attribute_anim* a = cgs_mesh_attribute_anim::create(&key);
    cgs_mesh_attribute_anim* b = cgs_mesh_attribute_anim::create(&key);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->reference_count, 2);
    // This channel is not switched on by the word, yet the key counts as different: sharing
    // compares the stored values, not their effect.
    key.channels[2][7] = 1;
    key.make_key();
    cgs_mesh_attribute_anim* c = cgs_mesh_attribute_anim::create(&key);
    EXPECT_NE(c, a);
    EXPECT_EQ(cgs_mesh_attribute_anim::release(c), 0);
    EXPECT_EQ(cgs_mesh_attribute_anim::release(a), 1);
    EXPECT_EQ(cgs_mesh_attribute_anim::release(b), 0);
    EXPECT_EQ(qel::gs::current_state()->loader_trees[2], 0u);
}

TEST_F(GsMeshAttribute, AnimationsApplyOncePerRecordTimeAndOffsets)
{
    cgs_mesh_attribute_anim::key_t key{};
    key.word = 1;  // channel 0 scrolls
    key.channels[0][0] = 0.25f;
    key.channels[0][4] = 0.5f;
    key.make_key();
    qel::cgs_mesh::material_t animated{};
    animated.animation = cgs_mesh_attribute_anim::create(&key);
    ASSERT_NE(animated.animation, nullptr);
    // At time 1 the scroll offsets equal their rates, 0.25 and 0.5.
    ctx_.animation_time = 1;
    EXPECT_EQ(cgs_mesh_attribute_anim::apply(&animated, &ctx_), 0x32D0020305ull);
    EXPECT_EQ(ctx_.draw_values[0][0], 0.25f);
    EXPECT_EQ(ctx_.draw_values[0][1], 0.5f);
    EXPECT_NE(ctx_.draw_flags & 1ull << 58, 0u);
    // The same record and time: nothing to do, the block untouched.
    ctx_.draw_values[0][0] = 7;
    EXPECT_EQ(cgs_mesh_attribute_anim::apply(&animated, &ctx_), 0u);
    EXPECT_EQ(ctx_.draw_values[0][0], 7.0f);
    // Offsets are part of what is cached.
    const float first[4] = {1, 0, 0, 0}, second[4] = {0, 0, 0, 2};
    EXPECT_EQ(cgs_mesh_attribute_anim::apply_with_offset(&animated, &ctx_, first, second), 0x32D0020305ull);
    // The first offset is added to the first row, 0.25 + 1 = 1.25, and the second to the second
    // row, where the still value 1 becomes 1 + 2 = 3.
    EXPECT_EQ(ctx_.draw_values[0][0], 1.25f);
    EXPECT_EQ(ctx_.draw_values[1][3], 3.0f);
    EXPECT_EQ(cgs_mesh_attribute_anim::apply_with_offset(&animated, &ctx_, first, second), 0u);

    // Without an animation: the default buffer at slot 5, the still values, the bit cleared.
    qel::cgs_cb* still = qel::gs::cb_create(64, 0x40A, 0, nullptr, nullptr);
    // The state's own default buffer is put aside so that the test can recognise its replacement
    // at slot 5, and is restored before that replacement is released.
    void* const saved = qel::gs::current_state()->default_constant_buffer;
    qel::gs::current_state()->default_constant_buffer = still;
    const qel::cgs_mesh::material_t plain{};
    // The result is 0 here too, although the context is changed, so 0 does not mean that nothing
    // was done.
    EXPECT_EQ(cgs_mesh_attribute_anim::apply(&plain, &ctx_), 0u);
    EXPECT_EQ(ctx_.applied_cb_record[0][5], still);
    EXPECT_EQ(ctx_.applied_cb_record[1][5], still);
    EXPECT_EQ(ctx_.draw_values[1][2], 1.0f);
    EXPECT_EQ(ctx_.draw_values[0][0], 0.0f);
    EXPECT_EQ(ctx_.draw_flags & 1ull << 58, 0u);
    EXPECT_EQ(ctx_.draw_state, 0u);
    // With the remembered record cleared, the next call for the animated material cannot be
    // mistaken for a repeat.
    EXPECT_EQ(ctx_.mesh_record, nullptr);
    // After it the animation applies again.
    EXPECT_EQ(cgs_mesh_attribute_anim::apply(&animated, &ctx_), 0x32D0020305ull);
    qel::gs::current_state()->default_constant_buffer = saved;
    // The context still records the replacement buffer at slot 5, so it is reset before the buffer
    // is released.
    qel::cgs_device_context::reset(&ctx_);
    qel::cgs_cb::release(still);
    EXPECT_EQ(cgs_mesh_attribute_anim::release(animated.animation), 0);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
