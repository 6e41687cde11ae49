// Picture readers (TGA, BMP, Softimage PIC, PVRT) and the mip-chain builder.
#include "gs/qel_gs_picture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "gs/qel_gs_loader.h"
#include "gs/qel_gs_state.h"
#include "gs/qel_gs_tex_file.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_shared_state.h"

namespace qel {
namespace {

// Red sits in the lowest byte, so rgba(1, 2, 3, 255) is 0xFF030201 and a little-endian host stores
// the bytes as R, G, B, A. The Softimage reader writes channels byte by byte and depends on this
// order. Arguments are not masked, so each must be at most 255.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
constexpr uint32_t kOpaqueBlack = rgba(0, 0, 0, 255);

// Assembling values from single bytes keeps these helpers independent of host byte order and of
// the alignment of p. The caller has to have checked that the bytes exist.
uint32_t u16le(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t u32le(const uint8_t* p) { return u16le(p) | u16le(p + 2) << 16; }
uint32_t u16be(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t u32be(const uint8_t* p) { return u16be(p) << 16 | u16be(p + 2); }

// The 16-bit pixel kinds shared by the readers.
enum class pixel16 { argb1555, xrgb1555, rgb565, argb4444, xrgb4444 };

// The freed low bits are filled from the low bits of the value itself: 31 becomes 248 | 7 = 255, 0
// stays 0, and 1 becomes 8 | 1 = 9. The input must already be cut to five bits, or to six for
// widen6.
uint32_t widen5(uint32_t v) { return v << 3 | (v & 7); }
uint32_t widen6(uint32_t v) { return v << 2 | (v & 3); }

// Turns one 16-bit pixel into the packed form of rgba(). The value must fit 16 bits, because the
// 565 case shifts red down without masking it. Kinds beginning with x ignore their top bits and
// give alpha 255.
uint32_t widen16(uint32_t v, pixel16 kind)
{
    switch (kind) {
    case pixel16::argb1555:
    case pixel16::xrgb1555:
        return rgba(widen5(v >> 10 & 31), widen5(v >> 5 & 31), widen5(v & 31),
                    kind == pixel16::xrgb1555 || (v & 0x8000) ? 255 : 0);
    case pixel16::rgb565:
        return rgba(widen5(v >> 11), widen6(v >> 5 & 63), widen5(v & 31), 255);
    case pixel16::argb4444:
    case pixel16::xrgb4444:
        // Multiplying by 17 repeats the four bits in both halves of the byte: 0xA becomes 0xAA,
        // and 15 becomes 255.
        return rgba((v >> 8 & 15) * 17, (v >> 4 & 15) * 17, (v & 15) * 17,
                    kind == pixel16::xrgb4444 ? 255 : (v >> 12 & 15) * 17);
    }
    return 0;
}

isl_allocator* reader_allocator(isl_allocator* allocator)
{
    return allocator ? allocator : sl::current_state()->allocator;
}

// Sizes the reader's pixels for a width x height image, as the header gives it: E_INVALIDARG
// for a side past the largest texture, which no pixel of is allocated or decoded for; E_FAIL
// for an empty image or when the block cannot be had.
template <class R>
HRESULT size_pixels(R* r, uint32_t width, uint32_t height)
{
    if (width > gs::kPictureMaxExtent || height > gs::kPictureMaxExtent) return E_INVALIDARG;
    // Widened before multiplying so the product is not cut to 32 bits; a zero side makes it zero
    // and is refused on the next line.
    const uint64_t bytes = uint64_t(width) * height * 4;
    if (!bytes) return E_FAIL;
    // An earlier block is given back first, so a second call does not leak it. The test also means
    // that pixels must be null or valid when the first call is made.
    if (r->pixels) r->allocator->free(r->pixels);
    r->pixels = static_cast<uint32_t*>(r->allocator->allocate(uint32_t(bytes), 16));
    if (!r->pixels) return E_FAIL;
    // The sides are stored only once the block is held, so the decoders read them back from the
    // reader after this call.
    r->width = width;
    r->height = height;
    return S_OK;
}

// The reader over the data, or null with the reason in *result (when given).
template <class R>
R* create_reader(const void* data, uint32_t size, isl_allocator* allocator, HRESULT* result = nullptr)
{
    HRESULT ignored;
    HRESULT& hr = result ? *result : ignored;
    isl_allocator* a = reader_allocator(allocator);
    void* block = a->allocate(sizeof(R), 16);
    // Set before the block is tested, so a failed allocation reports E_FAIL too.
    hr = E_FAIL;
    if (!block) return nullptr;
    R* r = new (block) R();
    // The count has to be one before initialize runs, because the failure path below calls
    // release(), which must bring it to exactly zero.
    r->ref_count = 1;
    r->allocator = a;
    hr = R::initialize(r, data, size);
    // A decoder may fail halfway with its pixels already allocated. It simply returns, and
    // release() here frees the pixels and the reader together.
    if (hr < 0) {
        r->release();
        return nullptr;
    }
    return r;
}

template <class R>
R* create_reader_from_file(const char* path, uint32_t flags, isl_allocator* allocator)
{
    csl_buffer* loaded = sl::buffer_load(path, flags, allocator);
    if (!loaded) return nullptr;
    // Decoding copies what the reader keeps into its own memory, so the loaded file can be
    // released straight after, whether or not a reader was made.
    R* r = create_reader<R>(loaded->data, loaded->size, allocator);
    sl::buffer_release(loaded);
    return r;
}

template <class R>
int32_t release_reader(R* r)
{
    const int32_t n = --r->ref_count;
    if (n == 0) {
        // The allocator pointer is copied out first, since it lives in the object that is
        // destroyed before its own block is freed.
        isl_allocator* a = r->allocator;
        if (r->pixels) a->free(r->pixels);
        r->~R();
        a->free(r);
    }
    // Returns the count that remains; at zero the reader no longer exists and r must not be used.
    return n;
}

// A temporary block of the reader's allocator, freed at the end of the scope.
struct scratch_t {
    isl_allocator* allocator;
    uint8_t* data;
    // A request for zero bytes still takes one byte, so null data means only that the block was
    // not obtained or that the size does not fit 32 bits. The block is zeroed, and decoders that
    // skip positions rely on it.
    scratch_t(isl_allocator* a, uint64_t bytes)
        : allocator(a),
          data(bytes <= 0xFFFFFFFFu ? static_cast<uint8_t*>(a->allocate(uint32_t(bytes ? bytes : 1), 16)) : nullptr)
    {
        if (data) std::memset(data, 0, size_t(bytes));
    }
    ~scratch_t()
    {
        if (data) allocator->free(data);
    }
    // A copy would free the same block twice, so copying is ruled out.
    scratch_t(const scratch_t&) = delete;
    scratch_t& operator=(const scratch_t&) = delete;
};

// Bit-interleaved (twiddled) position: y in the even bits, x in the odd bits.
uint32_t spread(uint32_t v)
{
    // Each step halves the size of the groups and doubles the gaps, until every one of the low 16
    // bits has an empty bit above it: 3 (binary 11) becomes 5 (binary 101).
    v &= 0xFFFF;
    v = (v | v << 8) & 0x00FF00FF;
    v = (v | v << 4) & 0x0F0F0F0F;
    v = (v | v << 2) & 0x33333333;
    v = (v | v << 1) & 0x55555555;
    return v;
}
// Position (1, 0) gives 2, (0, 1) gives 1 and (3, 3) gives 15, so a 4 x 4 square uses positions 0
// to 15. For a side of 3 the largest position is 12, which is why twiddle_span() gives 13 there
// and not 9.
uint32_t twiddle(uint32_t x, uint32_t y) { return spread(y) | spread(x) << 1; }
// Stored positions a twiddled square of side s spans (s x s when s is a power of two).
uint64_t twiddle_span(uint32_t side) { return side ? uint64_t(twiddle(side - 1, side - 1)) + 1 : 0; }

}  // namespace

// ---- TGA ----

cgs_pic_tga* cgs_pic_tga::create_from_memory(const void* data, uint32_t size, isl_allocator* allocator)
{
    return create_reader<cgs_pic_tga>(data, size, allocator);
}
cgs_pic_tga* cgs_pic_tga::create_from_file(const char* path, uint32_t flags, isl_allocator* allocator)
{
    return create_reader_from_file<cgs_pic_tga>(path, flags, allocator);
}
int32_t cgs_pic_tga::add_ref() { return ++ref_count; }
int32_t cgs_pic_tga::release() { return release_reader(this); }

// Accepts either the 18-byte signature at the very end, counting its closing zero byte, or a
// header that looks plausible. The header alone is enough only for 24 or 32 bits per pixel, so an
// 8-bit grey image needs the signature to be recognised.
bool cgs_pic_tga::is_file(const void* data, uint64_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p || size < 18) return false;
    if (std::memcmp(p + size - 18, "TRUEVISION-XFILE.", 18) == 0) return true;
    const uint32_t bits = p[16], type = p[2];
    return (bits == 24 || bits == 32) && ((type >= 1 && type <= 3) || (type >= 9 && type <= 11)) &&
           u16le(p + 12) <= 16384 && u16le(p + 14) <= 16384;
}

void cgs_pic_tga::decode_grey(uint32_t* out, const uint8_t* in, uint32_t count, uint32_t stride)
{
    // Just the first byte of each stored pixel is used, whatever the stride; alpha is set to 255.
    for (uint32_t i = 0; i < count; ++i, in += stride) out[i] = rgba(*in, *in, *in, 255);
}

// Checks the header, finds the colour map and the pixel data, expands run-length packets into a
// scratch block if needed, then writes rows top first, left to right. Header fields are copied
// into the reader only when everything has decoded.
HRESULT cgs_pic_tga::initialize(cgs_pic_tga* r, const void* data, uint32_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p || size <= 18) return E_FAIL;
    const uint32_t id_length = p[0], type = p[2], first_entry = u16le(p + 3), map_length = u16le(p + 5);
    const uint32_t map_bits = p[7], depth = p[16], descriptor = p[17];
    const bool mapped = type == 1 || type == 9, grey = type == 3 || type == 11, rle = type >= 9;
    if (!(mapped || grey || type == 2 || type == 10)) return E_FAIL;
    // The pixel data comes after the 18-byte header, the id bytes and, for mapped types, the
    // colour map. With 10 id bytes and 256 entries of 24 bits it starts at 18 + 10 + 768 = 796.
    uint64_t at = 18 + id_length;
    const uint8_t* map = nullptr;
    if (mapped) {
        if (map_bits != 24 && map_bits != 32) return E_FAIL;
        map = p + at;
        at += uint64_t(map_length) * (map_bits / 8);
    }
    // This one test covers the colour map as well, since the map ends where the pixel data starts.
    // It has to come before any entry is read.
    if (at > size) return E_FAIL;
    if (const HRESULT hr = size_pixels(r, u16le(p + 12), u16le(p + 14)); hr < 0) return hr;
    const uint32_t w = r->width, h = r->height, bpp = depth / 8;
    const uint64_t count = uint64_t(w) * h;

    // The stored pixels, run-length packets expanded first.
    const uint8_t* stored = p + at;
    // Images that are not packed ask for zero bytes and get the one-byte block, which is never
    // read.
    scratch_t expanded(r->allocator, rle ? count * bpp : 0);
    if (rle) {
        if (!expanded.data) return E_FAIL;
        const uint8_t *q = p + at, *end = p + size;
        // Packets are counted over the whole image and not by row, so one may run from one row
        // into the next. One that would pass the last pixel is an error.
        for (uint64_t n = 0; n < count;) {
            if (q >= end) return E_FAIL;
            // The low seven bits hold the length less one and the top bit marks a repeat: 0x83 is
            // one stored pixel written four times, 0x03 is four stored pixels copied as they are.
            const uint32_t c = *q++, k = (c & 127) + 1;
            if (n + k > count) return E_FAIL;
            if (c & 128) {
                if (uint64_t(end - q) < bpp) return E_FAIL;
                for (uint32_t i = 0; i < k; ++i) std::memcpy(expanded.data + (n + i) * bpp, q, bpp);
                q += bpp;
            } else {
                if (uint64_t(end - q) < uint64_t(k) * bpp) return E_FAIL;
                std::memcpy(expanded.data + n * bpp, q, size_t(k) * bpp);
                q += size_t(k) * bpp;
            }
            n += k;
        }
        stored = expanded.data;
    } else if (at + count * bpp > size) {
        return E_FAIL;
    }

    // Bit 5: the first stored row is the top row; bit 4: rows run right to left.
    const bool top_first = descriptor & 0x20, right_to_left = descriptor & 0x10;
    const uint32_t entry_bytes = map_bits / 8;
    // Declared outside both loops, so a pixel whose depth matches no branch below takes the last
    // value, which is opaque black if nothing was decoded.
    uint32_t previous = kOpaqueBlack;
    for (uint32_t sr = 0; sr < h; ++sr) {
        // Output always runs from the top. In a bottom-up image of four rows, stored row 0 goes to
        // output row 3.
        uint32_t* row = r->pixels + uint64_t(top_first ? sr : h - 1 - sr) * w;
        const uint8_t* in = stored + uint64_t(sr) * w * bpp;
        // decode_grey() only writes left to right, so mirrored rows take the general loop instead.
        if (grey && bpp && !right_to_left) {
            decode_grey(row, in, w, bpp);
            continue;
        }
        for (uint32_t sc = 0; sc < w; ++sc, in += bpp) {
            uint32_t& out = row[right_to_left ? w - 1 - sc : sc];
            if (!bpp) {
                // Pixels of fewer than 8 bits are not decoded.
            } else if (mapped) {
                const uint32_t index = in[0];
                // The map covers indices from first_entry on. With first_entry 16 and 32 entries,
                // index 10 gives opaque white, 16 reads entry 0, and 48 fails the whole image.
                if (index < first_entry) {
                    previous = rgba(255, 255, 255, 255);
                } else {
                    if (index - first_entry >= map_length) return E_FAIL;
                    const uint8_t* e = map + (index - first_entry) * entry_bytes;
                    previous = rgba(e[2], e[1], e[0], entry_bytes == 4 ? e[3] : 255);
                }
            } else if (grey) {
                previous = rgba(in[0], in[0], in[0], 255);
            } else if (depth == 16) {
                const uint32_t v = u16le(in);
                // The colour is widened as opaque, then a set top bit clears the alpha: 0x7FFF
                // gives opaque white, 0xFFFF gives white with alpha 0. This is the reverse of how
                // widen16() treats argb1555.
                previous = widen16(v & 0x7FFF, pixel16::xrgb1555) & (v & 0x8000 ? 0x00FFFFFFu : 0xFFFFFFFFu);
            } else if (depth == 24) {
                previous = rgba(in[2], in[1], in[0], 255);
            } else if (depth == 32) {
                previous = rgba(in[2], in[1], in[0], in[3]);
            }
            out = previous;
        }
    }
    std::memcpy(r->header, p, 16);
    r->pixel_depth = uint8_t(depth);
    r->descriptor = uint8_t(descriptor);
    return S_OK;
}

// ---- BMP ----

cgs_pic_bmp* cgs_pic_bmp::create_from_memory(const void* data, uint32_t size, isl_allocator* allocator)
{
    return create_reader<cgs_pic_bmp>(data, size, allocator);
}
cgs_pic_bmp* cgs_pic_bmp::create_from_file(const char* path, uint32_t flags, isl_allocator* allocator)
{
    return create_reader_from_file<cgs_pic_bmp>(path, flags, allocator);
}
int32_t cgs_pic_bmp::add_ref() { return ++ref_count; }
int32_t cgs_pic_bmp::release() { return release_reader(this); }

bool cgs_pic_bmp::is_file(const void* data, uint64_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    return p && size >= 54 && p[0] == 'B' && p[1] == 'M';
}

// Picks how a row of 16, 24 or 32 bits is read. Compression 3 means that the file carries channel
// masks, and the masks are looked at only then. Without masks, 32-bit pixels use their fourth byte
// as alpha.
cgs_pic_bmp::layout_t cgs_pic_bmp::classify(uint32_t bits, uint32_t compression, uint32_t header_size,
                                            uint32_t red_mask, uint32_t alpha_mask)
{
    if (bits == 24) return LAYOUT_BGR24;
    if (bits == 32) {
        if (compression != 3) return LAYOUT_BGRA32;
        return red_mask == 0xFF000000u ? LAYOUT_XBGR32 : LAYOUT_BGRX32;
    }
    if (compression == 3) {
        if (red_mask == 0xF800) return LAYOUT_RGB565;
        // With a 40-byte header only three masks follow and the pixels begin at byte 66, so the
        // alpha_mask passed in would really be pixel data. It is therefore trusted only for longer
        // headers.
        if (header_size > 40) {
            if (red_mask == 0x0F00) return alpha_mask ? LAYOUT_ARGB4444 : LAYOUT_XRGB4444;
            return alpha_mask ? LAYOUT_ARGB1555 : LAYOUT_XRGB1555;
        }
    }
    return LAYOUT_XRGB1555;
}

// Reads indices from the high bits of each byte down: at 4 bits, pixel 0 uses shift 4 and pixel 1
// shift 0. bits must be 1, 4 or 8. An index past the palette stops the row with false, leaving the
// earlier pixels written.
bool cgs_pic_bmp::decode_indexed(uint32_t* out, const uint8_t* row, uint32_t width, uint32_t bits,
                                 const uint32_t* palette, uint32_t colours)
{
    const uint32_t per_byte = 8 / bits, mask = (1u << bits) - 1;
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t shift = 8 - bits * (x % per_byte + 1);
        const uint32_t index = row[x / per_byte] >> shift & mask;
        if (index >= colours) return false;
        out[x] = palette[index];
    }
    return true;
}

void cgs_pic_bmp::decode_direct(uint32_t* out, const uint8_t* row, uint32_t width, layout_t layout)
{
    // Indexed by distance from LAYOUT_RGB565, so this order must match the order of the 16-bit
    // values in layout_t. A new layout added there without an entry here would read the wrong
    // kind.
    static constexpr pixel16 kSixteen[] = {pixel16::rgb565, pixel16::argb4444, pixel16::xrgb4444, pixel16::argb1555,
                                           pixel16::xrgb1555};
    switch (layout) {
    case LAYOUT_BGR24:
        for (uint32_t x = 0; x < width; ++x, row += 3) out[x] = rgba(row[2], row[1], row[0], 255);
        return;
    case LAYOUT_BGRA32:
        for (uint32_t x = 0; x < width; ++x, row += 4) out[x] = rgba(row[2], row[1], row[0], row[3]);
        return;
    case LAYOUT_XBGR32:
        // Byte 0 of each pixel is the unused one here; blue, green and red follow it.
        for (uint32_t x = 0; x < width; ++x, row += 4) out[x] = rgba(row[3], row[2], row[1], 255);
        return;
    case LAYOUT_BGRX32:
        for (uint32_t x = 0; x < width; ++x, row += 4) out[x] = rgba(row[2], row[1], row[0], 255);
        return;
    default: {
        const pixel16 kind = kSixteen[layout - LAYOUT_RGB565];
        for (uint32_t x = 0; x < width; ++x, row += 2) out[x] = widen16(u16le(row), kind);
    }
    }
}

namespace {

// Expands RLE4 or RLE8 data into one palette index per pixel (stored row order). A run or a
// literal that begins inside its row and goes on past its end is cut at the row's end (image
// tools fill a row's padding with the last run); false when one begins at or past the row's
// end, a delta leaves the row or the image, or the data ends inside a packet.
bool bmp_expand_rle(uint8_t* indices, const uint8_t* q, const uint8_t* end, uint32_t w, uint32_t h, uint32_t bits)
{
    uint64_t x = 0, y = 0;
    // Each packet is at least two bytes. A nonzero first byte is a run; a zero first byte makes
    // the second a command: 0 ends the row, 1 ends the image, 2 moves the position, and 3 or more
    // is a literal of that many pixels.
    while (end - q >= 2) {
        const uint32_t c = q[0], d = q[1];
        q += 2;
        if (c) {
            if (y >= h || x >= w) return false;
            uint8_t* out = indices + y * w + x;
            const uint64_t kept = std::min<uint64_t>(c, w - x);
            // In 4-bit data the run alternates two colours, high half first: count 5 with byte
            // 0x12 gives 1, 2, 1, 2, 1.
            for (uint32_t i = 0; i < kept; ++i) out[i] = uint8_t(bits == 8 ? d : (i & 1 ? d & 15 : d >> 4));
            // Advances by the full count, not the kept part, so after a cut run only a row end, an
            // image end or a delta may follow. In a row of 5, a run of 8 from x = 3 keeps 2 pixels
            // and leaves x at 11.
            x += c;
        } else if (d == 0) {
            x = 0;
            ++y;
        } else if (d == 1) {
            return true;
        } else if (d == 2) {
            if (end - q < 2) return false;
            x += q[0];
            y += q[1];
            q += 2;
            // x may equal w, since a row end can still follow, while y has to name an existing
            // row. Pixels jumped over keep index 0 from the zeroed scratch block.
            if (x > w || y >= h) return false;
        } else {
            // Literals are padded to an even number of bytes: five 4-bit pixels take 3 bytes of
            // data and 4 in the stream. The padding must be present too.
            const uint32_t bytes = bits == 8 ? d : (d + 1) / 2, padded = (bytes + 1) & ~1u;
            if (uint64_t(end - q) < padded || y >= h || x >= w) return false;
            uint8_t* out = indices + y * w + x;
            const uint64_t kept = std::min<uint64_t>(d, w - x);
            for (uint32_t i = 0; i < kept; ++i) out[i] = uint8_t(bits == 8 ? q[i] : (i & 1 ? q[i / 2] & 15 : q[i / 2] >> 4));
            q += padded;
            x += d;
        }
    }
    // Data that simply stops after a whole packet is accepted without an end marker; one odd byte
    // left over is not.
    return q == end;
}

}  // namespace

// Works out where the pixels start, allocates, then takes one of three paths: run-length indices,
// plain indices or direct colour. All of them place rows through row_out, so the row order is
// decided in one spot.
HRESULT cgs_pic_bmp::initialize(cgs_pic_bmp* r, const void* data, uint32_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p || size <= 54 || p[0] != 'B' || p[1] != 'M') return E_FAIL;
    const int32_t stored_width = int32_t(u32le(p + 18)), stored_height = int32_t(u32le(p + 22));
    if (stored_width <= 0 || stored_height == 0 || stored_height == INT32_MIN) return E_FAIL;
    // A negative height says that rows are stored top first; its magnitude is the row count.
    const bool top_first = stored_height < 0;
    const uint32_t bits = u16le(p + 28), compression = u32le(p + 30), header_size = u32le(p + 14);
    const uint32_t colours_used = u32le(p + 46);
    // Counted in 64 bits, so a huge header size or colour count from the file cannot wrap round
    // and pass the check against size.
    const uint64_t palette_at = 14 + uint64_t(header_size);
    uint64_t start = palette_at, colours = 0;
    switch (bits) {
    case 1:
    case 4:
    case 8:
        colours = colours_used ? colours_used : 1u << bits;
        start = palette_at + 4 * colours;
        break;
    case 16:
    case 32:
        // Headers shorter than 52 bytes have the three 4-byte masks after them: 14 + 40 + 12 = 66,
        // which is 26 + 40. Longer headers hold the masks inside.
        if (compression == 3 && header_size < 52) start = 26 + uint64_t(header_size);
        break;
    case 24:
        break;
    default:
        return E_FAIL;
    }
    if (start > size) return E_FAIL;
    const uint32_t rows = top_first ? uint32_t(-int64_t(stored_height)) : uint32_t(stored_height);
    if (const HRESULT hr = size_pixels(r, uint32_t(stored_width), rows); hr < 0) return hr;
    const uint32_t w = r->width, h = r->height;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, giving 151 / 32 = 4 words,
    // or 16 bytes.
    const uint64_t stride = (uint64_t(w) * bits + 31) / 32 * 4;
    const auto row_out = [&](uint32_t stored_row) { return r->pixels + uint64_t(top_first ? stored_row : h - 1 - stored_row) * w; };

    if (bits <= 8) {
        uint32_t palette[256];
        // A file may declare more than 256 colours. The pixel start still skips all of them, but
        // only the first 256 are kept, as an 8-bit index can reach no further. Since start was
        // checked against size, the entries read below lie within the data.
        const uint32_t usable = colours < 256 ? uint32_t(colours) : 256;
        for (uint32_t i = 0; i < usable; ++i) {
            const uint8_t* e = p + palette_at + 4 * i;
            palette[i] = rgba(e[2], e[1], e[0], 255);
        }
        if ((bits == 4 && compression == 2) || (bits == 8 && compression == 1)) {
            scratch_t indices(r->allocator, uint64_t(w) * h);
            if (!indices.data || !bmp_expand_rle(indices.data, p + start, p + size, w, h, bits)) return E_FAIL;
            // The expanded block holds one byte per pixel with no row padding, so it is read at 8
            // bits and stride w even when the file has 4-bit pixels.
            for (uint32_t sr = 0; sr < h; ++sr)
                if (!decode_indexed(row_out(sr), indices.data + uint64_t(sr) * w, w, 8, palette, usable)) return E_FAIL;
            return S_OK;
        }
        if (start + stride * h > size) return E_FAIL;
        for (uint32_t sr = 0; sr < h; ++sr)
            if (!decode_indexed(row_out(sr), p + start + stride * sr, w, bits, palette, usable)) return E_FAIL;
        return S_OK;
    }
    if (start + stride * h > size) return E_FAIL;
    // The red mask is at byte 54 and the alpha mask at 66, whatever the header size. A file too
    // short to hold one gives 0 instead of a read past the end.
    const auto mask_at = [&](uint32_t at) { return at + 4 <= size ? u32le(p + at) : 0u; };
    const layout_t layout = classify(bits, compression, header_size, mask_at(54), mask_at(66));
    for (uint32_t sr = 0; sr < h; ++sr) decode_direct(row_out(sr), p + start + stride * sr, w, layout);
    return S_OK;
}

// ---- Softimage PIC ----

cgs_pic_pic* cgs_pic_pic::create_from_memory(const void* data, uint32_t size, isl_allocator* allocator)
{
    return create_reader<cgs_pic_pic>(data, size, allocator);
}
cgs_pic_pic* cgs_pic_pic::create_from_file(const char* path, uint32_t flags, isl_allocator* allocator)
{
    return create_reader_from_file<cgs_pic_pic>(path, flags, allocator);
}
int32_t cgs_pic_pic::add_ref() { return ++ref_count; }
int32_t cgs_pic_pic::release() { return release_reader(this); }

bool cgs_pic_pic::is_file(const void* data, uint64_t size)
{
    static constexpr uint8_t kMagic[4] = {0x53, 0x80, 0xF6, 0x34};
    const auto* p = static_cast<const uint8_t*>(data);
    return p && size >= 104 && std::memcmp(p, kMagic, 4) == 0 && std::memcmp(p + 88, "PICT", 4) == 0;
}

// Reads the fixed header, then the list of channel packets, then the rows. Each row is stored
// channel packet by channel packet, so q moves through the data once, in the same order as the two
// outer loops.
HRESULT cgs_pic_pic::initialize(cgs_pic_pic* r, const void* data, uint32_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    if (!is_file(p, size)) return E_FAIL;
    header_t& hd = r->header;
    std::memcpy(&hd, p, sizeof(hd));
    // The file is big-endian, so the numeric fields copied raw above are overwritten in host
    // order. The ratio is moved bit for bit, without numeric conversion.
    hd.width = uint16_t(u16be(p + 92));
    hd.height = uint16_t(u16be(p + 94));
    const uint32_t ratio = u32be(p + 96);
    std::memcpy(&hd.ratio, &ratio, 4);
    hd.fields = uint16_t(u16be(p + 100));
    hd.pad = uint16_t(u16be(p + 102));

    r->channels.clear();
    const uint8_t *q = p + 104, *end = p + size;
    for (;;) {
        if (end - q < 4) return E_FAIL;
        // The list length comes from the file, so it is checked against the fixed capacity before
        // each add; a longer list fails the image.
        if (r->channels.count >= r->channels.capacity) {
#if !KOVRA_RETAIL
            sl::print(QEL_SL_TAG "%s failed arrays = %d index = %d\n",
                      "qel::t_static_vector<struct qel::cgs_pic_pic::channel_t,16>::set", int(r->channels.capacity),
                      int(r->channels.count));
#endif
            return E_FAIL;
        }
        const channel_t* c = r->channels.emplace_back(channel_t{q[0], q[1], q[2], q[3]});
        q += 4;
        // The chained value says whether another packet follows, so the loop ends at the first
        // packet where it is zero and q is left at the first row.
        if (!c->chained) break;
    }
    if (const HRESULT hr = size_pixels(r, hd.width, hd.height); hr < 0) return hr;
    const uint32_t w = r->width, h = r->height;
    // Channels that no packet supplies keep these values, so a file with only red, green and blue
    // comes out with alpha 255.
    for (uint64_t i = 0; i < uint64_t(w) * h; ++i) r->pixels[i] = kOpaqueBlack;

    for (uint32_t y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint8_t*>(r->pixels + uint64_t(y) * w);
        for (uint32_t k = 0; k < r->channels.count; ++k) {
            const channel_t& c = r->channels[k];
            uint32_t offsets[4], n = 0;
            // The top four mask bits choose the bytes R, G, B and A in turn: 0xE0 gives offsets 0,
            // 1, 2 and n = 3, 0x10 gives offset 3 and n = 1.
            for (uint32_t b = 0; b < 4; ++b)
                if (c.mask & (0x80 >> b)) offsets[n++] = b;
            // One pixel group into `count` pixels from x.
            const auto put = [&](uint32_t x, uint32_t count, const uint8_t* group, bool repeat) {
                // For a repeat the group pointer stays where it is, so the same n bytes go to
                // every pixel of the run.
                for (uint32_t i = 0; i < count; ++i, group += repeat ? 0 : n)
                    for (uint32_t j = 0; j < n; ++j) row[(x + i) * 4 + offsets[j]] = group[j];
            };
            if (c.type == 0) {
                if (uint64_t(end - q) < uint64_t(w) * n) return E_FAIL;
                put(0, w, q, false);
                q += size_t(w) * n;
            } else if (c.type == 2) {
                for (uint32_t x = 0; x < w;) {
                    if (q >= end) return E_FAIL;
                    const uint32_t code = *q++;
                    uint32_t count;
                    bool repeat = true;
                    // Codes 0 to 127 mean code + 1 separate groups. Code 128 takes its repeat
                    // count from the next two bytes, and 129 to 255 repeat 2 to 128 times.
                    if (code < 128) {
                        count = code + 1;
                        repeat = false;
                    } else if (code == 128) {
                        if (end - q < 2) return E_FAIL;
                        count = u16be(q);
                        q += 2;
                    } else {
                        count = code - 127;
                    }
                    const uint64_t bytes = repeat ? n : uint64_t(count) * n;
                    // Runs have to end inside the row, unlike in the BMP reader, where they are
                    // cut. Both limits are tested before put() writes or reads anything.
                    if (uint64_t(x) + count > w || uint64_t(end - q) < bytes) return E_FAIL;
                    put(x, count, q, repeat);
                    q += bytes;
                    x += count;
                }
            } else {
                return E_FAIL;
            }
        }
    }
    return S_OK;
}

// ---- PVRT ----

cgs_pic_pvr* cgs_pic_pvr::create_from_memory(const void* data, uint32_t size, isl_allocator* allocator)
{
    return create_reader<cgs_pic_pvr>(data, size, allocator);
}
cgs_pic_pvr* cgs_pic_pvr::create_from_file(const char* path, uint32_t flags, isl_allocator* allocator)
{
    return create_reader_from_file<cgs_pic_pvr>(path, flags, allocator);
}
int32_t cgs_pic_pvr::add_ref() { return ++ref_count; }
int32_t cgs_pic_pvr::release() { return release_reader(this); }

bool cgs_pic_pvr::is_file(const void* data, uint64_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    return p && size >= 12 && (std::memcmp(p, "GBIX", 4) == 0 || std::memcmp(p, "PVRT", 4) == 0);
}

namespace {

bool pvr_kind(uint32_t format, pixel16* kind)
{
    // Indexed by the format number in the file, so the order of the entries is fixed.
    static constexpr pixel16 kKinds[3] = {pixel16::argb1555, pixel16::rgb565, pixel16::argb4444};
    if (format > 2) return false;
    *kind = kKinds[format];
    return true;
}

}  // namespace

bool cgs_pic_pvr::convert16(uint32_t* out, const uint16_t* in, uint32_t width, uint32_t height, uint32_t format)
{
    pixel16 kind;
    if (!pvr_kind(format, &kind)) return false;
    for (uint32_t r = 0; r < height; ++r) {
        // Rows are turned upside down on the way out: with height 4, stored row 0 lands in output
        // row 3.
        uint32_t* row = out + uint64_t(height - 1 - r) * width;
        const uint16_t* src = in + uint64_t(r) * width;
        for (uint32_t x = 0; x < width; ++x) row[x] = widen16(src[x], kind);
    }
    return true;
}

bool cgs_pic_pvr::convert_palette16(uint32_t* out, const uint8_t* indices, uint32_t width, uint32_t height,
                                    const uint16_t* palette, uint32_t colours, uint32_t format)
{
    pixel16 kind;
    if (!pvr_kind(format, &kind)) return false;
    for (uint32_t r = 0; r < height; ++r) {
        uint32_t* row = out + uint64_t(height - 1 - r) * width;
        const uint8_t* src = indices + uint64_t(r) * width;
        for (uint32_t x = 0; x < width; ++x) {
            // Indices are checked one at a time, so on false the rows already converted stay in
            // out.
            if (src[x] >= colours) return false;
            row[x] = widen16(palette[src[x]], kind);
        }
    }
    return true;
}

bool cgs_pic_pvr::convert_palette32(uint32_t* out, const uint8_t* indices, uint32_t width, uint32_t height,
                                    const uint32_t* palette, uint32_t colours)
{
    const uint64_t count = uint64_t(width) * height;
    // Copies palette entries unchanged and keeps the stored row order, whereas the 16-bit
    // converters turn the image over.
    for (uint64_t i = 0; i < count; ++i) {
        if (indices[i] >= colours) return false;
        std::memcpy(&out[i], &palette[indices[i]], 4);
    }
    return true;
}

// Brings each stored layout into plain row order in a scratch block first, and converts the pixels
// only after that, so layout handling and colour handling stay apart.
HRESULT cgs_pic_pvr::initialize(cgs_pic_pvr* r, const void* data, uint32_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    if (!is_file(p, size)) return E_FAIL;
    const uint8_t* chunk = p;
    if (std::memcmp(p, "GBIX", 4) == 0) {
        // The leading chunk is skipped by its own length plus its 8-byte head; with a length of 8
        // the next chunk starts at byte 16. The sum is 64-bit so that a large length cannot wrap.
        const uint64_t skip = uint64_t(u32le(p + 4)) + 8;
        if (skip > size) return E_FAIL;
        chunk = p + skip;
    }
    const uint8_t* end = p + size;
    if (end - chunk < 16) return E_FAIL;
    const uint32_t format = chunk[8], layout = chunk[9];
    const uint8_t* q = chunk + 16;
    // Formats 0-2 store 16-bit pixels, 6 palette indices; the others are not read.
    uint32_t unit;
    if (format <= 2) unit = 2;
    else if (format == 6) unit = 1;
    else return E_FAIL;
    const uint8_t* palette = nullptr;
    uint32_t colours = 0;
    if (layout == 5 || layout == 6) {
        // The palette lies ahead of the indices at four bytes an entry, so q moves on by 1024 or
        // 64 bytes.
        colours = layout == 5 ? 256 : 16;
        if (uint64_t(end - q) < colours * 4) return E_FAIL;
        palette = q;
        q += colours * 4;
    }
    // Format 6 therefore passes only with layout 5 or 6; the twiddled and block layouts below are
    // reached with 16-bit pixels.
    if (unit == 1 && !palette) return E_FAIL;
    if (const HRESULT hr = size_pixels(r, u16le(chunk + 12), u16le(chunk + 14)); hr < 0) return hr;
    const uint32_t w = r->width, h = r->height;
    const uint64_t available = uint64_t(end - q) / unit;

    // The pixels in stored row order, one unit each.
    scratch_t stored(r->allocator, uint64_t(w) * h * unit);
    if (!stored.data) return E_FAIL;
    const auto copy_unit = [&](uint64_t to, uint64_t from) {
        std::memcpy(stored.data + to * unit, q + from * unit, unit);
    };
    // Twiddled squares of side s one after another along the longer side.
    const auto untwiddle = [&](uint32_t s) {
        // The number of squares is rounded up and each must be present in full. For 8 x 4, s is 4,
        // so there are two squares of 16 positions, and pixel (5, 0) comes from 16 + twiddle(1, 0)
        // = 18. s is never 0, as size_pixels() refuses empty images.
        const uint64_t span = twiddle_span(s), squares = (uint64_t(w > h ? w : h) + s - 1) / s;
        if (available < span * squares) return false;
        for (uint64_t k = 0; k < squares; ++k) {
            const uint64_t x0 = w > h ? k * s : 0, y0 = w > h ? 0 : k * s;
            // The bounds on h and w cut the last square when the longer side is not a multiple of
            // s.
            for (uint32_t y = 0; y < s && y0 + y < h; ++y)
                for (uint32_t x = 0; x < s && x0 + x < w; ++x) copy_unit((y0 + y) * w + x0 + x, k * span + twiddle(x, y));
        }
        return true;
    };

    if (layout == 1) {
        if (w != h || !untwiddle(w)) return E_FAIL;
    } else if (layout == 13) {
        if (unit != 2 || !untwiddle(w < h ? w : h)) return E_FAIL;
    } else if (layout == 3 || layout == 4 || layout == 16 || layout == 17) {
        // Each 2 x 2 block is one byte naming a book entry of four 16-bit pixels. The book comes
        // first, then the twiddled block indices.
        if (unit != 2 || w != h) return E_FAIL;
        uint32_t entries = 256;
        if (layout >= 16) {
            // Layouts 16 and 17 size the book by the width, from 16 up to 256 entries: width 8
            // gives 16, 32 gives 32, 64 is raised to 128, and 512 gives 256.
            entries = w < 16 ? 16 : w > 256 ? 256 : w;
            if (entries == 64) entries = 128;
        }
        // For an odd side the division drops the last row and column, which keep the zeros of the
        // scratch block.
        const uint32_t grid = w / 2;
        const uint64_t span = twiddle_span(grid);
        if (uint64_t(end - q) < uint64_t(entries) * 8 + span) return E_FAIL;
        const uint8_t* book = q;
        const uint8_t* indices = q + uint64_t(entries) * 8;
        for (uint32_t by = 0; by < grid; ++by)
            for (uint32_t bx = 0; bx < grid; ++bx) {
                const uint32_t e = indices[twiddle(bx, by)];
                // A book of fewer than 256 entries can be overrun by a byte index, so each one is
                // checked before its entry is read.
                if (e >= entries) return E_FAIL;
                // Top-left, bottom-left, top-right, bottom-right.
                const uint8_t* b = book + e * 8;
                uint8_t* top = stored.data + (uint64_t(2 * by) * w + 2 * bx) * 2;
                uint8_t* bottom = top + uint64_t(w) * 2;
                std::memcpy(top, b, 2);
                std::memcpy(bottom, b + 2, 2);
                std::memcpy(top + 2, b + 4, 2);
                std::memcpy(bottom + 2, b + 6, 2);
            }
    } else {
        // Every layout number not handled above, 5 and 6 included, is read as plain rows.
        if (available < uint64_t(w) * h) return E_FAIL;
        std::memcpy(stored.data, q, size_t(uint64_t(w) * h * unit));
    }

    if (unit == 1) {
        uint32_t table[256];
        // The palette can sit at any address in the input, so it is copied to an aligned array
        // first. colours is at most 256 here, which the table just holds.
        std::memcpy(table, palette, colours * 4);
        return convert_palette32(r->pixels, stored.data, w, h, table, colours) ? S_OK : E_FAIL;
    }
    return convert16(r->pixels, reinterpret_cast<const uint16_t*>(stored.data), w, h, format) ? S_OK : E_FAIL;
}

// ---- the texture code's switch by kind ----

namespace {

// The fields every reader begins with.
struct reader_head_t {
    int32_t ref_count;
    uint32_t width;
    uint32_t height;
};

template <class R>
void* create_kind(const void* data, uint32_t size, isl_allocator* allocator, HRESULT* result)
{
    // cgs_pic_reader keeps an untyped pointer and reads the sides through reader_head_t. These
    // checks stop the build if a reader's leading fields move, which would make width() and
    // height() return other data.
    static_assert(offsetof(R, ref_count) == 0 && offsetof(R, width) == 4 && offsetof(R, height) == 8);
    return create_reader<R>(data, size, allocator, result);
}

}  // namespace

bool cgs_pic_reader::create(uint32_t kind, const void* data, uint32_t size, isl_allocator* allocator)
{
    // Has to run before kind_ changes, since release() uses the old kind to pick the type of the
    // old reader.
    release();
    HRESULT result = E_FAIL;
    switch (kind) {
    case gs::kImageBmp: reader_ = create_kind<cgs_pic_bmp>(data, size, allocator, &result); break;
    case gs::kImageTga: reader_ = create_kind<cgs_pic_tga>(data, size, allocator, &result); break;
    case gs::kImagePic: reader_ = create_kind<cgs_pic_pic>(data, size, allocator, &result); break;
    case gs::kImagePvr: reader_ = create_kind<cgs_pic_pvr>(data, size, allocator, &result); break;
    default: break;
    }
    kind_ = kind;
    // E_INVALIDARG comes only from the side limit in size_pixels(), which lets the caller tell an
    // oversized image from a damaged one. An unknown kind leaves E_FAIL and so does not count as
    // too large.
    too_large_ = !reader_ && result == E_INVALIDARG;
    return reader_ != nullptr;
}

void cgs_pic_reader::release()
{
    // Cleared even when no reader is held, because a failed create() leaves the flag set with a
    // null reader_.
    too_large_ = false;
    if (!reader_) return;
    switch (kind_) {
    case gs::kImageBmp: static_cast<cgs_pic_bmp*>(reader_)->release(); break;
    case gs::kImageTga: static_cast<cgs_pic_tga*>(reader_)->release(); break;
    case gs::kImagePic: static_cast<cgs_pic_pic*>(reader_)->release(); break;
    // reader_ is non-null only for the four kinds that create() knows, so the default can only be
    // PVR.
    default: static_cast<cgs_pic_pvr*>(reader_)->release(); break;
    }
    reader_ = nullptr;
}

uint32_t cgs_pic_reader::width() const { return reader_ ? static_cast<const reader_head_t*>(reader_)->width : 0; }
uint32_t cgs_pic_reader::height() const { return reader_ ? static_cast<const reader_head_t*>(reader_)->height : 0; }

// The pixels belong to the reader, so the pointer is good only while that reader lives.
const uint32_t* cgs_pic_reader::texels() const
{
    if (!reader_) return nullptr;
    switch (kind_) {
    case gs::kImageBmp: return static_cast<const cgs_pic_bmp*>(reader_)->get_pixels();
    case gs::kImageTga: return static_cast<const cgs_pic_tga*>(reader_)->get_pixels();
    case gs::kImagePic: return static_cast<const cgs_pic_pic*>(reader_)->get_pixels();
    default: return static_cast<const cgs_pic_pvr*>(reader_)->get_pixels();
    }
}

// ---- mip chain ----

namespace gs {

// Returns one buffer holding the full image followed by each smaller level down to 1 x 1, with no
// gaps. On failure it returns null and *levels, when given, is 1.
csl_buffer* pic_build_mips(uint32_t* levels, const uint32_t* pixels, uint32_t width, uint32_t height,
                           isl_allocator* allocator)
{
    // Halves rounding down but never reaches 0, so a long image goes on shrinking along one side:
    // 8 x 2, 4 x 1, 2 x 1, 1 x 1.
    const auto half = [](uint32_t side) { return side <= 3 ? 1u : side / 2; };
    if (levels) *levels = 1;
    if (!pixels || !width || !height) return nullptr;
    uint32_t count = 1;
    uint64_t total = uint64_t(width) * height * 4;
    // Adds up the sizes first, so that the chain takes one allocation. The 8 x 2 image has four
    // levels of 16 + 4 + 2 + 1 pixels, or 92 bytes. The buffer size is 32-bit, hence the limit
    // tested after the loop.
    for (uint32_t w = width, h = height; w > 1 || h > 1; ++count) {
        w = half(w);
        h = half(h);
        total += uint64_t(w) * h * 4;
    }
    if (total > 0xFFFFFFFFu) return nullptr;
    if (!allocator) {
        shared_state* s = current_state();
        if (!s) return nullptr;
        allocator = s->active_allocator;
    }
    csl_buffer* chain = sl::buffer_create(uint32_t(total), 0x80000010u, allocator);
    if (!chain) return nullptr;
    auto* out = static_cast<uint32_t*>(chain->data);
    std::memcpy(out, pixels, size_t(width) * height * 4);
    uint32_t w = width, h = height;
    for (uint32_t l = 1; l < count; ++l) {
        // Each level is made from the one just written and not from the full image; out then steps
        // over that level, using its sides before they are halved.
        const uint32_t* src = out;
        out += uint64_t(w) * h;
        const uint32_t nw = half(w), nh = half(h);
        // When a side is already 1 its step is 0, so the same pixel is sampled twice instead of
        // reading outside the level. With an odd side the last column or row is left out: width 5
        // reads columns 0 to 3.
        const uint32_t dx = w > 1 ? 1 : 0;
        const uint64_t dy = h > 1 ? w : 0;
        for (uint32_t y = 0; y < nh; ++y) {
            const uint32_t* r0 = src + uint64_t(2 * y) * w * (h > 1 ? 1 : 0);
            for (uint32_t x = 0; x < nw; ++x) {
                const uint32_t* a = r0 + 2 * x * dx;
                const uint32_t p0 = a[0], p1 = a[dx], p2 = a[dy], p3 = a[dy + dx];
                // Per byte: the sum of the high six bits plus the carry of the low two.
                const uint32_t high = (p0 >> 2 & 0x3F3F3F3F) + (p1 >> 2 & 0x3F3F3F3F) + (p2 >> 2 & 0x3F3F3F3F) +
                                      (p3 >> 2 & 0x3F3F3F3F);
                // Splitting the bytes keeps the four channels from carrying into each other: the
                // high parts add up to at most 4 x 63 = 252 and the low parts to at most 12.
                const uint32_t low = (p0 & 0x03030303) + (p1 & 0x03030303) + (p2 & 0x03030303) + (p3 & 0x03030303);
                // Four bytes of 255 give 252 + (12 >> 2) = 255. The average rounds down, so 1, 1,
                // 1, 0 gives 0.
                out[uint64_t(y) * nw + x] = high + (low >> 2 & 0x03030303);
            }
        }
        w = nw;
        h = nh;
    }
    if (levels) *levels = count;
    return chain;
}

}  // namespace gs
}  // namespace qel
