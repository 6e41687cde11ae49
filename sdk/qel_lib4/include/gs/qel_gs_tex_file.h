// Textures made from image files: the kind of an image, creation by file name (at once or
// through the asynchronous loader) and from an image in memory, the preparation of DDS data
// for the device (mip skipping, cube repacking, CPU conversions and decoders) and the debug
// reload of a registered texture.
#pragma once

#include <cstdint>

#include "gs/qel_gs_texture.h"

namespace qel {

class cgs_pic_dds;

namespace gs {

// Image kinds, in the order they are recognised.
enum : uint32_t {
    kImageBmp = 0,
    kImageTga = 2,
    kImageDds = 4,
    kImagePic = 9,
    kImagePvr = 10,
    kImageUnknown = 0x7FFFFFFF,
};
uint32_t image_kind(const void* image, uint64_t size);

// Creation flags read here: bits 12-15 top mip levels to drop, 20-22 the conversion code, 24
// the key was just looked up, 25 loaded asynchronously, 28-31 the category.
uint32_t tex_create_from_file(const char* path, uint32_t flags, uint32_t notify);
uint32_t tex_create_from_file_keyed(const char* path, const csl_hash* key, uint32_t flags, uint32_t notify);
uint32_t tex_create_from_file_image(const csl_hash* key, const void* image, uint32_t size, uint32_t flags);

// The initial data of a DDS image for the device, with its sizes, dimension type, descriptor
// (0 when it cannot be used) and the conversion code in bits 29-31 of *conversion. When the
// preparation made a buffer of its own it has released the image (*dds is null) and the
// caller frees the data through the gs allocator.
const void* dds_prepare(uint32_t* width, uint32_t* height, uint32_t* mips, uint32_t* depth, uint32_t* type,
                        uint32_t* descriptor, cgs_pic_dds** dds, uint32_t* conversion, uint32_t flags);
// Software decoders of a whole chain (the context is not read): normal-map BC3 to B8G8R8A8
// and BC4 to R8G8B8A8, levels halving down to 1 x 1.
void bc3nm_to_bgra8(void* context, void* destination, const void* source, uint32_t width, uint32_t height,
                    uint32_t mips);
void bc4_to_rgba8(void* context, void* destination, const void* source, uint32_t width, uint32_t height,
                  uint32_t mips);

// Debug reloads: 0 or E_FAIL (the texture unchanged).
HRESULT dbg_tex_reload(const char* path, uint32_t flags, isl_allocator* allocator);
HRESULT tex_reload_from_file(uint32_t handle, const char* path, isl_allocator* allocator);
HRESULT tex_reload_from_memory(uint32_t handle, const void* image, uint32_t size);

}  // namespace gs
}  // namespace qel
