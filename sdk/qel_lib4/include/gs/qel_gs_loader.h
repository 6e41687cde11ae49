// What the texture code uses of the content loaders: the readers of BMP, TGA, Softimage PIC
// and PVR images, the mip-chain builder and the asynchronous texture loader.
#pragma once

#include <cstdint>

#include "platform/kovra_platform.h"

namespace qel {

class cgs_tex;
class cgs_mesh;
class csl_buffer;
class isl_allocator;

// A reader of one image kind over (data, size); null when the data cannot be read.
class cgs_pic_reader {
public:
    // kind: the image-kind code (0 BMP, 2 TGA, 9 Softimage PIC, 10 PVR).
    static cgs_pic_reader* create(uint32_t kind, const void* data, uint32_t size, isl_allocator* allocator);
    static void release(cgs_pic_reader* reader);
    uint32_t width() const;
    uint32_t height() const;
    // 32-bit texels, row after row.
    const uint32_t* texels() const;
};

// The asynchronous loader of a texture: its extension while the file is read.
class cgs_async_resource_tex {
public:
    virtual ~cgs_async_resource_tex();
    // Creates the loader, attaches the notify handle, makes it the texture's extension and
    // starts the read (detached again on failure).
    static void start(cgs_tex* tex, const char* path, uint32_t flags, uint32_t notify);
    // Adds a notify handle to those served when the load completes.
    void attach_notify(uint32_t notify);
};

// The asynchronous loader of a mesh: reads its file, builds the mesh and loads its textures,
// then notifies every attached waiter.
class cgs_async_resource_mesh {
public:
    virtual ~cgs_async_resource_mesh();
    // The load of the mesh's file with the notify handle attached; null when it cannot start.
    static cgs_async_resource_mesh* create(cgs_mesh* mesh, const char* path, const char* folder, uint32_t flags,
                                           uint32_t notify);
    // Adds a notify handle to those served when the load completes.
    void attach_notify(uint32_t notify);
};

namespace gs {

// A load buffer holding the full chain of 32-bit levels down to 1 x 1 (each texel the
// per-channel sum of a 2 x 2 block shifted right by 2), or null; the level count in *levels.
csl_buffer* build_mip_chain(uint32_t* levels, const uint32_t* texels, uint32_t width, uint32_t height, uint32_t reserved,
                            isl_allocator* allocator);

}  // namespace gs
}  // namespace qel
