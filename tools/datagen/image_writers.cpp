// Writers of TGA, BMP, Softimage PIC and "PVRT" picture files.
#include "tools/datagen/image_writers.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

namespace datagen {
namespace {

using Bytes = std::vector<uint8_t>;

// Keeps the low 8 bits and drops the rest; put16, put32 and put16be rely on this when they pass a
// value unmasked.
void put8(Bytes& b, uint32_t v) { b.push_back(uint8_t(v)); }
void put16(Bytes& b, uint32_t v)
{
    put8(b, v);
    put8(b, v >> 8);
}
void put32(Bytes& b, uint32_t v)
{
    put16(b, v);
    put16(b, v >> 16);
}
void put16be(Bytes& b, uint32_t v)
{
    put8(b, v >> 8);
    put8(b, v);
}

uint32_t red(uint32_t p) { return p & 255; }
uint32_t green(uint32_t p) { return p >> 8 & 255; }
uint32_t blue(uint32_t p) { return p >> 16 & 255; }
uint32_t alpha(uint32_t p) { return p >> 24; }

// 16-bit pixels from colours that fit them.
uint32_t pack1555(uint32_t p, bool alpha_set_is_opaque)
{
    // Alpha becomes one bit with the threshold at 128. The flag gives the meaning of bit 15: with
    // true, opaque red (255, 0, 0, 255) packs to 0xFC00; with false the same pixel gives 0x7C00
    // and the bit marks transparent pixels instead.
    const bool opaque = alpha(p) >= 128;
    return (red(p) >> 3) << 10 | (green(p) >> 3) << 5 | blue(p) >> 3 | (opaque == alpha_set_is_opaque ? 0x8000 : 0);
}
uint32_t pack565(uint32_t p) { return (red(p) >> 3) << 11 | (green(p) >> 2) << 5 | blue(p) >> 3; }
uint32_t pack4444(uint32_t p) { return (alpha(p) >> 4) << 12 | (red(p) >> 4) << 8 | (green(p) >> 4) << 4 | blue(p) >> 4; }

// The palette of a picture's colours in order of first appearance, and each pixel's index.
struct Palette {
    std::vector<uint32_t> colours;
    std::vector<uint32_t> indices;
    // Pixels A, B, A give colours {A, B} and indices {0, 1, 0}. Pixels differing only in alpha
    // count as two colours, because whole 32-bit words are compared.
    Palette(const Picture& p, uint32_t limit)
    {
        std::map<uint32_t, uint32_t> seen;
        for (uint32_t c : p.pixels) {
            auto it = seen.find(c);
            if (it == seen.end()) {
                it = seen.emplace(c, uint32_t(colours.size())).first;
                colours.push_back(c);
            }
            indices.push_back(it->second);
        }
        if (colours.size() > limit) throw std::invalid_argument("too many colours for the palette");
    }
};

// ---- TGA ----

// Run-length packets of `bpp`-byte pixels: runs of two or more equal pixels, literals else.
void tga_rle(Bytes& out, const Bytes& raw, uint32_t bpp, uint64_t count)
{
    // `count` is in pixels, and raw must hold count * bpp bytes. The pixels are taken as one
    // sequence, so a packet may run on from one row into the next.
    uint64_t i = 0;
    const auto same = [&](uint64_t a, uint64_t b) { return std::memcmp(&raw[a * bpp], &raw[b * bpp], bpp) == 0; };
    while (i < count) {
        uint64_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run)) ++run;
        if (run >= 2) {
            // The top bit marks a run and the low seven hold its length less one, which is why
            // packets stop at 128 pixels.
            put8(out, 0x80 | (run - 1));
            out.insert(out.end(), raw.begin() + i * bpp, raw.begin() + (i + 1) * bpp);
            i += run;
            continue;
        }
        // A literal ends just before two equal pixels, leaving them to the next run. For A B C C
        // the output is 0x01 A B, then 0x81 C.
        uint64_t lit = 1;
        while (i + lit < count && lit < 128 && !(i + lit + 1 < count && same(i + lit, i + lit + 1))) ++lit;
        put8(out, lit - 1);
        out.insert(out.end(), raw.begin() + i * bpp, raw.begin() + (i + lit) * bpp);
        i += lit;
    }
}

}  // namespace

std::vector<uint8_t> tga_file(const Picture& picture, const TgaOptions& o)
{
    const uint32_t w = picture.width, h = picture.height;
    const bool mapped = o.type == 1 || o.type == 9, grey = o.type == 3 || o.type == 11;
    std::vector<uint32_t> map;
    Bytes raw;
    const uint32_t bpp = o.bits / 8;
    // Stored order: rows from the top or the bottom, each left to right or right to left.
    std::vector<uint32_t> order;
    // Maps each stored position to its index in the picture, so the pixel loops below need not
    // know the direction. A 2 x 2 picture stored bottom row first and left to right gives 2, 3, 0,
    // 1.
    for (uint32_t sr = 0; sr < h; ++sr)
        for (uint32_t sc = 0; sc < w; ++sc)
            order.push_back((o.top_first ? sr : h - 1 - sr) * w + (o.right_to_left ? w - 1 - sc : sc));
    if (mapped) {
        // Stored indices start at first_entry and must fit a byte, so that many fewer colours are
        // allowed: with first_entry 16 the limit is 240.
        const Palette palette(picture, 256 - o.first_entry);
        map = palette.colours;
        for (uint32_t i : order) put8(raw, palette.indices[i] + o.first_entry);
    } else {
        for (uint32_t i : order) {
            const uint32_t p = picture.pixels[i];
            if (grey) put8(raw, red(p));
            else if (o.bits == 16) put16(raw, pack1555(p, false));
            else {
                put8(raw, blue(p));
                put8(raw, green(p));
                put8(raw, red(p));
                if (o.bits == 32) put8(raw, alpha(p));
            }
        }
    }
    Bytes out;
    // The ID length has a single byte, so the ID can be at most 255 characters long.
    put8(out, uint32_t(o.id.size()));
    put8(out, mapped ? 1 : 0);
    put8(out, o.type);
    put16(out, mapped ? o.first_entry : 0);
    put16(out, uint32_t(map.size()));
    put8(out, mapped ? o.map_bits : 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, w);
    put16(out, h);
    put8(out, o.bits);
    // The low four bits give the number of alpha bits per pixel, 8 for 32-bit pixels; the two
    // flags above them must agree with the order used to build `order`.
    put8(out, (o.top_first ? 0x20 : 0) | (o.right_to_left ? 0x10 : 0) | (o.bits == 32 ? 8 : 0));
    out.insert(out.end(), o.id.begin(), o.id.end());
    for (uint32_t c : map) {
        put8(out, blue(c));
        put8(out, green(c));
        put8(out, red(c));
        if (o.map_bits == 32) put8(out, alpha(c));
    }
    // Types 9, 10 and 11 are the run-length forms of 1, 2 and 3. The pixel bytes are the same up
    // to here; just the packing differs.
    if (o.type >= 9) tga_rle(out, raw, bpp, uint64_t(w) * h);
    else out.insert(out.end(), raw.begin(), raw.end());
    if (o.footer) {
        // Two zero 32-bit offsets stand for no extension area and no developer area. The signature
        // after them is 17 characters and its terminating zero, hence 18.
        for (int i = 0; i < 8; ++i) put8(out, 0);
        const char tail[] = "TRUEVISION-XFILE.";
        out.insert(out.end(), tail, tail + 18);
    }
    return out;
}

// ---- BMP ----

namespace {

// One row of indices as RLE8 or RLE4 pairs: runs of equal indices, literals of three or more.
void bmp_rle_row(Bytes& out, const uint32_t* row, uint32_t w, uint32_t bits)
{
    uint32_t x = 0;
    while (x < w) {
        uint32_t run = 1;
        while (x + run < w && run < 255 && row[x + run] == row[x]) ++run;
        uint32_t lit = 0;
        // A literal is looked for where no run starts, and it stops before the next equal pair.
        // Indices 5 6 7 7 leave a literal of two, too short for a literal block, so they come out
        // as 01 05, 01 06, 02 07.
        if (run == 1) {
            while (x + lit < w && lit < 255 && !(x + lit + 1 < w && row[x + lit + 1] == row[x + lit])) ++lit;
        }
        // After a zero byte the values 0, 1 and 2 are escapes (end of row, end of image, move), so
        // a literal block needs at least three indices. Shorter ones fall to the branch below as
        // runs of one.
        if (lit >= 3) {
            put8(out, 0);
            put8(out, lit);
            Bytes data;
            if (bits == 8) {
                for (uint32_t i = 0; i < lit; ++i) put8(data, row[x + i]);
            } else {
                // RLE4 puts the first index of a pair in the high half of the byte; an odd last
                // index gets a zero partner. The count written before the data is still in pixels,
                // not bytes.
                for (uint32_t i = 0; i < lit; i += 2) put8(data, row[x + i] << 4 | (i + 1 < lit ? row[x + i + 1] : 0));
            }
            // Literal data must end on a 16-bit boundary; the padding byte is not part of the
            // count.
            if (data.size() & 1) put8(data, 0);
            out.insert(out.end(), data.begin(), data.end());
            x += lit;
        } else {
            put8(out, run);
            put8(out, bits == 8 ? row[x] : row[x] << 4 | row[x]);
            x += run;
        }
    }
}

}  // namespace

std::vector<uint8_t> bmp_file(const Picture& picture, const BmpOptions& o)
{
    const uint32_t w = picture.width, h = picture.height;
    const bool indexed = o.bits <= 8;
    const uint32_t colours = indexed ? (o.colours_used ? o.colours_used : 1u << o.bits) : 0;
    std::vector<uint32_t> palette, indices;
    if (indexed) {
        const Palette p(picture, colours);
        palette = p.colours;
        // Unused entries are filled with zero so that the palette takes exactly the 4 * colours
        // bytes that the pixel offset below allows for.
        palette.resize(colours, 0);
        indices = p.indices;
    }
    // The stored rows: bottom row first unless the height is negative.
    Bytes pixels;
    // Rows are rounded up to a multiple of 4 bytes: three 24-bit pixels take 72 bits, (72 + 31) /
    // 32 * 4 = 12 bytes, of which the last three are padding.
    const uint32_t stride = (w * o.bits + 31) / 32 * 4;
    for (uint32_t sr = 0; sr < h; ++sr) {
        const uint32_t y = o.top_first ? sr : h - 1 - sr;
        if (indexed && (o.compression == 1 || o.compression == 2)) {
            std::vector<uint32_t> row(indices.begin() + ptrdiff_t(size_t(y) * w), indices.begin() + ptrdiff_t(size_t(y + 1) * w));
            // Works in pixels: at 8 bits a row of 5 has a stride of 4 * 2 = 8 bytes and grows to 8
            // indices, while the header still gives a width of 5.
            if (o.runs_fill_padding) row.resize(stride * 8 / o.bits, row.back());
            bmp_rle_row(pixels, row.data(), uint32_t(row.size()), o.bits);
            put16(pixels, 0);  // end of the row
            continue;
        }
        Bytes row;
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t p = picture.pixels[size_t(y) * w + x];
            if (indexed) {
                const uint32_t per = 8 / o.bits, i = indices[size_t(y) * w + x];
                if (x % per == 0) put8(row, 0);
                // The leftmost pixel takes the highest bits. At 4 bits, x = 0 is shifted by 4 and
                // x = 1 by 0; a new byte starts every 8 / bits pixels.
                row.back() |= uint8_t(i << (8 - o.bits * (x % per + 1)));
            } else if (o.bits == 16) {
                if (o.compression == 3 && o.red_mask == 0xF800) put16(row, pack565(p));
                else if (o.compression == 3 && o.red_mask == 0x0F00) put16(row, pack4444(p));
                else put16(row, pack1555(p, true));
            } else {
                // With red in the top byte the unused byte is the lowest and so comes first,
                // giving 0, B, G, R. The other 32-bit layouts are B, G, R, A.
                if (o.bits == 32 && o.compression == 3 && o.red_mask == 0xFF000000u) put8(row, 0);
                put8(row, blue(p));
                put8(row, green(p));
                put8(row, red(p));
                if (o.bits == 32 && !(o.compression == 3 && o.red_mask == 0xFF000000u)) put8(row, alpha(p));
            }
        }
        row.resize(stride, 0);
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    if (indexed && (o.compression == 1 || o.compression == 2)) {
        // The last row's end mark, 00 00, is replaced by the end-of-image mark, 00 01, rather than
        // followed by it.
        pixels.pop_back();
        pixels.pop_back();
        put8(pixels, 0);
        put8(pixels, 1);  // end of the image
    }
    const bool masks_after = !indexed && o.compression == 3 && o.header_size < 52;
    // Must equal the bytes written before the pixels: file header, info header, separate masks and
    // palette. An 8-bit picture with a 40-byte header and a full palette gives 14 + 40 + 1024 =
    // 1078.
    const uint32_t offset = 14 + o.header_size + (masks_after ? 12 : 0) + 4 * colours;
    Bytes out;
    put8(out, 'B');
    put8(out, 'M');
    put32(out, offset + uint32_t(pixels.size()));
    put32(out, 0);
    put32(out, offset);
    put32(out, o.header_size);
    put32(out, w);
    put32(out, o.top_first ? uint32_t(-int32_t(h)) : h);
    put16(out, 1);
    put16(out, o.bits);
    put32(out, o.compression);
    put32(out, uint32_t(pixels.size()));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, o.colours_used);
    put32(out, 0);
    // The masks: red, green, blue (and alpha) after a 40-byte header or inside a longer one.
    uint32_t green_mask = 0, blue_mask = 0;
    // The red mask alone identifies the layout, and green and blue follow from it. These pairs
    // must match the packing chosen in the row loop; a red mask not listed leaves both at zero.
    if (o.red_mask == 0xF800) green_mask = 0x7E0, blue_mask = 0x1F;
    else if (o.red_mask == 0x0F00) green_mask = 0xF0, blue_mask = 0xF;
    else if (o.red_mask == 0x7C00) green_mask = 0x3E0, blue_mask = 0x1F;
    else if (o.red_mask == 0xFF000000u) green_mask = 0xFF0000, blue_mask = 0xFF00;
    else if (o.red_mask == 0xFF0000) green_mask = 0xFF00, blue_mask = 0xFF;
    Bytes tail;
    put32(tail, o.red_mask);
    put32(tail, green_mask);
    put32(tail, blue_mask);
    put32(tail, o.alpha_mask);
    // A 40-byte header is followed by three masks, without alpha. A longer one holds as many of
    // the four as fit: 12 bytes of them at size 52, all 16 from 56 up.
    if (masks_after) out.insert(out.end(), tail.begin(), tail.begin() + 12);
    else if (o.header_size > 40) out.insert(out.end(), tail.begin(), tail.begin() + std::min<uint32_t>(16, o.header_size - 40));
    // Zero-fills the rest of a long header, so the palette starts where `offset` assumes.
    out.resize(14 + o.header_size + (masks_after ? 12 : 0), 0);
    for (uint32_t c : palette) {
        put8(out, blue(c));
        put8(out, green(c));
        put8(out, red(c));
        put8(out, 0);
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// ---- Softimage PIC ----

std::vector<uint8_t> pic_file(const Picture& picture, const std::vector<PicPacket>& packets)
{
    const uint32_t w = picture.width, h = picture.height;
    Bytes out = {0x53, 0x80, 0xF6, 0x34, 0x40, 0x80, 0, 0};  // version 4.0 big-endian
    const char comment[] = "kovra picture";
    // The comment field has a fixed length of 80 bytes, so the text is padded with zeros.
    Bytes text(80, 0);
    std::memcpy(text.data(), comment, sizeof comment);
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), {'P', 'I', 'C', 'T'});
    put16be(out, w);
    put16be(out, h);
    out.insert(out.end(), {0x3F, 0x80, 0, 0});  // ratio 1.0
    put16be(out, 3);                            // both fields
    put16be(out, 0);
    for (size_t i = 0; i < packets.size(); ++i) {
        // The first byte says whether another packet description follows, so it is zero on the
        // last one. The second is the number of bits per channel.
        put8(out, i + 1 < packets.size() ? 1 : 0);
        put8(out, 8);
        put8(out, packets[i].type);
        put8(out, packets[i].mask);
    }
    for (uint32_t y = 0; y < h; ++y) {
        // Within a row, each packet codes its channels for all w pixels before the next packet
        // starts. With masks 0xE0 and 0x10 a row is its colours, then its alphas.
        for (const PicPacket& k : packets) {
            // Each pixel's group: its channels of the mask in the order R, G, B, A.
            std::vector<Bytes> groups(w);
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t p = picture.pixels[size_t(y) * w + x];
                // Bit 0x80 goes with the lowest byte of the pixel, red, and each lower mask bit
                // with the next byte up. Mask 0xE0 gives three-byte groups R, G, B.
                for (uint32_t b = 0; b < 4; ++b)
                    if (k.mask & (0x80 >> b)) put8(groups[x], p >> (8 * b) & 255);
            }
            if (k.type == 0) {
                for (const Bytes& g : groups) out.insert(out.end(), g.begin(), g.end());
                continue;
            }
            uint32_t x = 0;
            while (x < w) {
                uint32_t run = 1;
                while (x + run < w && groups[x + run] == groups[x]) ++run;
                if (run >= 2) {
                    // The count byte has three separate ranges: 0 to 127 for literals of 1 to 128,
                    // 128 for a run with a 16-bit count after it, and 129 to 255 for runs of 2 to
                    // 128.
                    if (run <= 128) put8(out, 127 + run);
                    else {
                        put8(out, 128);
                        put16be(out, run);
                    }
                    out.insert(out.end(), groups[x].begin(), groups[x].end());
                    x += run;
                    continue;
                }
                uint32_t lit = 1;
                while (x + lit < w && lit < 128 && !(x + lit + 1 < w && groups[x + lit + 1] == groups[x + lit])) ++lit;
                put8(out, lit - 1);
                for (uint32_t i = 0; i < lit; ++i) out.insert(out.end(), groups[x + i].begin(), groups[x + i].end());
                x += lit;
            }
        }
    }
    return out;
}

// ---- PVRT ----

uint32_t pvr_twiddle(uint32_t x, uint32_t y)
{
    // Interleaves the low 16 bits of both coordinates. (2, 1) gives 8 | 1 = 9, and the first four
    // positions are (0, 0), (0, 1), (1, 0), (1, 1), going down before across.
    uint32_t t = 0;
    for (uint32_t b = 0; b < 16; ++b) t |= (y >> b & 1) << (2 * b) | (x >> b & 1) << (2 * b + 1);
    return t;
}

std::vector<uint8_t> pvr_file(const Picture& picture, const PvrOptions& o)
{
    const uint32_t w = picture.width, h = picture.height;
    // The units in stored row order: 16-bit pixels bottom row first, palette indices top first.
    const bool indexed = o.format == 6;
    std::vector<uint32_t> stored(size_t(w) * h), palette;
    if (indexed) {
        // Layout 6 limits the palette to 16 colours, yet its indices still take a whole byte each,
        // as in the 256-colour case.
        const Palette p(picture, o.layout == 6 ? 16 : 256);
        palette = p.colours;
        palette.resize(o.layout == 6 ? 16 : 256, 0);
        stored = p.indices;
    } else {
        for (uint32_t r = 0; r < h; ++r)
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t p = picture.pixels[size_t(h - 1 - r) * w + x];
                stored[size_t(r) * w + x] = o.format == 0 ? pack1555(p, true) : o.format == 1 ? pack565(p) : pack4444(p);
            }
    }
    Bytes data;
    const auto put_unit = [&](uint32_t v) {
        if (indexed) put8(data, v);
        else put16(data, v);
    };
    if (o.layout == 1 || o.layout == 13) {
        // A rectangle is cut along its longer side into squares of the shorter one, each twiddled
        // by itself: 16 x 8 gives two 8 x 8 squares, the second from x = 8. The shorter side must
        // be a power of two, or twiddled positions would fall outside the square, and the longer a
        // multiple of it.
        const uint32_t s = std::min(w, h), squares = std::max(w, h) / s;
        for (uint32_t k = 0; k < squares; ++k) {
            std::vector<uint32_t> square(size_t(s) * s);
            for (uint32_t y = 0; y < s; ++y)
                for (uint32_t x = 0; x < s; ++x)
                    square[pvr_twiddle(x, y)] = stored[size_t(w > h ? y : k * s + y) * w + (w > h ? k * s + x : x)];
            for (uint32_t v : square) put_unit(v);
        }
    } else if (o.layout == 3 || o.layout == 16) {
        uint32_t entries = 256;
        if (o.layout == 16) {
            // The book's size follows the width, held between 16 and 256, with 64 moved up to 128:
            // width 8 gives 16 entries, 32 gives 32, 64 gives 128 and 512 gives 256.
            entries = std::min(std::max(w, 16u), 256u);
            if (entries == 64) entries = 128;
        }
        // Blocks of 2 x 2: top-left, bottom-left, top-right, bottom-right.
        const uint32_t g = w / 2;
        // `book` finds a block seen before, while `order` keeps the blocks by number, which the
        // map's sorted order would lose.
        std::map<std::vector<uint32_t>, uint32_t> book;
        std::vector<std::vector<uint32_t>> order;
        std::vector<uint8_t> indices(size_t(g) * g);
        for (uint32_t by = 0; by < g; ++by)
            for (uint32_t bx = 0; bx < g; ++bx) {
                const auto at = [&](uint32_t x, uint32_t y) { return stored[size_t(y) * w + x]; };
                std::vector<uint32_t> block = {at(2 * bx, 2 * by), at(2 * bx, 2 * by + 1), at(2 * bx + 1, 2 * by),
                                               at(2 * bx + 1, 2 * by + 1)};
                auto it = book.find(block);
                if (it == book.end()) {
                    it = book.emplace(block, uint32_t(order.size())).first;
                    order.push_back(block);
                }
                indices[pvr_twiddle(bx, by)] = uint8_t(it->second);
            }
        // Indices were cut to a byte in the loop, but no more than 256 entries pass this check, so
        // in output that is returned none has been cut.
        if (order.size() > entries) throw std::invalid_argument("too many blocks for the code book");
        // The indices follow the book directly, so it is padded to its full size: 256 entries of
        // four 16-bit pixels take 2048 bytes.
        order.resize(entries, std::vector<uint32_t>(4, 0));
        for (const auto& block : order)
            for (uint32_t v : block) put16(data, v);
        data.insert(data.end(), indices.begin(), indices.end());
    } else {
        for (uint32_t v : stored) put_unit(v);
    }
    Bytes out;
    if (o.gbix) {
        out.insert(out.end(), {'G', 'B', 'I', 'X'});
        put32(out, 8);
        put32(out, 0x1234);
        put32(out, 0);
    }
    out.insert(out.end(), {'P', 'V', 'R', 'T'});
    // Counts from the format byte onwards: 8 bytes of fields, the palette and the pixels. An 8 x 8
    // twiddled 16-bit picture gives 8 + 128 = 136.
    put32(out, uint32_t(8 + palette.size() * 4 + data.size()));
    put8(out, o.format);
    put8(out, o.layout);
    put16(out, 0);
    put16(out, w);
    put16(out, h);
    for (uint32_t c : palette) put32(out, c);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace datagen
