/*
 * Builds a DDS image in one append-only pass, so the order of the put_u32 calls is itself the file
 * layout. dds_file writes the caller's fields without checking them against the surfaces, so a
 * header may disagree with the data behind it. dds_chain_bytes shares no state with it and only
 * computes how many surface bytes a mip chain takes.
 */
#include "tools/datagen/dds_writer.h"

#include <cstring>

namespace datagen {
namespace {

void put_u32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> dds_file(const DdsImage& in)
{
    std::vector<uint8_t> out;
    out.reserve(148 + in.surfaces.size());
    put_u32(out, dds_fourcc('D', 'D', 'S', ' '));
    put_u32(out, in.header_size);
    put_u32(out, in.flags | (in.mips > 1 ? 0x20000u : 0u) | (in.volume ? 0x800000u : 0u));
    put_u32(out, in.height);
    put_u32(out, in.width);
    put_u32(out, 0);  // pitch or linear size
    put_u32(out, in.depth);
    put_u32(out, in.mips);
    for (int i = 0; i < 11; ++i) put_u32(out, 0);  // reserved
    // Pixel format (byte 76).
    put_u32(out, 32);
    // The extended header is announced by the FourCC "DX10", so dx10 sets the FourCC flag even
    // when fourcc_flag is false.
    const bool fourcc = in.fourcc_flag || in.dx10;
    put_u32(out, (fourcc ? 4u : 0u) | (in.rgb_flag ? 0x40u : 0u) | (in.masks[3] ? 1u : 0u));
    put_u32(out, in.dx10 ? dds_fourcc('D', 'X', '1', '0') : fourcc ? in.fourcc : 0u);
    put_u32(out, in.bit_count);
    for (uint32_t m : in.masks) put_u32(out, m);
    put_u32(out, 0x1000u | (in.mips > 1 || in.cube ? 0x400008u : 0u));                 // caps
    put_u32(out, (in.cube ? 0xFE00u : 0u) | (in.volume ? 0x200000u : 0u));            // caps2
    put_u32(out, 0);
    put_u32(out, 0);
    put_u32(out, 0);
    if (in.dx10) {
        put_u32(out, in.dxgi_format);
        put_u32(out, in.resource_dimension);
        put_u32(out, in.misc_flags);
        put_u32(out, in.array_size);
        put_u32(out, 0);
    }
    out.insert(out.end(), in.surfaces.begin(), in.surfaces.end());
    return out;
}

uint64_t dds_chain_bytes(uint32_t bytes, bool blocks, uint32_t width, uint32_t height, uint32_t depth,
                         uint32_t levels)
{
    const uint32_t least = blocks ? 4 : 1;
    uint64_t total = 0;
    for (uint32_t l = 0; l < levels; ++l) {
        const uint64_t surface =
            blocks ? uint64_t(bytes) * ((width + 3) / 4) * ((height + 3) / 4) : uint64_t(bytes) * width * height;
        total += surface * (depth ? depth : 1);
        // Block formats stop at 4, so the smallest levels still cost a whole block: 8 bytes per
        // block, 8 x 8 and three levels give 32 + 8 + 8 = 48. A depth of 0 stays 0 and counts as
        // one slice.
        width = width / 2 > least ? width / 2 : least;
        height = height / 2 > least ? height / 2 : least;
        depth = depth / 2 > least ? depth / 2 : (depth ? least : 0);
    }
    return total;
}

}  // namespace datagen
