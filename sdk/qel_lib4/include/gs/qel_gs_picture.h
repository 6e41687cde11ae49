// Picture readers: TGA, BMP, Softimage PIC ("PICT") and "PVRT" images held in memory, decoded
// into 32-bit pixels (bytes R, G, B, A in memory, row 0 the top row), the mip-chain builder
// over such pixels, and the developer's image writers (BMP, TGA, DDS, PFM).
//
// Every reader checks the sizes it reads against the block: a file shorter than its headers
// and pixel data say, a run or delta that leaves its row or the image, a palette index past
// its palette and a width or height of 0 are refused (E_FAIL, no reader). A width or height
// past gs::kPictureMaxExtent, the largest texture the device takes, is refused from the header
// before a pixel is allocated or decoded (E_INVALIDARG, no reader).
#pragma once

#include <cstdint>

#include "platform/kovra_platform.h"
#include "sl/qel_sl_container.h"

namespace qel {

class csl_buffer;
class isl_allocator;

// TGA: image types 1 and 9 (colour-mapped), 2 and 10 (true colour), 3 and 11 (grey).
class cgs_pic_tga {
public:
    int32_t ref_count;
    uint32_t width;
    uint32_t height;
    uint8_t header[16];  // the first 16 bytes of the file
    uint8_t pixel_depth;
    uint8_t descriptor;
    uint32_t* pixels;
    isl_allocator* allocator;

    static cgs_pic_tga* create_from_memory(const void* data, uint32_t size, isl_allocator* allocator);
    static cgs_pic_tga* create_from_file(const char* path, uint32_t flags, isl_allocator* allocator);
    static HRESULT initialize(cgs_pic_tga* reader, const void* data, uint32_t size);
    static bool is_file(const void* data, uint64_t size);
    uint32_t get_width() const { return width; }
    uint32_t get_height() const { return height; }
    const uint32_t* get_pixels() const { return pixels; }
    uint32_t get_pixel_bytes() const { return width * height * 4; }
    int32_t add_ref();
    int32_t release();
    // Grey pixels: the first byte g of each `stride`-byte pixel gives (g, g, g, 255).
    static void decode_grey(uint32_t* out, const uint8_t* in, uint32_t count, uint32_t stride);
};

// BMP: 1, 4 and 8 bits with palettes (RLE4, RLE8), 16 bits with or without masks, 24, 32.
class cgs_pic_bmp {
public:
    // How 16- and 32-bit pixels are laid out.
    enum layout_t : uint32_t {
        LAYOUT_BGR24,       // B, G, R; alpha 255
        LAYOUT_BGRA32,      // B, G, R, A
        LAYOUT_XBGR32,      // ignored, B, G, R; alpha 255
        LAYOUT_BGRX32,      // B, G, R, ignored; alpha 255
        LAYOUT_RGB565,
        LAYOUT_ARGB4444,    // alpha from the top nibble
        LAYOUT_XRGB4444,    // alpha 255
        LAYOUT_ARGB1555,    // alpha 255 for a set bit 15, 0 for a clear one
        LAYOUT_XRGB1555,    // alpha 255
    };

    int32_t ref_count;
    uint32_t width;
    uint32_t height;
    uint32_t* pixels;
    isl_allocator* allocator;

    static cgs_pic_bmp* create_from_memory(const void* data, uint32_t size, isl_allocator* allocator);
    static cgs_pic_bmp* create_from_file(const char* path, uint32_t flags, isl_allocator* allocator);
    static HRESULT initialize(cgs_pic_bmp* reader, const void* data, uint32_t size);
    static bool is_file(const void* data, uint64_t size);
    uint32_t get_width() const { return width; }
    uint32_t get_height() const { return height; }
    const uint32_t* get_pixels() const { return pixels; }
    uint32_t get_pixel_bytes() const { return width * height * 4; }
    int32_t add_ref();
    int32_t release();
    // The layout of (bits, compression, information header size, red mask, alpha mask).
    static layout_t classify(uint32_t bits, uint32_t compression, uint32_t header_size, uint32_t red_mask,
                             uint32_t alpha_mask);
    // One row of palette indices of 1, 4 or 8 bits (most significant bits first) into pixels;
    // false when an index is past the palette.
    static bool decode_indexed(uint32_t* out, const uint8_t* row, uint32_t width, uint32_t bits, const uint32_t* palette,
                               uint32_t colours);
    // One row of 16-, 24- or 32-bit pixels of the layout.
    static void decode_direct(uint32_t* out, const uint8_t* row, uint32_t width, layout_t layout);
};

// Softimage PIC: channel packets of raw or mixed run-length data, row after row from the top.
class cgs_pic_pic {
public:
    struct channel_t {
        uint8_t chained;  // non-zero: another packet follows
        uint8_t bits;     // per channel (taken as 8)
        uint8_t type;     // 0 raw, 2 mixed run-length
        uint8_t mask;     // 0x80 red, 0x40 green, 0x20 blue, 0x10 alpha
    };
    struct header_t {
        uint8_t magic[4];
        uint8_t version[4];
        char comment[80];
        char identifier[4];
        uint16_t width;
        uint16_t height;
        float ratio;
        uint16_t fields;
        uint16_t pad;
    };
    static_assert(sizeof(header_t) == 104);

    int32_t ref_count;
    uint32_t width;
    uint32_t height;
    uint32_t* pixels;
    isl_allocator* allocator;
    header_t header;  // multi-byte fields in native order
    t_static_vector<channel_t, 16> channels;

    static cgs_pic_pic* create_from_memory(const void* data, uint32_t size, isl_allocator* allocator);
    static cgs_pic_pic* create_from_file(const char* path, uint32_t flags, isl_allocator* allocator);
    static HRESULT initialize(cgs_pic_pic* reader, const void* data, uint32_t size);
    static bool is_file(const void* data, uint64_t size);
    uint32_t get_width() const { return width; }
    uint32_t get_height() const { return height; }
    const uint32_t* get_pixels() const { return pixels; }
    uint32_t get_pixel_bytes() const { return width * height * 4; }
    int32_t add_ref();
    int32_t release();
};

// "PVRT" textures, optionally after a "GBIX" chunk: twiddled, vector-quantised, palettised
// and plain layouts of 16-bit (1-5-5-5, 5-6-5, 4-4-4-4) or 8-bit palette pixels.
class cgs_pic_pvr {
public:
    int32_t ref_count;
    uint32_t width;
    uint32_t height;
    uint32_t* pixels;
    isl_allocator* allocator;

    static cgs_pic_pvr* create_from_memory(const void* data, uint32_t size, isl_allocator* allocator);
    static cgs_pic_pvr* create_from_file(const char* path, uint32_t flags, isl_allocator* allocator);
    static HRESULT initialize(cgs_pic_pvr* reader, const void* data, uint32_t size);
    static bool is_file(const void* data, uint64_t size);
    uint32_t get_width() const { return width; }
    uint32_t get_height() const { return height; }
    const uint32_t* get_pixels() const { return pixels; }
    uint32_t get_pixel_bytes() const { return width * height * 4; }
    int32_t add_ref();
    int32_t release();
    // 8-bit indices through a palette of 32-bit colours copied as they are, rows in stored
    // order; false when an index is past the palette.
    static bool convert_palette32(uint32_t* out, const uint8_t* indices, uint32_t width, uint32_t height,
                                  const uint32_t* palette, uint32_t colours);
    // 8-bit indices through a palette of 16-bit pixels of format 0, 1 or 2, widened, bottom
    // row first; false when an index is past the palette or the format is another.
    static bool convert_palette16(uint32_t* out, const uint8_t* indices, uint32_t width, uint32_t height,
                                  const uint16_t* palette, uint32_t colours, uint32_t format);
    // 16-bit pixels of format 0, 1 or 2, widened, bottom row first.
    static bool convert16(uint32_t* out, const uint16_t* in, uint32_t width, uint32_t height, uint32_t format);
};

namespace gs {

// The widest and tallest picture the readers take: the largest texture the device takes.
constexpr uint32_t kPictureMaxExtent = 16384;

// A load buffer holding level 0 and every smaller level down to 1 x 1 (each pixel the
// per-channel average of a 2 x 2 block, truncated), the level count in *levels; null when the
// buffer cannot be made (null allocator: the graphics state's).
csl_buffer* pic_build_mips(uint32_t* levels, const uint32_t* pixels, uint32_t width, uint32_t height,
                           isl_allocator* allocator);

// ---- writers (render thread; 0 or E_FAIL) ----
// A texture's subresource as a 24-bit bottom-up BMP (B8G8R8A8 and R8G8B8A8 textures).
HRESULT pic_write_bmp(const char* path, uint32_t handle, const uint32_t* subresource);
// A texture's subresource as a 32-bit top-left TGA; opaque writes every alpha as 255.
HRESULT pic_write_tga(const char* path, uint32_t handle, const uint32_t* subresource, bool opaque);
// Level 0 of a B8G8R8A8, R16G16B16A16 float or R32G32B32A32 float texture as DDS (six faces of a cube).
HRESULT pic_write_dds(const char* path, uint32_t handle);
// Level 0 of slice 0 of an R32G32B32A32 float ("PF"), R32 float or depth float ("Pf") texture as PFM.
HRESULT pic_write_pfm(const char* path, uint32_t handle);
// Float pixels of 1 or 3 channels as PFM.
HRESULT pic_write_pfm_memory(const char* path, const float* pixels, uint32_t width, uint32_t height, uint32_t channels,
                             bool bottom_row_first);

}  // namespace gs
}  // namespace qel

QEL_TYPE_NAME(qel::cgs_pic_pic::channel_t, "struct qel::cgs_pic_pic::channel_t");
