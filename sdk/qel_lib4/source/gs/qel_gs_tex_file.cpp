// Textures from image files: image kinds, creation by name and from memory, the asynchronous
// placeholders, DDS preparation (mip skipping, cube repacking, CPU conversions of legacy
// formats, BC4 and normal-map BC3 decoding) and the debug reloads.
#include "gs/qel_gs_tex_file.h"

#include <cmath>
#include <cstring>
#include <new>

#include "gs/qel_gs_dds.h"
#include "gs/qel_gs_format.h"
#include "gs/qel_gs_loader.h"
#include "gs/qel_gs_picture.h"
#include "gs/qel_gs_state.h"
#include "qel_gs_internal.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_notify.h"

namespace qel {
namespace {

// Turns image files into textures. The bytes are recognised by kind, then either decoded to RGBA8
// with a mip chain or, for DDS, passed through dds_prepare, which drops levels and converts
// formats as needed; the result goes to the texture code as a new record, a replacement device
// record or the late content of a placeholder. Two small owners, prepared_t and decoded_t, keep
// the pixel data alive until the device record has been made. Lookup and creation by name happen
// under the table lock, while swapping a device record also takes the texture's own lock.
constexpr const char* kTexFilePath = "sdk/qel_lib4/source/gs/qel_gs_tex";
constexpr uint32_t kRgba8Unorm = 0x8110CD9C, kRgba8Snorm = 0x81110D9F, kBgra8Unorm = 0x8110ED57;
constexpr uint32_t kBc3 = 0x00C0E64D, kBc4Unorm = 0x00A0E7D0, kBc4Snorm = 0x00A127D1;
constexpr uint32_t kFileFlagDepth = 1u << 0, kFileFlagTarget = 1u << 1, kFileFlagOverlap = 1u << 23;
constexpr uint32_t kFileFlagLooked = 1u << 24, kFileFlagAsync = 1u << 25;
constexpr uint32_t kNormalMapMark = 0x52784778;  // "xGxR"

using file_tex_registry =
    gs::registry<cgs_tex, csl_hash, t_avl_tree_linker<cgs_tex, csl_hash, offsetof(cgs_tex, link)>>;

// The key's name, terminated in a copy when all 30 bytes are used.
struct key_name_t {
    char text[31];
    explicit key_name_t(const csl_hash* key)
    {
        std::memcpy(text, key ? key->name : "", key ? 30 : 1);
        text[30] = 0;
    }
};

// The loader's lines: a texture it could not make, an image format it does not take.
constexpr const char* kCreateFailed = QEL_SL_TAG "%s() tex create failed '%s'\n";
constexpr const char* kUnsupported = QEL_SL_TAG "%s() unsupported fmt '%s'\n";

void report(const char* format, const char* function, const csl_hash* key)
{
#if !KOVRA_RETAIL
    sl::print(format, function, key_name_t(key).text);
#else
    (void)format, (void)function, (void)key;
#endif
}

// Puts the value together from bytes, so the pointer may have any alignment.
uint32_t u16_at(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// Texels across a level of a chain: halving, never below `least`.
uint32_t level_extent(uint32_t size, uint32_t level, uint32_t least)
{
    // Shifting a 32-bit value by 32 or more is undefined, hence the test. With a least of 4, a
    // size of 100 gives 12 at level 3 and 4 at level 6.
    const uint32_t v = level < 32 ? size >> level : 0;
    return v > least ? v : least;
}

uint64_t file_chain_bytes(uint32_t descriptor, uint32_t width, uint32_t height, uint32_t mips)
{
    // A compressed level smaller than a block still takes a whole block. An 8 x 8 BC4 chain of 4
    // levels is 32 + 8 + 8 + 8 = 56 bytes.
    const uint32_t least = gs::tex_format_is_compressed(descriptor) ? 4 : 1;
    uint64_t total = 0;
    for (uint32_t l = 0; l < mips; ++l)
        total += gs::dds_surface_bytes(descriptor, level_extent(width, l, least), level_extent(height, l, least));
    return total;
}
// Bytes of a chain of texels of `bytes` each, halving down to 1 x 1.
uint64_t texel_chain_bytes(uint32_t bytes, uint32_t width, uint32_t height, uint32_t mips)
{
    // For 4 bytes a texel, 4 x 2 with 3 levels is 8 + 2 + 1 texels, or 44 bytes.
    uint64_t total = 0;
    for (uint32_t l = 0; l < mips; ++l) total += uint64_t(bytes) * level_extent(width, l, 1) * level_extent(height, l, 1);
    return total;
}

// The bytes of the image from a pointer inside it to its end.
uint64_t bytes_left(const cgs_pic_dds* dds, const uint8_t* p)
{
    // A pointer before the data wraps to a huge offset and so gives 0, the same as one past the
    // end.
    const uint64_t at = uint64_t(p - dds->data);
    return at <= dds->data_size ? dds->data_size - at : 0;
}

// Legacy formats converted to B8G8R8A8: bytes per source texel and the conversion code.
struct legacy_t {
    uint32_t code;
    uint32_t bytes;
    // Goes into bits 29-31 of the device record's flags and indexes the table in source_format, so
    // the two lists must be changed together.
    uint32_t conversion;
};
constexpr legacy_t kLegacy[] = {{25, 2, 1}, {23, 2, 2}, {26, 2, 3}, {51, 2, 4}, {50, 1, 5}};

// Fills the three new low bits from the value itself, so that 0 stays 0 and 31 becomes 248 | 7 =
// 255.
uint32_t widen5(uint32_t x) { return (x << 3) | (x & 7); }

// One legacy texel as B, G, R, A bytes of a little-endian word.
uint32_t legacy_texel(uint32_t code, const uint8_t* p)
{
    auto bgra = [](uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return b | g << 8 | r << 16 | a << 24; };
    const uint32_t v = code == 50 ? p[0] : u16_at(p);
    switch (code) {
    // The top bit becomes an alpha of 0 or 255. The value 0x7C00 has red 31 and no alpha bit,
    // giving the word 0x00FF0000.
    case 25: return bgra(widen5(v & 31), widen5((v >> 5) & 31), widen5((v >> 10) & 31), (v >> 15) ? 255 : 0);
    case 23: return bgra(widen5(v & 31), ((v >> 5) & 63) << 2 | ((v >> 5) & 3), widen5(v >> 11), 255);
    // Multiplying by 17 repeats the four bits in both halves of the byte: 8 becomes 136 and 15
    // becomes 255.
    case 26: return bgra((v & 15) * 17, ((v >> 4) & 15) * 17, ((v >> 8) & 15) * 17, (v >> 12) * 17);
    // The low byte is spread over blue, green and red, and the high byte is the alpha.
    case 51: return bgra(v & 255, v & 255, v & 255, v >> 8);
    default: return bgra(v, v, v, 255);
    }
}

// The eight values of a BC4-style block's palette.
void bc4_palette(uint8_t (&out)[8], uint32_t a0, uint32_t a1)
{
    out[0] = uint8_t(a0);
    out[1] = uint8_t(a1);
    const float f0 = float(a0), d = float(a1) - float(a0);
    // The order of the endpoints selects the form. With 200 and 60 the six values between them are
    // 180, 160, 140, 120, 100 and 80.
    if (a1 < a0) {
        for (int k = 1; k <= 6; ++k) out[1 + k] = uint8_t(std::lrint(f0 + d * float(k) / 7.0f));
    } else {
        // Equal endpoints land here too. With 50 and 100 the four values are 60, 70, 80 and 90,
        // followed by the fixed 0 and 255.
        for (int k = 1; k <= 4; ++k) out[1 + k] = uint8_t(std::lrint(f0 + d * float(k) / 5.0f));
        out[6] = 0;
        out[7] = 255;
    }
}

// The 16 values of a BC4-style 8-byte block.
void bc4_block(uint8_t (&out)[16], const uint8_t* block)
{
    uint8_t palette[8];
    bc4_palette(palette, block[0], block[1]);
    uint64_t bits = 0;
    // The six bytes after the endpoints form one 48-bit little-endian number with three bits for
    // each texel; texel 5 reads bits 15-17.
    for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int t = 0; t < 16; ++t) out[t] = palette[(bits >> (3 * t)) & 7];
}

// Walks a chain of 4 x 4 blocks of `block_bytes`, handing each block and its texel origin to
// `put` for every level.
template <class Put>
void walk_blocks(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height, uint32_t mips, uint32_t block_bytes,
                 Put put)
{
    for (uint32_t l = 0; l < mips; ++l) {
        const uint32_t w = level_extent(width, l, 1), h = level_extent(height, l, 1);
        // Partial blocks at the edges count as whole ones: a 10 x 6 level has 3 columns and 2
        // rows.
        const uint32_t columns = (w + 3) / 4, rows = (h + 3) / 4;
        for (uint32_t by = 0; by < rows; ++by)
            for (uint32_t bx = 0; bx < columns; ++bx)
                put(src + (uint64_t(by) * columns + bx) * block_bytes, dst, w, h, bx * 4, by * 4);
        // The source moves on by whole blocks and the destination by real texels at 4 bytes each,
        // so both chains must be packed without gaps between levels.
        src += uint64_t(columns) * rows * block_bytes;
        dst += uint64_t(w) * h * 4;
    }
}

// Stores a block's 16 words into a level, clipped at its right and bottom edges.
void put_clipped(uint8_t* level, uint32_t w, uint32_t h, uint32_t x0, uint32_t y0, const uint32_t (&texels)[16])
{
    // In a level 10 texels wide the third block starts at x 8 and keeps two columns; without the
    // clip the rest would spill into the next row, or past the buffer on the last one.
    for (uint32_t y = 0; y < 4 && y0 + y < h; ++y)
        for (uint32_t x = 0; x < 4 && x0 + x < w; ++x)
            std::memcpy(level + (uint64_t(y0 + y) * w + x0 + x) * 4, &texels[y * 4 + x], 4);
}

}  // namespace

// ---- image kinds ----

namespace gs {

// The tests run in order and the first match wins. TGA files have no magic number at their start,
// so they are tried after the formats that do.
uint32_t image_kind(const void* image, uint64_t size)
{
    const auto* p = static_cast<const uint8_t*>(image);
    if (!p) return kImageUnknown;
    if (image_is_dds(p, size)) return kImageDds;
    if (cgs_pic_bmp::is_file(p, size)) return kImageBmp;
    if (cgs_pic_pic::is_file(p, size)) return kImagePic;
    if (cgs_pic_pvr::is_file(p, size)) return kImagePvr;
    if (cgs_pic_tga::is_file(p, size)) return kImageTga;
    return kImageUnknown;
}

// ---- decoders ----

void bc4_to_rgba8(void*, void* destination, const void* source, uint32_t width, uint32_t height, uint32_t mips)
{
    walk_blocks(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(destination), width, height, mips, 8,
                [](const uint8_t* block, uint8_t* level, uint32_t w, uint32_t h, uint32_t x0, uint32_t y0) {
                    uint8_t values[16];
                    bc4_block(values, block);
                    uint32_t texels[16];
                    // Copies the value into all four channels, alpha included: 0x80 becomes
                    // 0x80808080.
                    for (int t = 0; t < 16; ++t) texels[t] = values[t] * 0x01010101u;
                    put_clipped(level, w, h, x0, y0, texels);
                });
}

// Rebuilds a normal map whose red was stored in the alpha block and whose green sits in the colour
// block. The destination needs 4 bytes for each texel of every level.
void bc3nm_to_bgra8(void*, void* destination, const void* source, uint32_t width, uint32_t height, uint32_t mips)
{
    walk_blocks(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(destination), width, height, mips, 16,
                [](const uint8_t* block, uint8_t* level, uint32_t w, uint32_t h, uint32_t x0, uint32_t y0) {
                    uint8_t alpha[16];
                    // The first 8 bytes of a BC3 block are its alpha, coded like a BC4 block; the
                    // colour endpoints and indices take bytes 8 to 15.
                    bc4_block(alpha, block);
                    // Green of the four colours: the endpoints' 6-bit greens widened, then
                    // one and two thirds of the way, in 0..1.
                    const uint32_t g0 = (u16_at(block + 8) >> 5) & 63, g1 = (u16_at(block + 10) >> 5) & 63;
                    const float f0 = float((g0 << 2) | (g0 >> 4)) / 255.0f, f1 = float((g1 << 2) | (g1 >> 4)) / 255.0f;
                    // BC3 colour blocks use four colours whatever the order of the endpoints.
                    // Greens of 0 and 63 give 0, 255, 85 and 170.
                    const uint32_t greens[4] = {(g0 << 2) | (g0 >> 4), (g1 << 2) | (g1 >> 4),
                                                uint32_t(std::lrint((f0 + (f1 - f0) / 3.0f) * 255.0f)),
                                                uint32_t(std::lrint((f0 + 2.0f * (f1 - f0) / 3.0f) * 255.0f))};
                    uint32_t indices = 0;
                    for (int i = 0; i < 4; ++i) indices |= uint32_t(block[12 + i]) << (8 * i);
                    uint32_t texels[16];
                    // Green comes from the texel's 2-bit colour index and red from its decoded
                    // alpha; blue and alpha are set to 255.
                    for (int t = 0; t < 16; ++t)
                        texels[t] = 255u | greens[(indices >> (2 * t)) & 3] << 8 | uint32_t(alpha[t]) << 16 | 255u << 24;
                    put_clipped(level, w, h, x0, y0, texels);
                });
}

// ---- DDS preparation ----

const void* dds_prepare(uint32_t* width, uint32_t* height, uint32_t* mips, uint32_t* depth, uint32_t* type,
                        uint32_t* descriptor, cgs_pic_dds** holder, uint32_t* conversion, uint32_t flags)
{
    // The result either points into the image, with the holder still set, or is a new block from
    // the graphics allocator, with the holder released. The caller frees accordingly, and a
    // descriptor of 0 means that the image cannot be used.
    cgs_pic_dds* dds = *holder;
    // Copied out because the image may be released before finish writes the results.
    uint32_t w = uint32_t(dds->width), h = uint32_t(dds->height), m = dds->mips, desc = dds->descriptor;
    const uint32_t t = dds->dimension;
    *depth = uint32_t(dds->depth);
    *conversion = 0;
    const bool blocks = desc && tex_format_is_compressed(desc);
    const uint32_t least = blocks ? 4 : 1;
    // Bits 12-15 of the flags ask for that many of the largest levels to be dropped.
    const uint32_t s = (flags >> 12) & 15;
    uint32_t skip = 0;
    // At least one level must remain, otherwise the request is ignored as a whole; volumes are
    // never reduced. With flags 0x2000 a 1024 x 512 image of 11 levels becomes 256 x 128 with 9.
    if (s && s < m && t != kTexVolume) {
        skip = s;
        m -= s;
        w = level_extent(w, s, least);
        h = level_extent(h, s, least);
    }
    const uint32_t faces = t == kTexCube ? 6 : 1;
    // Ordinary BC3 stays compressed; only an image that carries the mark in its bit-count field is
    // decoded as a normal map.
    const bool normal_map = desc == kBc3 && dds->rgb_bit_count() == kNormalMapMark;
    const void* data = dds->surface(0, skip);
    uint8_t* own = nullptr;

    auto finish = [&](const void* result, uint32_t result_desc) {
        *width = w;
        *height = h;
        *mips = m;
        *type = t;
        *descriptor = result_desc;
        return result;
    };
    // Frees the block made here, if there is one, and reports a null result with descriptor 0, so
    // callers need just one test.
    auto give_up = [&]() {
        gs::free(own);
        cgs_pic_dds::release(holder);
        return finish(nullptr, 0);
    };

    // A cube with dropped levels: the remaining levels of each face, packed face after face.
    if (t == kTexCube && skip && desc) {
        // In the file each face is followed by its own full chain, so after dropping levels the
        // kept parts are no longer contiguous, while a creator that gets a single data pointer
        // needs them so.
        const uint64_t chain = file_chain_bytes(desc, w, h, m);
        own = static_cast<uint8_t*>(gs::alloc(6 * chain));
        if (!own) return give_up();
        uint8_t* at = own;
        for (uint32_t f = 0; f < 6; ++f)
            for (uint32_t l = 0; l < m; ++l) {
                const uint64_t n = gs::dds_surface_bytes(desc, level_extent(w, l, least), level_extent(h, l, least));
                // The level index counts from the file's first level, hence the added skip, while
                // the sizes are already those of the reduced chain.
                std::memcpy(at, dds->surface(f, skip + l), n);
                at += n;
            }
        // Released only after the last copy. From here on own is the sole source, and the image
        // must not be read again.
        cgs_pic_dds::release(holder);
        data = own;
    }

    if (desc == 0) {
        const legacy_t* legacy = nullptr;
        for (const legacy_t& l : kLegacy)
            if (l.code == dds->code) legacy = &l;
        // An unlisted code, or a type other than 2D and cube, returns descriptor 0 with the image
        // still held, which the callers report as unsupported.
        if (!legacy || (t != kTex2d && t != kTexCube)) return finish(data, 0);
        // The legacy surfaces were never walked: the whole source chain, every face, must be
        // inside the image before a texel is read.
        const uint32_t full_w = uint32_t(dds->width), full_h = uint32_t(dds->height), full_m = dds->mips;
        // Measured with the full sizes and all levels, because dropped levels still lie between
        // the faces in the source.
        const uint64_t face_bytes = texel_chain_bytes(legacy->bytes, full_w, full_h, full_m);
        const uint8_t* base = dds->surface(0, 0);
        if (faces * face_bytes > bytes_left(dds, base)) return give_up();
        // Covers the kept levels alone, at 4 bytes a texel; the loop below writes exactly this
        // much for each face.
        const uint64_t out_face = texel_chain_bytes(4, w, h, m);
        own = static_cast<uint8_t*>(gs::alloc(faces * out_face));
        if (!own) return give_up();
        uint8_t* out = own;
        for (uint32_t f = 0; f < faces; ++f) {
            const uint8_t* src = base + f * face_bytes;
            for (uint32_t l = 0; l < full_m; ++l) {
                const uint64_t texels = uint64_t(level_extent(full_w, l, 1)) * level_extent(full_h, l, 1);
                // Dropped levels are not written, but the source pointer still moves past them
                // below.
                if (l >= skip) {
                    for (uint64_t i = 0; i < texels; ++i) {
                        const uint32_t v = legacy_texel(legacy->code, src + i * legacy->bytes);
                        std::memcpy(out, &v, 4);
                        out += 4;
                    }
                }
                src += texels * legacy->bytes;
            }
        }
        cgs_pic_dds::release(holder);
        *conversion = legacy->conversion << 29;
        return finish(own, kBgra8Unorm);
    }

    if (desc == kBc4Unorm || desc == kBc4Snorm || normal_map) {
        // This is also the distance between the faces of a packed cube, whose levels were laid out
        // by the same sum.
        const uint64_t in_face = file_chain_bytes(desc, w, h, m);
        // Every face's chain inside its source before it is decoded.
        for (uint32_t f = 0; f < faces && !own; ++f)
            if (in_face > bytes_left(dds, dds->surface(f, skip))) return give_up();
        const uint64_t out_face = texel_chain_bytes(4, w, h, m);
        auto* out = static_cast<uint8_t*>(gs::alloc(faces * out_face));
        if (!out) return give_up();
        for (uint32_t f = 0; f < faces; ++f) {
            // Faces of a packed cube are evenly spaced in own; otherwise each is looked up in the
            // image, where dropped levels may lie between them.
            const uint8_t* src = own ? own + f * in_face : dds->surface(f, skip);
            if (normal_map) bc3nm_to_bgra8(nullptr, out + f * out_face, src, w, h, m);
            else bc4_to_rgba8(nullptr, out + f * out_face, src, w, h, m);
        }
        // The compressed copy and the image are let go after all the faces are decoded, since one
        // of them was the source.
        gs::free(own);
        own = nullptr;
        cgs_pic_dds::release(holder);
        // Signed BC4 gets code 0, so source_format reports no conversion for it.
        const uint32_t code = desc == kBc4Unorm ? 7 : normal_map ? 6 : 0;
        *conversion = code << 29;
        return finish(out, desc == kBc4Unorm ? kRgba8Unorm : desc == kBc4Snorm ? kRgba8Snorm : kBgra8Unorm);
    }
    return finish(data, desc);
}

}  // namespace gs

// ---- device records ----

uint32_t gs_texture_resource::source_format(const gs_texture_resource* r)
{
    // Indexed by the code in the top three bits: 1 to 5 come from kLegacy, 6 is the decoded normal
    // map and 7 unsigned BC4. Code 0, like a null record, returns 0 for a texture that was not
    // converted.
    static constexpr uint32_t kSource[8] = {0, 86, 85, 115, 49, 61, 77, 80};
    const uint32_t code = r ? r->flags >> 29 : 0;
    return code ? kSource[code] : 0;
}

namespace {

// A prepared image: its data, sizes and format; frees what the preparation made.
struct prepared_t {
    cgs_pic_dds* dds = nullptr;
    const void* data = nullptr;
    uint32_t width = 0, height = 0, mips = 0, depth = 0, type = 0, descriptor = 0, conversion = 0;

    // True means that the image was read, not that it can be used: callers must still check the
    // descriptor for 0.
    bool prepare(const void* image, uint32_t size, uint32_t flags)
    {
        dds = cgs_pic_dds::create(image, size);
        if (!dds) return false;
        data = gs::dds_prepare(&width, &height, &mips, &depth, &type, &descriptor, &dds, &conversion, flags);
        return true;
    }
    ~prepared_t()
    {
        // While the image is held the data points into it and goes with it; once dds_prepare has
        // released the image, the data is a block of its own.
        if (dds) cgs_pic_dds::release(&dds);
        else gs::free(const_cast<void*>(data));
    }
};

// A non-DDS image decoded to an R8G8B8A8 chain.
struct decoded_t {
    cgs_pic_reader reader;
    csl_buffer* chain = nullptr;
    // Borrowed from the chain or the reader, so the object must outlive the creation that reads
    // it.
    const void* data = nullptr;
    uint32_t levels = 1;

    // False when the picture cannot be read; a picture wider or taller than the device's
    // largest texture is refused by its reader before a pixel is decoded, and the caller
    // reports it as the texture it cannot make (reader.too_large()).
    bool decode(uint32_t kind, const void* image, uint32_t size)
    {
        if (!reader.create(kind, image, size, nullptr)) return false;
        chain = gs::pic_build_mips(&levels, reader.texels(), reader.width(), reader.height(), nullptr);
        // Without a built chain the picture is still usable as a single level, straight from the
        // reader.
        if (chain) {
            data = chain->data;
        } else {
            data = reader.texels();
            levels = 1;
        }
        return true;
    }
    ~decoded_t()
    {
        if (chain) sl::buffer_release(chain);
        reader.release();
    }
};

// Shuts out textures that are still loading, because their device record is the default texture's
// and a swap would free it. Targets, depth and overlapping textures are refused as well.
bool reloadable(const cgs_tex* tex)
{
    return tex->usage == kTexUsageFile && !(tex->flags & (kFileFlagTarget | kFileFlagDepth | kFileFlagOverlap)) &&
           !((tex->flags & kFileFlagAsync) && tex->extension);
}

// Swaps in a new device record; the old one is put back when the new one cannot be made.
HRESULT swap_resource(cgs_tex* tex, uint32_t type, uint32_t width, uint32_t height, uint32_t depth, uint32_t mips,
                      uint32_t format, uint32_t conversion, const void* data)
{
    // Maps and updates take the same lock, so none of them can be using the old record while it is
    // replaced.
    tex->lock.lock();
    gs_texture_resource* old = tex->resource;
    // Cleared first because create_resource can fail before it stores a record; the discard below
    // then finds null instead of the old record that must be kept.
    tex->resource = nullptr;
    const HRESULT hr =
        cgs_tex::create_resource(tex, type, width, height, depth, mips, format, kTexUsageFile, conversion, tex->flags, data);
    if (hr < 0) {
        cgs_tex::discard_resource(tex, tex->resource);
        tex->resource = old;
    } else {
        // The old record goes only after the new one exists, so a failed reload leaves the texture
        // as it was.
        cgs_tex::discard_resource(tex, old);
        cgs_tex::set_sizes(tex, type, width, height, depth, format, kTexUsageFile);
    }
    tex->lock.unlock();
    return hr;
}

recursive_rwspinlock_t* file_table_lock()
{
    gs::shared_state* s = gs::current_state();
    return s ? &s->texture_lock.lock : nullptr;
}

}  // namespace

// ---- creation ----

namespace gs {

uint32_t tex_create_from_file_image(const csl_hash* key, const void* image, uint32_t size, uint32_t flags)
{
    constexpr const char* kName = "qel::gs::tex_create_from_file_image";
    // The flag says that the caller has already looked under the table lock, so the search is not
    // repeated.
    if (!(flags & kFileFlagLooked))
        if (const uint32_t found = tex_find(key, flags)) return found;
    const uint32_t kind = image_kind(image, size);
    uint32_t handle = 0;
    if (kind == kImageBmp || kind == kImageTga || kind == kImagePic || kind == kImagePvr) {
        decoded_t d;
        if (!d.decode(kind, image, size)) {
            // Only a picture that is too large is reported here; one that cannot be read returns 0
            // silently.
            if (d.reader.too_large()) report(kCreateFailed, kName, key);
            return 0;
        }
        // The pixel data belongs to d, which stays in scope until the device record has been made
        // from it.
        handle = tex_create(kTex2d, d.reader.width(), d.reader.height(), 0, d.levels, kRgba8Unorm, kTexUsageFile, key,
                            flags, d.data);
        if (!handle) report(kCreateFailed, kName, key);
    } else if (kind == kImageDds) {
        prepared_t p;
        if (!p.prepare(image, size, flags)) return 0;
        if (!p.descriptor) {
            report(kUnsupported, kName, key);
            return 0;
        }
        // The conversion code moves from bits 29-31 down to bits 20-22 of the flags, and
        // initialize shifts it back up. Code 5 is 0xA0000000 before the shift and 0x00500000 after
        // it.
        handle = tex_create(p.type, p.width, p.height, p.depth, p.mips, p.descriptor, kTexUsageFile, key,
                            flags | p.conversion >> 9, p.data);
        if (!handle) report(kCreateFailed, kName, key);
    }
    return handle;
}

uint32_t tex_create_from_file_keyed(const char* path, const csl_hash* key, uint32_t flags, uint32_t notify)
{
    shared_state* s = current_state();
    recursive_rwspinlock_t* lock = file_table_lock();
    if (!s || !lock) return 0;
    if (!(flags & kFileFlagAsync)) {
        // Held from the lookup through the file load to the creation, so two threads that ask for
        // the same file load it once. The nested lookups and creation work because the lock is
        // re-entrant; other users of the table wait meanwhile.
        lock->lock();
        uint32_t handle = tex_find(key, flags);
        if (!handle) {
            if (csl_buffer* b = sl::buffer_load(path, 0x90000010u, s->resource_allocator)) {
                handle = tex_create_from_file_image(key, b->data, b->size, flags | kFileFlagLooked);
                sl::buffer_release(b);
            }
        }
        lock->unlock();
        return handle;
    }
    // A request with a notification skips this shortcut, since it must learn under the locks
    // whether the texture is still loading.
    if (!notify)
        if (const uint32_t found = tex_find(key, flags)) return found;
    lock->lock();
    uint32_t handle = 0;
    bool notify_now = false;
    if (cgs_tex* t = key ? file_tex_registry::find(s->texture_trees[flags >> 28], *key) : nullptr) {
        cgs_tex::add_ref(t);
        handle = t->handle;
        if (notify) {
            // The texture's lock covers the test and the attach together, so the answer cannot
            // change between them.
            t->lock.lock();
            if ((t->flags & kFileFlagAsync) && t->extension) sl::notify_attach(&static_cast<cgs_async_resource_tex*>(t->extension)->notifications, notify);
            else notify_now = true;
            t->lock.unlock();
        }
    }
    if (!handle) {
        void* block = alloc(sizeof(cgs_tex));
        if (!block) {
            sl::check_failed(sl::check_kind::ASSERT, kTexFilePath, 124);
        } else {
            auto* t = new (block) cgs_tex();
            // On success the placeholder can be used at once; it shows the default texture until
            // its data arrives.
            handle = cgs_tex::initialize_async_request(t, path, key, flags, notify);
            if (!handle) cgs_tex::release(t);
        }
    }
    lock->unlock();
    // Sent after the table lock is let go, so that whatever it sets off does not run under it.
    // This covers a texture that was loaded already; one still loading has the notification
    // attached to its loader.
    if (notify_now) sl::notify_send(notify, 1, handle);
    return handle;
}

uint32_t tex_create_from_file(const char* path, uint32_t flags, uint32_t notify)
{
    // Keyed by the file's base name, the name a mesh's texture slot looks up.
    csl_hash key;
    csl_hash::set(&key, path ? path : "");
    return tex_create_from_file_keyed(path, &key, flags, notify);
}

}  // namespace gs

// Makes a record with handle and key but no content. The borrowed device record is not counted in
// the statistics, since the default texture already accounts for it.
uint32_t cgs_tex::initialize_async_request(cgs_tex* tex, const char* path, const csl_hash* key, uint32_t flags,
                                           uint32_t notify)
{
    gs::shared_state* s = gs::current_state();
    if (!s) return 0;
    gs::handle_table_t* table = &s->handle_tables[1];
    tex->flags = flags;
    tex->size_b = 0;
    // Until the data arrives the texture shows the default texture's device record.
    const auto* fallback = static_cast<const cgs_tex*>(gs::table_get(table, 2));
    tex->resource = fallback ? fallback->resource : nullptr;
    const uint32_t handle = gs::table_take(table, tex, 0xFFFF);
    if (!handle) {
        // The caller releases a record without a handle, and its destructor frees whatever device
        // record it finds, which here would be the default texture's.
        tex->resource = nullptr;
        return 0;
    }
    tex->handle = handle;
    if (key) tex->key = *key;
    if (!(tex->key == csl_hash()) && !(tex->key == gs::tex_unnamed_key()))
        file_tex_registry::insert(&s->texture_trees[tex->category()], tex, tex->key);
    // Made last, when the record already has its handle, key and place in the tree, so the loader
    // never works on a half-built texture.
    cgs_async_resource_tex::create(tex, path, flags, notify);
    return handle;
}

// Gives a placeholder its real content once the file's bytes are there. On failure it goes on
// showing the borrowed device record.
HRESULT cgs_tex::initialize_async(cgs_tex* tex, const void* image, uint32_t size)
{
    constexpr const char* kName = "qel::cgs_tex::initialize_async";
    // Pictures become a two-dimensional R8G8B8A8 chain, DDS images what they hold.
    const uint32_t kind = gs::image_kind(image, size);
    const bool picture = kind == gs::kImageBmp || kind == gs::kImageTga || kind == gs::kImagePic || kind == gs::kImagePvr;
    decoded_t d;
    prepared_t p;
    if (picture) {
        if (!d.decode(kind, image, size)) {
            if (d.reader.too_large()) report(kCreateFailed, kName, &tex->key);
            return E_FAIL;
        }
        p.type = kTex2d;
        p.width = d.reader.width();
        p.height = d.reader.height();
        p.mips = d.levels;
        p.descriptor = kRgba8Unorm;
        // Borrowed from d. As p holds no image, its destructor would free this pointer, so it has
        // to be cleared before the function returns.
        p.data = d.data;
    } else {
        if (!p.prepare(image, size, tex->flags)) return E_FAIL;
        if (!p.descriptor) {
            report(kUnsupported, kName, &tex->key);
            return E_FAIL;
        }
    }
    // Only the type bits change here; set_sizes fills in the rest once the device record exists.
    tex->size_b = (tex->size_b & 0x0FFFFFFF) | p.type << 28;
    // Kept just to be put back on failure. On success it is dropped without a discard, unlike in
    // swap_resource, because it belongs to the default texture.
    gs_texture_resource* fallback = tex->resource;
    tex->resource = nullptr;
    // The conversion is passed directly in bits 29-31, without the detour through the flags that
    // tex_create needs.
    const HRESULT hr = create_resource(tex, p.type, p.width, p.height, p.depth, p.mips, p.descriptor, kTexUsageFile,
                                       p.conversion, tex->flags, p.data);
    if (picture) p.data = nullptr;  // the chain belongs to the decoded image
    if (hr < 0) {
        report(kCreateFailed, kName, &tex->key);
        discard_resource(tex, tex->resource);
        tex->resource = fallback;
        return hr;
    }
    set_sizes(tex, p.type, p.width, p.height, p.depth, p.descriptor, kTexUsageFile);
    return hr;
}

// ---- debug reloads ----

HRESULT cgs_tex::reload_from_memory(cgs_tex* tex, const void* image, uint32_t size)
{
    // A handle keeps its meaning across a reload: the record, key and references stay, and just
    // the device record and the sizes change.
    if (!reloadable(tex)) return E_FAIL;
    recursive_rwspinlock_t* lock = file_table_lock();
    if (!lock) return E_FAIL;
    lock->lock();
    HRESULT hr = E_FAIL;
    const uint32_t kind = gs::image_kind(image, size);
    if (kind == gs::kImageDds) {
        prepared_t p;
        // The new image must have the same dimension type as the texture. The texture's own flags
        // are used again, so the same number of levels is dropped as at creation.
        if (p.prepare(image, size, tex->flags) && p.descriptor && p.type == tex->type())
            hr = swap_resource(tex, p.type, p.width, p.height, p.depth, p.mips, p.descriptor, p.conversion, p.data);
    } else if (kind != gs::kImageUnknown && tex->type() == kTex2d) {
        decoded_t d;
        if (d.decode(kind, image, size))
            hr = swap_resource(tex, kTex2d, d.reader.width(), d.reader.height(), 0, d.levels, kRgba8Unorm, 0, d.data);
    }
    lock->unlock();
    return hr;
}

HRESULT cgs_tex::reload_from_file(cgs_tex* tex, const char* path, isl_allocator* allocator)
{
    gs::shared_state* s = gs::current_state();
    if (!s || !reloadable(tex)) return E_FAIL;
    // The active allocator serves when the caller names none; the buffer is needed only until the
    // reload returns.
    csl_buffer* b = sl::buffer_load(path, 0x4000000u, allocator ? allocator : s->active_allocator);
    if (!b) return E_FAIL;
    const HRESULT hr = reload_from_memory(tex, b->data, b->size);
    sl::buffer_release(b);
    return hr;
}

namespace gs {

// Looks the handle up without lock or reference, so the caller must keep the texture alive for the
// whole call, as dbg_tex_reload does with the reference from its lookup.
HRESULT tex_reload_from_file(uint32_t handle, const char* path, isl_allocator* allocator)
{
    cgs_tex* t = tex_get(handle);
    return t ? cgs_tex::reload_from_file(t, path, allocator) : E_FAIL;
}

HRESULT tex_reload_from_memory(uint32_t handle, const void* image, uint32_t size)
{
    cgs_tex* t = tex_get(handle);
    return t ? cgs_tex::reload_from_memory(t, image, size) : E_FAIL;
}

HRESULT dbg_tex_reload(const char* path, uint32_t flags, isl_allocator* allocator)
{
    // Keyed by the file's base name, the name a mesh's texture slot looks up.
    csl_hash key;
    csl_hash::set(&key, path ? path : "");
    // Finds a texture already in use under this name and category, and adds a reference that keeps
    // it alive during the reload. An unknown name fails without loading anything.
    const uint32_t handle = tex_find(&key, flags);
    const HRESULT hr = handle ? tex_reload_from_file(handle, path, allocator) : E_FAIL;
#if !KOVRA_RETAIL
    const key_name_t name(&key);
    if (hr >= 0) sl::print_direct(QEL_SL_TAG "gs::dbg_tex_reload success. %d:<%s>\n-->'%s'\n", int(handle), name.text, path);
    else sl::print_direct(QEL_SL_TAG "gs::dbg_tex_reload failed.<%s>\n-->'%s'\n", name.text, path);
#endif
    // The reference of the lookup goes back through the release queue, or at once.
    if (handle) tex_release(handle);
    return hr;
}

}  // namespace gs
}  // namespace qel
