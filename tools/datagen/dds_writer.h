// Writer of DDS images for tests, fuzz seeds and the built-in font: the "DDS " header with its
// pixel-format block (a FourCC, or a bit count and four masks), the optional "DX10" extended
// header, and the surface bytes that follow, face after face and level after level.
#pragma once

#include <cstdint>
#include <vector>

namespace datagen {

constexpr uint32_t dds_fourcc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

struct DdsImage {
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t depth = 0;      // header depth (volumes)
    uint32_t mips = 0;       // the header's mip count
    uint32_t flags = 0x1007; // caps, height, width, pixel format
    uint32_t header_size = 124;
    bool fourcc_flag = true;  // pixel-format flags bit 2
    bool rgb_flag = false;    // pixel-format flags bit 6
    uint32_t fourcc = dds_fourcc('D', 'X', 'T', '1');
    uint32_t bit_count = 0;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    bool cube = false;                 // caps2 bit 9 (and every face bit)
    bool volume = false;               // caps2 bit 21
    // The "DX10" extended header (the FourCC becomes "DX10").
    bool dx10 = false;
    uint32_t dxgi_format = 0;
    uint32_t resource_dimension = 3;  // 2 1D, 3 2D, 4 3D
    uint32_t misc_flags = 0;          // bit 2 cube
    uint32_t array_size = 1;
    std::vector<uint8_t> surfaces;    // every byte after the headers
};

// The file image: "DDS ", the 124-byte header, the extended header when asked, the surfaces.
std::vector<uint8_t> dds_file(const DdsImage& image);

// Bytes of a surface chain of `levels` levels laid out as the reader walks them: per level
// bytes x width x height (x depth), or per 4 x 4 block with block columns and rows rounded
// up, halving down to 4 (block formats) or 1.
uint64_t dds_chain_bytes(uint32_t bytes, bool blocks, uint32_t width, uint32_t height, uint32_t depth,
                         uint32_t levels);

}  // namespace datagen
