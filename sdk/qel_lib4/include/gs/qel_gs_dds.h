// DDS images: the "DDS " header with its pixel-format block and the optional "DX10" extended
// header, read in place. The record finds the format descriptor of the image and a pointer to
// every surface (face, level) inside the file image; it converts nothing.
#pragma once

#include <cstdint>

#include "platform/kovra_d3d11.h"

namespace qel {

class csl_buffer;
class isl_allocator;

class cgs_pic_dds {
public:
    static constexpr uint32_t kMaxFaces = 6;
    static constexpr uint32_t kMaxLevels = 16;

    int32_t ref_count;
    uint32_t code;         // FourCC, the D3DFMT number found from the masks, or "DX10"
    uint32_t dxgi_format;  // with "DX10" only
    uint32_t descriptor;   // 0 when the format is not known
    uint32_t mips;         // at least 1 once read, at most 16
    uint32_t faces;        // 6 for a cube map
    int32_t width;
    int32_t height;
    int32_t depth;
    uint32_t dimension;  // 1 1D, 2 2D, 3 cube, 4 volume; 0 for another extended dimension
    uint32_t data_size;
    csl_buffer* buffer;  // held reference, or null
    const uint8_t* data;
    const uint8_t* surfaces[kMaxFaces * kMaxLevels];  // face f, level l at 16f + l

    cgs_pic_dds();

    // Reads an image that the caller keeps alive; null when it cannot be read.
    static cgs_pic_dds* create(const void* data, uint32_t size);
    // Takes a reference to the buffer and reads its data.
    static cgs_pic_dds* create_from_buffer(csl_buffer* buffer);
    // Loads the file (flags | 0x90000000) and reads it.
    static cgs_pic_dds* create_from_file(const char* path, uint32_t flags, isl_allocator* allocator);
    // Parses the file image: 0, or E_FAIL (the fields read so far stay).
    static HRESULT initialize(cgs_pic_dds* dds, const void* data, uint32_t size);
    // Drops a reference; at 0 the held buffer is released and the record freed. The count left.
    static int32_t unref(cgs_pic_dds* dds);
    // Clears the caller's pointer first, then drops the reference.
    static int32_t release(cgs_pic_dds** holder);
    // Releases the held buffer early and forgets it.
    static void drop_buffer(cgs_pic_dds* dds);

    const uint8_t* surface(uint32_t face, uint32_t level) const { return surfaces[face * kMaxLevels + level]; }
    // The word at byte 88 of the file (the pixel format's RGB bit count).
    uint32_t rgb_bit_count() const;
};

namespace gs {

// More than 3 bytes beginning "DDS".
bool image_is_dds(const void* image, uint64_t size);
// The descriptor of the first pixel-format row with the code, else 0.
uint32_t tex_format_from_fourcc(uint32_t code);
// The code of the first pixel-format row with the descriptor, else 0.
uint32_t tex_format_to_fourcc(uint32_t descriptor);
// The code of a legacy pixel-format block (32 bytes from byte 76 of the file): its FourCC, or
// the code of the row whose four masks match.
uint32_t dds_pixel_format_code(const void* pixel_format);
// Bytes of one surface as the device reads it: texels, or 4 x 4 blocks with the block
// columns and rows rounded up (tex_surface_size rounds them down).
uint64_t dds_surface_bytes(uint32_t descriptor, uint64_t width, uint64_t height);

}  // namespace gs
}  // namespace qel
