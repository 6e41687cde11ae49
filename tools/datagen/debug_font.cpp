/*
 * Draws a font from line segments and carries it through a chain of encodings, each function
 * calling the one before it: bitmap, BC1 blocks in a DDS file, LZ tokens in a container, and
 * finally C++ source text. Nothing is kept between calls and there is no input, so every run gives
 * the same bytes. A change to a glyph or segment therefore alters the container and the generated
 * source, which has to be written again.
 */
#include "tools/datagen/debug_font.h"

#include <cstdio>
#include <cstdlib>

#include "tools/datagen/dds_writer.h"
#include "tools/datagen/sllz_writer.h"

namespace datagen {
namespace {

// Grid points (x 0-4, y 0-6) of the segment ends.
struct point_t {
    // y grows downwards, as the image rows do, so TL is the origin.
    int x, y;
};
constexpr point_t TL{0, 0}, TM{2, 0}, TR{4, 0}, ML{0, 3}, MM{2, 3}, MR{4, 3}, BL{0, 6}, BM{2, 6}, BR{4, 6};

// The name is the letter by which a kGlyphs string selects the segment. A dot is a segment whose
// two ends are equal.
struct segment_t {
    char name;
    point_t from, to;
};
// Outline halves, the middle bar, the centre stem, the diagonals to the centre, the two
// strokes down to the bottom middle, and two dots.
constexpr segment_t kSegments[] = {
    {'a', TL, TM}, {'b', TM, TR}, {'c', TR, MR}, {'d', MR, BR}, {'e', BM, BR}, {'f', BL, BM},
    {'g', BL, ML}, {'h', ML, TL}, {'k', ML, MM}, {'m', MM, MR}, {'i', TM, MM}, {'l', MM, BM},
    {'n', TL, MM}, {'o', TR, MM}, {'p', BL, MM}, {'q', BR, MM}, {'r', ML, BM}, {'s', MR, BM},
    {'t', BM, BM}, {'u', {2, 2}, {2, 2}},
};

// The segments of each character from 0x20 to 0x7E (lower case drawn as upper case).
const char* const kGlyphs[95] = {
    "",           "it",         "hc",        "ilkmabef",  "abhkmdefil", "ophd",      "angfeq",    "i",
    "oq",         "np",         "nopqilkm",  "ilkm",      "p",          "km",        "t",         "op",
    "abcdefghop", "ailef",      "abcmkgfe",  "abcdefm",   "hkmcd",      "abhkmdef",  "abhgkmdef", "abcd",
    "abcdefghkm", "abchkmdef",  "ut",        "up",        "oq",         "kmef",      "np",        "abcmt",
    "abcdefhgil", "abcdghkm",   "abcdefilm", "abhgfe",    "abcdefil",   "abhgfek",   "abhgk",     "abhgfedm",
    "hgcdkm",     "abefil",     "cdefg",     "hgkoq",     "hgfe",       "hgcdno",    "hgcdnq",    "abcdefgh",
    "abchgkm",    "abcdefghq",  "abchgkmq",  "abhkmdef",  "abil",       "hgfecd",    "hcrs",      "hgcdpq",
    "nopq",       "nol",        "abopef",    "ahgf",      "nq",         "bcde",      "pq",        "ef",
    "n",          "abcdghkm",   "abcdefilm", "abhgfe",    "abcdefil",   "abhgfek",   "abhgk",     "abhgfedm",
    "hgcdkm",     "abefil",     "cdefg",     "hgkoq",     "hgfe",       "hgcdno",    "hgcdnq",    "abcdefgh",
    "abchgkm",    "abcdefghq",  "abchgkmq",  "abhkmdef",  "abil",       "hgfecd",    "hcrs",      "hgcdpq",
    "nopq",       "nol",        "abopef",    "ailfk",     "il",         "bilem",     "ko",
};

// Sixteen cells of 8 texels fill the width. The 96 cells drawn take rows 0 to 47, and the rows
// below stay clear.
constexpr uint32_t kWidth = 128, kHeight = 64;

// Bresenham's line with both ends included. The texel is set before the end test, so a segment of
// equal ends still lights one. TL to MM, for example, has dx 2 and dy -3 and lights (0,0), (1,1),
// (1,2) and (2,3). Cell columns 0, 6 and 7 and row 7 are never touched, which keeps neighbouring
// glyphs apart.
void plot_line(std::vector<uint8_t>& image, uint32_t cell_x, uint32_t cell_y, point_t a, point_t b)
{
    // Grid x 0-4 at cell columns 1-5, y 0-6 at rows 0-6.
    int x0 = a.x, y0 = a.y;
    const int x1 = b.x, y1 = b.y;
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1, dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        image[(cell_y + uint32_t(y0)) * kWidth + cell_x + 1 + uint32_t(x0)] = 1;
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

}  // namespace

std::vector<uint8_t> debug_font_bitmap()
{
    std::vector<uint8_t> image(kWidth * kHeight, 0);
    for (uint32_t c = 0; c < 96; ++c) {
        const uint32_t cell_x = (c % 16) * 8, cell_y = (c / 16) * 8;
        // kGlyphs has 95 entries, so cell 95 must be handled here and skipped before the lookup
        // below.
        if (c == 95) {
            for (uint32_t y = 0; y < 8; ++y)
                for (uint32_t x = 0; x < 8; ++x) image[(cell_y + y) * kWidth + cell_x + x] = 1;
            continue;
        }
        // The index is the character code minus 0x20: "A" (0x41) is cell 33, drawn at x 8, y 16
        // from "abcdghkm". Segments may share texels, as plotting only ever sets them to 1.
        for (const char* s = kGlyphs[c]; *s; ++s)
            for (const segment_t& seg : kSegments)
                if (seg.name == *s) plot_line(image, cell_x, cell_y, seg.from, seg.to);
    }
    return image;
}

std::vector<uint8_t> debug_font_dds()
{
    const std::vector<uint8_t> bitmap = debug_font_bitmap();
    DdsImage d;
    d.width = kWidth;
    d.height = kHeight;
    d.mips = 1;
    // BC1 with both endpoints white: index 0 is white, index 3 transparent black.
    for (uint32_t by = 0; by < kHeight / 4; ++by)
        for (uint32_t bx = 0; bx < kWidth / 4; ++bx) {
            // Equal endpoints select BC1's three-colour mode, the one in which index 3 is
            // transparent; with the first endpoint greater than the second it would be an opaque
            // colour.
            d.surfaces.insert(d.surfaces.end(), {0xFF, 0xFF, 0xFF, 0xFF});
            for (uint32_t y = 0; y < 4; ++y) {
                // Two bits per texel, the leftmost in the lowest bits. Lit texels keep index 0 and
                // clear ones get 3, so clear, lit, lit, clear gives 0xC3.
                uint8_t row = 0;
                for (uint32_t x = 0; x < 4; ++x)
                    if (!bitmap[(by * 4 + y) * kWidth + bx * 4 + x]) row |= uint8_t(3u << (2 * x));
                d.surfaces.push_back(row);
            }
        }
    return dds_file(d);
}

std::vector<uint8_t> debug_font_container()
{
    // Greedy LZ: the longest match of 3-18 bytes within the last 4,096, else a literal.
    const std::vector<uint8_t> data = debug_font_dds();
    std::vector<test_support::LzToken> tokens;
    for (size_t at = 0; at < data.size();) {
        uint32_t best = 0, distance = 0;
        // The window start is held at 0 until 4,096 bytes have passed. At the first byte the
        // search has nothing to scan, so the first token is a literal.
        const size_t first = at > 4096 ? at - 4096 : 0;
        for (size_t from = first; from < at; ++from) {
            // The match may run past `at` into the bytes it is itself producing, so a run of 19
            // equal bytes becomes one literal and a match of 18 at distance 1. The decoder has to
            // copy byte by byte in ascending order for this to work.
            uint32_t n = 0;
            while (n < 18 && at + n < data.size() && data[from + n] == data[at + n]) ++n;
            // The strict comparison keeps the earliest start, and so the largest distance, among
            // matches of equal length.
            if (n > best) {
                best = n;
                distance = uint32_t(at - from);
            }
        }
        if (best >= 3) {
            tokens.push_back(test_support::lz_match(best, distance));
            at += best;
        } else {
            tokens.push_back(test_support::lz_literal(data[at]));
            ++at;
        }
    }
    return test_support::sllz_lz(tokens);
}

std::string debug_font_source()
{
    const std::vector<uint8_t> c = debug_font_container();
    std::string out =
        "// The debug font: a 128 x 64 BC1 DDS image packed as an \"SLLZ\" container. Written by the\n"
        "// font generator of tools/datagen (debug_font.cpp); not edited by hand.\n";
    out += "constexpr uint32_t kDebugFontContainerSize = " + std::to_string(c.size()) + ";\n";
    out += "alignas(16) constexpr uint8_t kDebugFontContainer[kDebugFontContainerSize] = {";
    for (size_t i = 0; i < c.size(); ++i) {
        // Each entry is five characters and the terminator, which fits the buffer.
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X,", c[i]);
        out += (i % 16 == 0 ? "\n    " : " ") + std::string(hex);
    }
    out += "\n};\n";
    return out;
}

}  // namespace datagen
