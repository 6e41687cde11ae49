// The pixel-format list and tables of the graphics library.
#include "gs/qel_gs_format.h"

namespace qel {
namespace gs {

namespace {

// The list, in the order names are searched: older and newer spellings share a word, and a
// word prints by its first name. Four names end in a blank.
const format_entry_t kFormats[] = {
    {0x00000000, "GSFMT_UNKNOWN"},
    {0x8110ED57, "GSFMT_B8G8R8A8"},
    {0x8110CD9C, "GSFMT_R8G8B8A8"},
    {0x0104E0C1, "GSFMT_A8"},
    {0x8110CB98, "GSFMT_R10G10B10A2"},
    {0x81108D1A, "GSFMT_R11G11B10F"},
    {0x811093A9, "GSFMT_R32F"},
    {0x8120848A, "GSFMT_R16G16B16A16F"},
    {0x81408082, "GSFMT_R32G32B32A32F"},
    {0x811110A5, "GSFMT_U16V16"},
    {0x8110D0A3, "GSFMT_R16G16"},
    {0x811090A2, "GSFMT_R16G16F"},
    {0x021093A8, "GSFMT_D32F"},
    {0x0208DAB7, "GSFMT_D16"},
    {0x0612162D, "GSFMT_D24S8"},
    {0x06214994, "GSFMT_D32FS8"},
    {0x8010EE58, "GSFMT_B8G8R8X8"},
    {0x0008EAD5, "GSFMT_B5G6R5"},
    {0x0008EB56, "GSFMT_B5G5R5A1"},
    {0x00A0E347, "GSFMT_BC1"},
    {0x00C0E4CA, "GSFMT_BC2"},
    {0x00C0E64D, "GSFMT_BC3"},
    {0x00A0E7D0, "GSFMT_BC4U"},
    {0x00A127D1, "GSFMT_BC4S"},
    {0x00C0E953, "GSFMT_BC5U"},
    {0x00C12954, "GSFMT_BC5S"},
    {0x00C2EF5F, "GSFMT_BC6H_UF"},
    {0x00C32F60, "GSFMT_BC6H_SF"},
    {0x00C0F0E2, "GSFMT_BC7"},
    {0x0110ED5B, "GSFMT_B8G8R8A8_SRGB"},
    {0x0110CD9D, "GSFMT_R8G8B8A8_SRGB"},
    {0x00A0E348, "GSFMT_BC1_SRGB"},
    {0x00C0E4CB, "GSFMT_BC2_SRGB"},
    {0x00C0E64E, "GSFMT_BC3_SRGB"},
    {0x00C0F0E3, "GSFMT_BC7_SRGB"},
    {0x00A0E347, "GSFMT_DXT1"},
    {0x00C0E4CA, "GSFMT_DXT2"},
    {0x00C0E4CA, "GSFMT_DXT3"},
    {0x00C0E64D, "GSFMT_DXT4"},
    {0x00C0E64D, "GSFMT_DXT5"},
    {0x811093A9, "GSFMT_DEPTH_D32F"},
    {0x8108DAB8, "GSFMT_DEPTH_D16"},
    {0x0012562E, "GSFMT_DEPTH_D24S8"},
    {0x00218995, "GSFMT_DEPTH_D32FS8"},
    {0x0008EB56, "GSFMT_X1R5G5B5"},
    {0x8104DE3D, "GSFMT_C8"},
    {0x8108D831, "GSFMT_A8L8"},
    {0x8104DE3D, "GSFMT_L8"},
    {0x0612162D, "GSFMT_D24X8"},
    {0x8108DAB8, "GSFMT_L16"},
    {0x8110ED57, "GSFMT_A8R8G8B8"},
    {0x0008EB56, "GSFMT_A1R5G5B5"},
    {0x8120848A, "GSFMT_A16B16G16R16F"},
    {0x81408082, "GSFMT_A32B32G32R32F"},
    {0x811110A5, "GSFMT_V16U16"},
    {0x8110D0A3, "GSFMT_G16R16"},
    {0x811090A2, "GSFMT_G16R16F"},
    {0x8010EE58, "GSFMT_X8R8G8B8"},
    {0x0008EAD5, "GSFMT_R5G6B5"},
    {0x0008EB56, "GSFMT_R5G5B5A1"},
    {0x81408082, "GSFMT_X32Y32Z32W32F"},
    {0x81400083, "GSFMT_X32Y32Z32W32U"},
    {0x81404084, "GSFMT_X32Y32Z32W32S"},
    {0x80308286, "GSFMT_X32Y32Z32F"},
    {0x80300287, "GSFMT_X32Y32Z32U"},
    {0x80304288, "GSFMT_X32Y32Z32S"},
    {0x81208790, "GSFMT_X32Y32F"},
    {0x81200791, "GSFMT_X32Y32U"},
    {0x81204792, "GSFMT_X32Y32S"},
    {0x811093A9, "GSFMT_X32F"},
    {0x811013AA, "GSFMT_X32U"},
    {0x811053AB, "GSFMT_X32S"},
    {0x8120848A, "GSFMT_X16Y16Z16W16F"},
    {0x811090A2, "GSFMT_X16Y16F"},
    {0x81408082, "GSFMT_RGBA32_F"},
    {0x81400083, "GSFMT_RGBA32_U"},
    {0x81404084, "GSFMT_RGBA32_S"},
    {0x80308286, "GSFMT_RGB32_F"},
    {0x80300287, "GSFMT_RGB32_U"},
    {0x80304288, "GSFMT_RGB32_S"},
    {0x8120848A, "GSFMT_RGBA16_F"},
    {0x8120C48B, "GSFMT_RGBA16_UN"},
    {0x8120048C, "GSFMT_RGBA16_U"},
    {0x8121048D, "GSFMT_RGBA16_SN"},
    {0x8120448E, "GSFMT_RGBA16_S"},
    {0x81208790, "GSFMT_RG32_F"},
    {0x81200791, "GSFMT_RG32_U"},
    {0x81204792, "GSFMT_RG32_S"},
    {0x06214994, "GSFMT_D32_F_S8X24_U "},
    {0x00218995, "GSFMT_R32_F_X8X24"},
    {0x0021C996, "GSFMT_X32_G8X24_U"},
    {0x8110CB98, "GSFMT_RGB10A2_UN"},
    {0x81100B99, "GSFMT_RGB10A2_U"},
    {0x81108D1A, "GSFMT_RG11B10_F"},
    {0x8110CD9C, "GSFMT_RGBA8_UN"},
    {0x0110CD9D, "GSFMT_RGBA8_UN_SRGB "},
    {0x81100D9E, "GSFMT_RGBA8_U"},
    {0x81110D9F, "GSFMT_RGBA8_SN"},
    {0x81104DA0, "GSFMT_RGBA8_S"},
    {0x811090A2, "GSFMT_RG16_F"},
    {0x8110D0A3, "GSFMT_RG16_UN"},
    {0x811010A4, "GSFMT_RG16_U"},
    {0x811110A5, "GSFMT_RG16_SN"},
    {0x811050A6, "GSFMT_RG16_S"},
    {0x021093A8, "GSFMT_D32_F"},
    {0x811093A9, "GSFMT_R32_F"},
    {0x811013AA, "GSFMT_R32_U"},
    {0x811053AB, "GSFMT_R32_S"},
    {0x0612162D, "GSFMT_D24_UN_S8_U"},
    {0x0012562E, "GSFMT_R24_UN_X8"},
    {0x0011D62F, "GSFMT_X24_G8_U"},
    {0x8108D831, "GSFMT_RG8_UN"},
    {0x81081832, "GSFMT_RG8_U"},
    {0x81091833, "GSFMT_RG8_SN"},
    {0x81085834, "GSFMT_RG8_S"},
    {0x81089AB6, "GSFMT_R16_F"},
    {0x8108DAB8, "GSFMT_R16_UN"},
    {0x81081AB9, "GSFMT_R16_U"},
    {0x81091ABA, "GSFMT_R16_SN"},
    {0x81085ABB, "GSFMT_R16_S"},
    {0x0208DAB7, "GSFMT_D16_UN"},
    {0x8104DE3D, "GSFMT_R8_UN"},
    {0x8104DE3E, "GSFMT_R8_U"},
    {0x8104DE3F, "GSFMT_R8_SN"},
    {0x8104DE40, "GSFMT_R8_S"},
    {0x0104E0C1, "GSFMT_A8_UN"},
    {0x0012A1C3, "GSFMT_RGB9E5_SE"},
    {0x0010E244, "GSFMT_RG8BG8_UN"},
    {0x0010E2C5, "GSFMT_GR8GB8_UN"},
    {0x00A0E347, "GSFMT_BC1_UN"},
    {0x00A0E348, "GSFMT_BC1_UN_SRGB"},
    {0x00C0E4CA, "GSFMT_BC2_UN"},
    {0x00C0E4CB, "GSFMT_BC2_UN_SRGB"},
    {0x00C0E64D, "GSFMT_BC3_UN"},
    {0x00C0E64E, "GSFMT_BC3_UN_SRGB"},
    {0x00A0E7D0, "GSFMT_BC4_UN"},
    {0x00A127D1, "GSFMT_BC4_SN"},
    {0x00C0E953, "GSFMT_BC5_UN"},
    {0x00C12954, "GSFMT_BC5_SN"},
    {0x00C0F0E2, "GSFMT_BC7_UN"},
    {0x00C0F0E3, "GSFMT_BC7_UN_SRGB"},
    {0x0008EAD5, "GSFMT_B5G6R5_UN"},
    {0x0008EB56, "GSFMT_BGR5A1_UN"},
    {0x8110ED57, "GSFMT_BGRA8_UN"},
    {0x0110ED5B, "GSFMT_BGRA8_UN_SRGB "},
    {0x8010EE58, "GSFMT_BGR8X8_UN"},
    {0x0010EE5D, "GSFMT_BGR8X8_UN_SRGB "},
    {0x81408082, "GSFMT_XYZW32_F"},
    {0x81400083, "GSFMT_XYZW32_U"},
    {0x81404084, "GSFMT_XYZW32_S"},
    {0x80308286, "GSFMT_XYZ32_F"},
    {0x80300287, "GSFMT_XYZ32_U"},
    {0x80304288, "GSFMT_XYZ32_S"},
    {0x8120848A, "GSFMT_XYZW16_F"},
    {0x8120C48B, "GSFMT_XYZW16_UN"},
    {0x8120048C, "GSFMT_XYZW16_U"},
    {0x8121048D, "GSFMT_XYZW16_SN"},
    {0x8120448E, "GSFMT_XYZW16_S"},
    {0x81208790, "GSFMT_XY32_F"},
    {0x81200791, "GSFMT_XY32_U"},
    {0x81204792, "GSFMT_XY32_S"},
    {0x8110CD9C, "GSFMT_XYZW8_UN"},
    {0x81100D9E, "GSFMT_XYZW8_U"},
    {0x81110D9F, "GSFMT_XYZW8_SN"},
    {0x81104DA0, "GSFMT_XYZW8_S"},
    {0x811090A2, "GSFMT_XY16_F"},
    {0x8110D0A3, "GSFMT_XY16_UN"},
    {0x811010A4, "GSFMT_XY16_U"},
    {0x811110A5, "GSFMT_XY16_SN"},
    {0x811050A6, "GSFMT_XY16_S"},
    {0x811093A9, "GSFMT_X32_F"},
    {0x811013AA, "GSFMT_X32_U"},
    {0x811053AB, "GSFMT_X32_S"},
};
// Rows are counted here, not distinct formats: 0x8110ED57 alone fills three of them, under
// GSFMT_B8G8R8A8, GSFMT_A8R8G8B8 and GSFMT_BGRA8_UN. Adding or removing a name means changing this
// number as well.
static_assert(sizeof kFormats / sizeof kFormats[0] == 173);

// Entry d: the descriptor of DXGI format d (typeless formats give a member of their family).
const uint32_t kFromDxgi[116] = {
    0x00000000, 0x81400083, 0x81408082, 0x81400083, 0x81404084, 0x80300287,
    0x80308286, 0x80300287, 0x80304288, 0x8120048C, 0x8120848A, 0x8120C48B,
    0x8120048C, 0x8121048D, 0x8121048D, 0x81200791, 0x81208790, 0x81200791,
    0x81204792, 0x0021C996, 0x06214994, 0x00218995, 0x0021C996, 0x81100B99,
    0x8110CB98, 0x81100B99, 0x81108D1A, 0x81100D9E, 0x8110CD9C, 0x0110CD9D,
    0x81100D9E, 0x81110D9F, 0x81104DA0, 0x811010A4, 0x811090A2, 0x8110D0A3,
    0x811010A4, 0x811110A5, 0x811110A5, 0x811013AA, 0x021093A8, 0x811093A9,
    0x811013AA, 0x811053AB, 0x0011D62F, 0x0612162D, 0x0012562E, 0x0011D62F,
    0x81081832, 0x8108D831, 0x81081832, 0x81091833, 0x81085834, 0x81081AB9,
    0x81089AB6, 0x0208DAB7, 0x8108DAB8, 0x81081AB9, 0x81091ABA, 0x81085ABB,
    0x8104DE3E, 0x8104DE3D, 0x8104DE3E, 0x8104DE3F, 0x8104DE40, 0x0104E0C1,
    0x00000000, 0x0012A1C3, 0x0010E244, 0x0010E2C5, 0x00A0E347, 0x00A0E347,
    0x00A0E348, 0x00C0E4CA, 0x00C0E4CA, 0x00C0E4CB, 0x00C0E64D, 0x00C0E64D,
    0x00C0E64E, 0x00A0E7D0, 0x00A0E7D0, 0x00A127D1, 0x00C0E953, 0x00C0E953,
    0x00C12954, 0x0008EAD5, 0x0008EB56, 0x8110ED57, 0x8010EE58, 0x00000000,
    0x8110ED57, 0x0110ED5B, 0x8010EE58, 0x0010EE5D, 0x00C2EF5F, 0x00C2EF5F,
    0x00C32F60, 0x00C0F0E2, 0x00C0F0E2, 0x00C0F0E3, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000,
};

// Block-compressed descriptors and their concrete DXGI formats.
const uint32_t kBlockDxgi[14][2] = {
    {0x00A0E347, 71}, {0x00A0E348, 72}, {0x00C0E4CA, 74}, {0x00C0E4CB, 75}, {0x00C0E64D, 77},
    {0x00C0E64E, 78}, {0x00A0E7D0, 80}, {0x00A127D1, 81}, {0x00C0E953, 83}, {0x00C12954, 84},
    {0x00C2EF5F, 95}, {0x00C32F60, 96}, {0x00C0F0E2, 98}, {0x00C0F0E3, 99},
};

}  // namespace

// Hands out the static table itself, so the pointer stays good for the life of the program and
// must not be freed. A caller that walks it meets the same word under several names, and the first
// row is the unknown format with word 0.
const format_entry_t* format_list(uint32_t* count)
{
    // A null count is accepted, for callers that want just the pointer.
    if (count) *count = uint32_t(sizeof kFormats / sizeof kFormats[0]);
    return kFormats;
}

// Searches from the top and stops at the first match, which makes the row order part of the
// result: 0x00C0E4CA prints as GSFMT_BC2, although GSFMT_DXT2, GSFMT_DXT3 and GSFMT_BC2_UN carry
// the same word. Moving rows changes what is printed. The returned text is a static literal.
const char* format_name(uint32_t word)
{
    // A word whose sole name ends in a blank prints with that blank, as 0x0010EE5D does, so
    // comparisons against the result have to allow for it.
    for (const format_entry_t& e : kFormats)
        if (e.word == word) return e.name;
    // The same text as for word 0, so a caller can't tell an unlisted word from the unknown format
    // by name.
    return "GSFMT_UNKNOWN";
}

// Numbers of 116 and above give 0, as do the empty entries inside the table, such as 89 and 100 to
// 115. Typeless members make the mapping many to one: 27 and 30 both give 0x81100D9E.
uint32_t tex_format_from_dxgi(uint32_t dxgi) { return dxgi < 116 ? kFromDxgi[dxgi] : 0; }

// Reverse of tex_format_from_dxgi, but a round trip need not return the number it started from: 90
// gives 0x8110ED57, and that word comes back as 87, the first entry that holds it.
uint32_t tex_format_to_dxgi(uint32_t descriptor)
{
    // Block formats go through their own table because a first match in kFromDxgi would land on
    // the typeless member: 0x00A0E347 stands at 70 and 71, and 71 is the concrete one.
    if (tex_format_is_compressed(descriptor)) {
        for (const auto& row : kBlockDxgi)
            if (row[0] == descriptor) return row[1];
        // A word with the compressed bit set but no row in kBlockDxgi ends here and is not looked
        // up in the larger table.
        return 0;
    }
    // Ascending order decides between entries that share a word; the lowest number wins.
    for (uint32_t d = 1; d < 116; ++d)
        if (kFromDxgi[d] == descriptor) return d;
    return 0;
}

// Reads the five bits 18 to 22. The unit is a pixel for plain formats and a 4 by 4 block for
// compressed ones: 0x8110ED57 gives 4 bytes a pixel, 0x00A0E347 gives 8 bytes a block. Word 0
// gives 0, which makes the sizes computed below 0 too.
uint32_t tex_format_bytes(uint32_t descriptor) { return (descriptor >> 18) & 0x1F; }

// Bit 23 sits directly above the byte count and changes what that count measures, so the two have
// to be read together. The 14 words of kBlockDxgi all have it set.
bool tex_format_is_compressed(uint32_t descriptor) { return (descriptor >> 23) & 1; }

// Bytes of one tightly packed level, with no row pitch or alignment added. A 256 by 256 surface of
// 0x00A0E347 has 64 by 64 blocks of 8 bytes, 32768 in all.
uint64_t tex_surface_size(uint32_t descriptor, uint32_t width, uint32_t height)
{
    // Held in 64 bits so that the products below are computed in 64 bits as well; with 32-bit
    // operands a large surface would wrap.
    const uint64_t bytes = tex_format_bytes(descriptor);
    if (!tex_format_is_compressed(descriptor)) return bytes * width * height;
    // Columns and rows are counted by truncating division with a floor of one, so a 2 by 2 level
    // still takes a whole block. The floor also means that a compressed surface of width 0 has a
    // size, while a plain one gives 0.
    const uint64_t columns = width / 4 ? width / 4 : 1;
    const uint64_t rows = height / 4 ? height / 4 : 1;
    return bytes * columns * rows;
}

// Adds up levels from the given size downward, packed one after another. Five levels of 0x00A0E347
// from 16 by 16 take 128 + 32 + 8 + 8 + 8 = 184 bytes.
uint64_t tex_mip_chain_size(uint32_t descriptor, uint32_t width, uint32_t height, uint32_t levels)
{
    // Smallest side a halved level may have: one pixel, or one whole block for compressed formats.
    const uint32_t least = tex_format_is_compressed(descriptor) ? 4 : 1;
    uint64_t total = 0;
    // The level count is taken as given: 0 gives a total of 0, and levels past the smallest size
    // keep adding that smallest size.
    for (uint32_t level = 0; level < levels; ++level) {
        total += tex_surface_size(descriptor, width, height);
        // Each side stops shrinking on its own, so an 8 by 2 plain surface goes on to 4 by 1, 2 by
        // 1 and 1 by 1. The first level is measured before any clamping.
        width = width / 2 > least ? width / 2 : least;
        height = height / 2 > least ? height / 2 : least;
    }
    return total;
}

}  // namespace gs
}  // namespace qel
