// Pixel formats: names, the DXGI tables and the size rules.
#include <gtest/gtest.h>

#include <string>

#include "gs/qel_gs_format.h"

namespace {

// Pins the format tables to literal values: words to names, DXGI numbers to words and back, and
// the byte sizes of surfaces and mip chains. The lookups are not inverses of each other, because
// several names or DXGI numbers can lead to one word. A word or number without an entry gives
// GSFMT_UNKNOWN or 0.
TEST(GsFormat, NamesAreTheFirstOfTheirWord)
{
    struct Case {
        uint32_t word;
        const char* name;
    } cases[] = {
        {0x8110CD9C, "GSFMT_R8G8B8A8"}, {0x8110ED57, "GSFMT_B8G8R8A8"}, {0x0612162D, "GSFMT_D24S8"},
        {0x06214994, "GSFMT_D32FS8"},   {0x021093A8, "GSFMT_D32F"},     {0x0208DAB7, "GSFMT_D16"},
        {0x00A0E347, "GSFMT_BC1"},      {0x811093A9, "GSFMT_R32F"},     {0x0010EE5D, "GSFMT_BGR8X8_UN_SRGB "},
        {0x00000000, "GSFMT_UNKNOWN"},  {0x12345678, "GSFMT_UNKNOWN"},
    };
    for (const Case& c : cases) EXPECT_STREQ(qel::gs::format_name(c.word), c.name) << std::hex << c.word;
}

TEST(GsFormat, TheListHoldsEveryName)
{
    uint32_t count = 0;
    const qel::gs::format_entry_t* list = qel::gs::format_list(&count);
    ASSERT_EQ(count, 173u);
    int blanks = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string name = list[i].name;
        EXPECT_EQ(name.rfind("GSFMT_", 0), 0u) << name;
        // The blank at the end of a name such as "GSFMT_BGR8X8_UN_SRGB " is part of the stored
        // string; trimming it would break this count and the exact comparison in the name test.
        blanks += name.back() == ' ';
    }
    EXPECT_EQ(blanks, 4);
    // Aliases share a word: DXT1 names the BC1 descriptor.
    for (uint32_t i = 0; i < count; ++i) {
        if (std::string(list[i].name) == "GSFMT_DXT1") {
            EXPECT_EQ(list[i].word, 0x00A0E347u);
        }
    }
}

TEST(GsFormat, DxgiTables)
{
    // Different DXGI numbers may share a word: 94 (BC6H typeless) and 95 (BC6H_UF16) both give
    // 0x00C2EF5F. Numbers without a word give 0, whether they are small, like 66 and 89, or as
    // large as 0xFFFFFFFF.
    struct Case {
        uint32_t dxgi;
        uint32_t word;
    } from[] = {{28, 0x8110CD9C}, {27, 0x81100D9E}, {38, 0x811110A5}, {14, 0x8121048D}, {90, 0x8110ED57},
                {95, 0x00C2EF5F}, {94, 0x00C2EF5F}, {0, 0},           {66, 0},          {89, 0},
                {100, 0},         {115, 0},         {116, 0},         {0xFFFFFFFF, 0}};
    for (const Case& c : from) EXPECT_EQ(qel::gs::tex_format_from_dxgi(c.dxgi), c.word) << c.dxgi;

    EXPECT_EQ(qel::gs::tex_format_to_dxgi(0x8110CD9C), 28u);
    EXPECT_EQ(qel::gs::tex_format_to_dxgi(0x81100D9E), 27u);  // the typeless entry comes first
    EXPECT_EQ(qel::gs::tex_format_to_dxgi(0x00A0E347), 71u);  // block table, not the typeless 70
    EXPECT_EQ(qel::gs::tex_format_to_dxgi(0x00C0F0E3), 99u);
    EXPECT_EQ(qel::gs::tex_format_to_dxgi(0x8120448E), 0u);   // no entry holds R16G16B16A16_SINT
    EXPECT_EQ(qel::gs::tex_format_to_dxgi(0x00A0FFFF), 0u);
    EXPECT_EQ(qel::gs::tex_format_bytes(0x81408082), 16u);
    EXPECT_TRUE(qel::gs::tex_format_is_compressed(0x00C0E64D));
    EXPECT_FALSE(qel::gs::tex_format_is_compressed(0x8110CD9C));
}

TEST(GsFormat, SizeRules)
{
    const uint32_t bc1 = 0x00A0E347;   // 8 bytes per block
    const uint32_t rgba = 0x8110CD9C;  // 4 bytes per texel
    // BC1 sides are divided by 4 rounding down, with at least one block: width 10 gives 2 blocks,
    // 16 bytes, and 1x1 still takes 8. Uncompressed sizes have no such minimum, so 0x5 texels are
    // 0 bytes.
    struct Case {
        uint32_t word, width, height;
        uint64_t bytes;
    } cases[] = {{bc1, 4, 4, 8},  {bc1, 1, 1, 8},      {bc1, 7, 4, 8},   {bc1, 10, 4, 16},
                 {bc1, 8, 8, 32}, {rgba, 3, 5, 60},    {rgba, 0, 5, 0},  {0x81408082, 65535, 65535, 16ull * 65535 * 65535}};
    for (const Case& c : cases)
        EXPECT_EQ(qel::gs::tex_surface_size(c.word, c.width, c.height), c.bytes) << c.width << "x" << c.height;

    // Block-compressed chains stop halving at 4 texels, others at 1.
    EXPECT_EQ(qel::gs::tex_mip_chain_size(bc1, 16, 16, 4), 128u + 32 + 8 + 8);
    EXPECT_EQ(qel::gs::tex_mip_chain_size(rgba, 4, 2, 4), 32u + 8 + 4 + 4);
    EXPECT_EQ(qel::gs::tex_mip_chain_size(rgba, 4, 2, 0), 0u);
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so the size has to be computed in 64
    // bits.
    EXPECT_EQ(qel::gs::tex_mip_chain_size(0x81408082, 65536, 65536, 2), 16ull * 65536 * 65536 + 16ull * 32768 * 32768);
}

}  // namespace
