// Shared vertex formats, signatures and input layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gs/qel_gs_shader.h"
#include "gs_shader_fixture.h"
#include "mm/qel_mm.h"

namespace {

using gs_test::ShaderFixture;
using test_support::signature_element;

// Packs one element word: semantic from bit 0, format field from bit 7, stream from bit 19, offset
// in units of four bytes from bit 24. For example el(34, 0x7A3, 8, 5) is 0x022BD1A2. The offset
// must be a multiple of 4, since the division drops the rest.
uint32_t el(uint32_t semantic, uint32_t field, uint32_t offset, uint32_t stream = 0)
{
    return semantic | field << 7 | stream << 19 | (offset / 4) << 24;
}

class GsVertexFormat : public ShaderFixture {};

TEST_F(GsVertexFormat, EqualListsShareOneFormat)
{
    // Three floats take 12 bytes and the packed colour 4, which gives the stride of 16. The other
    // 30 words are zero and mean no element.
    uint32_t list[32] = {el(1, 0x5A2, 0), el(25, 0x1D6, 12)};
    qel::cgs_vf* a = qel::gs::vf_create(list);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(qel::gs::vf_create(list), a);
    EXPECT_EQ(a->ref_count, 2);
    // Position and packed colour: stride 16, the layer's word for them.
    EXPECT_EQ(a->strides[0], 16u);
    EXPECT_EQ(a->stream_count, 1u);
    EXPECT_EQ(a->stream_words, a->inline_words);
    EXPECT_EQ(a->stream_words[0], 0xE00003u);
    EXPECT_EQ(a->element_count, 2u);
    // The hash runs over all 128 bytes of the list, its zero words included.
    EXPECT_EQ(a->hash, ~qel::mm::crc32c(0xFFFFFFFFu, list, sizeof list));
    // The change is in the last word, behind a run of zeros. A comparison that stopped at the
    // first zero word would wrongly return the first format here.
    list[31] = el(33, 0x3A1, 16);
    qel::cgs_vf* b = qel::gs::vf_create(list);
    EXPECT_NE(b, a);
    // Release returns the references that remain: the second format had one, the first had two.
    EXPECT_EQ(qel::cgs_vf::release(b), 0);
    EXPECT_EQ(qel::cgs_vf::release(a), 1);
    EXPECT_EQ(qel::cgs_vf::release(a), 0);
}

TEST_F(GsVertexFormat, StreamsZeroAndFiveUseAllocatedStreamWords)
{
    const uint32_t list[32] = {el(1, 0x5A2, 0), el(33, 0x3A1, 0, 5), el(34, 0x7A3, 8, 5)};
    qel::cgs_vf* f = qel::gs::vf_create(list);
    ASSERT_NE(f, nullptr);
    // The count is the highest stream plus one, so the unused streams 1 to 4 are counted too.
    EXPECT_EQ(f->stream_count, 6u);
    EXPECT_NE(f->stream_words, f->inline_words);
    EXPECT_EQ(f->strides[0], 12u);
    // Two floats at offset 0 and four at offset 8: 8 + 16 = 24 bytes.
    EXPECT_EQ(f->strides[5], 24u);
    EXPECT_EQ(f->stream_words[0], 3u);
    // Two sets, the second of four floats: per-slot formats.
    EXPECT_EQ(f->stream_words[5], uint64_t(2) << 28 | 1u << 27 | uint64_t(0x2) << 36);
    EXPECT_EQ(qel::cgs_vf::release(f), 0);
}

TEST_F(GsVertexFormat, FormatsFromWordsStringsAndSignatures)
{
    // A word and the string of the same layout give one format.
    qel::cgs_vf* a = qel::gs::vf_create_from_fvf(0xE00003);
    qel::cgs_vf* b = qel::gs::vf_create_from_fvf_string("GSDVTX0");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // One word for each stream: the position alone in stream 0, and four floats, 16 bytes, in
    // stream 1.
    const uint64_t words[2] = {3, 0x200000};
    qel::cgs_vf* c = qel::gs::vf_create_from_fvf_streams(words, 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->stream_count, 2u);
    EXPECT_EQ(c->strides[1], 16u);
    // The empty format, and strings that give nothing.
    qel::cgs_vf* empty = qel::gs::vf_create_from_fvf_string("GSP0VTX0");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->element_count, 0u);
    EXPECT_EQ(empty->stream_count, 0u);
    EXPECT_EQ(qel::gs::vf_create_from_fvf_string(""), nullptr);
    EXPECT_EQ(qel::gs::vf_create_from_fvf_string("GSP0VTX0__GSP0VTX0"), nullptr);
    // A zero word gives no format, unlike the string above, which gives a real format without
    // elements.
    EXPECT_EQ(qel::gs::vf_create_from_fvf(0), nullptr);
    // Inputs of a container: as many floats as each component mask reaches, packed in order.
    uint32_t inputs[32] = {signature_element(1, 0, 0x7, 0x7), 0, signature_element(33, 1, 0x3, 0x3),
                           signature_element(25, 2, 0xF, 0x0)};
    qel::cgs_vf* d = qel::gs::vf_create_from_signature(inputs);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->elements[0], el(1, 0x5A2, 0));
    EXPECT_EQ(d->elements[1], el(33, 0x3A1, 12));
    EXPECT_EQ(d->elements[2], el(25, 0x7A3, 20));
    EXPECT_EQ(d->strides[0], 36u);
    // Here a and b are one pointer holding two references, so releasing it twice is right.
    for (qel::cgs_vf* f : {a, b, c, empty, d}) qel::cgs_vf::release(f);
}

TEST_F(GsVertexFormat, FormatCodesTenToFifteenAndOversizedStridesAreRefused)
{
    for (uint32_t code = 10; code < 16; ++code) {
        // The first element is valid, so the refusal is due to the code in the second.
        const uint32_t list[32] = {el(1, 0x5A2, 0), 1 | code << 7 | 3u << 14};
        EXPECT_EQ(qel::gs::vf_create(list), nullptr) << code;
    }
    uint32_t wide[32];
    // The largest offset is 496, stored as 124, so the element word can still hold it and the
    // refusal is about the stride.
    for (uint32_t i = 0; i < 32; ++i) wide[i] = el(33 + (i & 7), 0x7A3, 16 * i);  // 512 bytes in one stream
    EXPECT_EQ(qel::gs::vf_create(wide), nullptr);
}

TEST_F(GsVertexFormat, InputLookupFindsTheSemanticOrWarns)
{
    // Bit 23 marks the element as advancing once per instance; it comes back as a step rate of 1.
    const uint32_t list[32] = {el(1, 0x5A2, 0), el(34, 0x7A3, 12, 3) | 1u << 23};
    qel::cgs_vf* f = qel::gs::vf_create(list);
    ASSERT_NE(f, nullptr);
    qel::gs_input_element_desc_t d{};
    const uint32_t texcoord1 = signature_element(34, 1);
    EXPECT_EQ(qel::cgs_vf::get_input_element(f, &d, &texcoord1), 0);
    EXPECT_STREQ(d.name, "TEXCOORD1");
    EXPECT_EQ(d.format, 0x81408082u);
    // The offset stays in units of four bytes: 12 is reported as 3.
    EXPECT_EQ(d.offset, 3u);
    EXPECT_EQ(d.slot, 3u);
    EXPECT_EQ(d.step_rate, 1u);
    // Missing and read: one warning and the default; missing and unread: silent.
    for (uint32_t input : {signature_element(13, 2, 0x7, 0x7), signature_element(13, 2, 0x7, 0x0), signature_element(90, 2)}) {
        log_.clear();
        // Filled with marks first, to show which fields a miss writes: the format and slot are
        // replaced, while the offset keeps its 9.
        d = qel::gs_input_element_desc_t{"x", 0, 9, 9, 9, 0};
        EXPECT_EQ(qel::cgs_vf::get_input_element(f, &d, &input), 1);
        EXPECT_EQ(d.format, 0x8110CD9Cu);
        EXPECT_EQ(d.slot, 0u);
        EXPECT_EQ(d.offset, 9u);
        // An input counts as read when its two masks share a component: 0x7 and 0x7 do, 0x7 and
        // 0x0 do not.
        const bool read = ((input >> 24) & (input >> 28) & 15) != 0;
        const std::string name = (input & 0xFF) == 13 ? "NORMAL" : "UNKNOWN";
        EXPECT_STREQ(d.name, name.c_str());
        // The whole log is compared, so a second warning or other output would fail too.
        EXPECT_EQ(log_.text(), read ? "[!qel_lib         !]qel::cgs_vf::get_input_element() warning no input element semantics ='" + name + "'\n"
                                    : std::string());
    }
    qel::cgs_vf::release(f);
}

class GsSignature : public ShaderFixture {};

TEST_F(GsSignature, EqualBlocksShareOneSignature)
{
    uint32_t zero[32] = {};
    qel::cgs_signature* a = qel::gs::signature_get(zero);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->count, 0u);
    const uint8_t bytes[128] = {};
    EXPECT_EQ(a->hash, ~qel::mm::crc32c(0xFFFFFFFFu, bytes, 128));
    EXPECT_EQ(qel::gs::signature_get(zero), a);
    EXPECT_EQ(a->ref_count, 2);
    uint32_t other[32] = {};
    // Again only the last word differs, so lookup and count both have to reach the end of the
    // block.
    other[31] = 5;
    qel::cgs_signature* b = qel::gs::signature_get(other);
    EXPECT_NE(b, a);
    EXPECT_EQ(b->count, 1u);
    EXPECT_EQ(b->release(), 0);
    EXPECT_EQ(a->release(), 1);
    EXPECT_EQ(a->release(), 0);
    // The shutdown clear takes what is left whatever its count.
    qel::gs::signature_get(other);
    qel::gs::signature_get(other);
    // The two calls above took two references on one signature, and neither is released. Pointers
    // to it must not be used after the clear.
    qel::gs::signature_clear();
}

TEST_F(GsSignature, RegistersZeroOneAndThreeLeaveDescriptionTwoEmpty)
{
    // A description's index is the register, while the number in its name comes from the semantic:
    // semantic 34 in register 3 becomes TEXCOORD1 in d[3].
    uint32_t block[32] = {signature_element(1, 0), signature_element(33, 1), signature_element(34, 3)};
    qel::cgs_signature* g = qel::gs::signature_get(block);
    const uint32_t list[32] = {el(1, 0x5A2, 0), el(33, 0x3A1, 12), el(34, 0x3A1, 20)};
    qel::cgs_vf* f = qel::gs::vf_create(list);
    qel::gs_input_element_desc_t d[32];
    uint32_t mask = 0, count = 0;
    ASSERT_TRUE(qel::gs::input_layout_describe(g, f, d, &mask, &count));
    // The highest register is 3, so four descriptions are reported although three inputs exist.
    EXPECT_EQ(count, 4u);
    EXPECT_STREQ(d[0].name, "POSITION");
    EXPECT_STREQ(d[1].name, "TEXCOORD0");
    EXPECT_STREQ(d[3].name, "TEXCOORD1");
    // The array was not initialised, so the zeros in d[2] must have been written by the call
    // itself.
    const qel::gs_input_element_desc_t zero{};
    EXPECT_EQ(std::memcmp(&d[2], &zero, sizeof zero), 0);
    EXPECT_EQ(mask, 1u);
    // A register beyond the 32 descriptions is refused.
    block[3] = signature_element(35, 32);
    qel::cgs_signature* h = qel::gs::signature_get(block);
    EXPECT_FALSE(qel::gs::input_layout_describe(h, f, d, &mask, &count));
    h->release();
    g->release();
    qel::cgs_vf::release(f);
}

}  // namespace
