// Writers of picture files for tests, fuzz seeds and benchmarks: TGA, BMP, Softimage PIC and
// "PVRT" images made from a picture of 32-bit pixels (bytes R, G, B, A; row 0 the top row).
// Formats that keep fewer bits than 8 per channel, and palettes, keep a picture exactly when
// its colours fit them (5-bit values widened v << 3 | v & 7, at most 2^bits colours, ...).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;  // width x height words, r | g << 8 | b << 16 | a << 24
};

constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return r | g << 8 | b << 16 | a << 24;
}

// A picture whose pixel (x, y) is f(x, y).
template <class F>
Picture make_picture(uint32_t width, uint32_t height, F f)
{
    Picture p{width, height, std::vector<uint32_t>(size_t(width) * height)};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) p.pixels[size_t(y) * width + x] = f(x, y);
    return p;
}

struct TgaOptions {
    uint32_t type = 2;        // 1, 2, 3, 9, 10, 11
    uint32_t bits = 32;       // pixel depth: 16, 24, 32 (true colour), 8 (colour-mapped, grey)
    uint32_t map_bits = 32;   // colour-map entries: 24 or 32
    uint32_t first_entry = 0; // the map's first entry index
    std::string id;           // the image ID
    bool top_first = true;    // descriptor bit 5
    bool right_to_left = false;
    bool footer = false;      // the "TRUEVISION-XFILE." footer
};
std::vector<uint8_t> tga_file(const Picture& picture, const TgaOptions& options = {});

struct BmpOptions {
    uint32_t bits = 24;         // 1, 4, 8, 16, 24, 32
    uint32_t compression = 0;   // 1 RLE8, 2 RLE4, 3 masks
    uint32_t header_size = 40;  // 40, 52, 56, 108, 124
    bool top_first = false;     // a negative height
    uint32_t red_mask = 0;      // compression 3: 0xF800 (5-6-5), 0x0F00 (4-4-4-4), 0x7C00 (1-5-5-5),
                                // 0xFF000000 or 0xFF0000 (32 bits)
    uint32_t alpha_mask = 0;
    uint32_t colours_used = 0;  // 0: the palette has 2^bits entries
    // RLE8 and RLE4: each row is coded at its padded length (a multiple of 4 bytes), the last
    // pixel repeated into the padding, so the row's last run runs past its end, as common
    // image tools write them.
    bool runs_fill_padding = false;
};
std::vector<uint8_t> bmp_file(const Picture& picture, const BmpOptions& options = {});

struct PicPacket {
    uint32_t type = 2;    // 0 raw, 2 mixed run-length
    uint32_t mask = 0xF0; // 0x80 red, 0x40 green, 0x20 blue, 0x10 alpha
};
std::vector<uint8_t> pic_file(const Picture& picture, const std::vector<PicPacket>& packets = {PicPacket{}});

struct PvrOptions {
    bool gbix = false;     // a "GBIX" chunk first
    uint32_t layout = 1;   // 1 square twiddled, 13 rectangular twiddled, 3 and 16 code book,
                           // 5 and 6 palettes before the pixels, 9 rows
    uint32_t format = 1;   // 0 1-5-5-5, 1 5-6-5, 2 4-4-4-4, 6 palette indices
};
std::vector<uint8_t> pvr_file(const Picture& picture, const PvrOptions& options = {});

// The twiddled position of (x, y): y in the even bits, x in the odd bits.
uint32_t pvr_twiddle(uint32_t x, uint32_t y);

}  // namespace datagen
