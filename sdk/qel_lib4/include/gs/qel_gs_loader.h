// The content loaders the texture code uses: the switch by image kind onto the picture
// readers, and the asynchronous loads of resources in the background.
//
// Every live load sits in the instance list of the debug table (`loader_list`, guarded by
// `loader_lock`). A load lives from its creation until it reports; its resource points to it
// (the texture's extension) until then, and whoever takes that pointer (the completion or the
// resource's own release, under the texture table lock) deletes it. Deleting a load stops its
// read and calls every attached notification once with the load's result (1 or -1).
#pragma once

#include <cstdint>

#include "platform/kovra_platform.h"
#include "sl/qel_sl_lock.h"
#include "sl/qel_sl_notify.h"

namespace qel {

class cgs_tex;
class cgs_mesh;
class csl_buffer;
class isl_allocator;

// The texture code's switch by image kind onto the picture readers.
class cgs_pic_reader {
public:
    // kind: the image-kind code (0 BMP, 2 TGA, 9 Softimage PIC, 10 PVRT); false when the data
    // cannot be read.
    bool create(uint32_t kind, const void* data, uint32_t size, isl_allocator* allocator);
    void release();
    uint32_t width() const;
    uint32_t height() const;
    // 32-bit pixels, row after row.
    const uint32_t* texels() const;

private:
    uint32_t kind_ = 0;
    void* reader_ = nullptr;
};

// The base of every asynchronous load.
class cgs_async_resource {
public:
    enum : uint32_t { KIND_TEXTURE = 1, KIND_MESH = 2 };

    // Joins the instance list.
    cgs_async_resource(uint32_t kind, uint32_t flags);
    // Leaves the instance list.
    virtual ~cgs_async_resource();
    cgs_async_resource(const cgs_async_resource&) = delete;
    cgs_async_resource& operator=(const cgs_async_resource&) = delete;

    // Loads live in the graphics state's allocator, 16-byte aligned.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);

    uint32_t kind;
    uint32_t flags;  // the creation flags' bits 26 and 27 (the read priority above 2)

    // The load flags of the file read: an asynchronous read at priority 2 to 5.
    uint32_t read_flags() const;
    // Live loads (the instance list's length).
    static uint32_t live_count();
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

// The load of a texture: its extension while the file is read.
class cgs_async_resource_tex : public cgs_async_resource {
public:
    cgs_async_resource_tex(cgs_tex* texture, uint32_t flags);
    // Stops the read, finishes, calls the notifications with the result and leaves the list.
    ~cgs_async_resource_tex() override;

    // Creates the load with the caller's notification attached, makes it the texture's
    // extension and starts the read; on failure the texture is left without a load. The caller
    // holds the texture table lock.
    static void create(cgs_tex* texture, const char* path, uint32_t flags, uint32_t notify);
    // The start step of create: the read; its result.
    static HRESULT start(cgs_async_resource_tex* load, const char* path, uint32_t notify);
    // The completion of the read (read result, buffer, the load); the load's result or -1.
    static int32_t on_loaded(int32_t result, csl_buffer* buffer, cgs_async_resource_tex* load);
    // Decides the result while the load still has its texture: -1 (and the texture out of its
    // name registry) when it still shows the default texture of handle 2, else 1 while the
    // texture is referenced.
    static void finish(cgs_async_resource_tex* load);

    csl_buffer* buffer;  // owned; exchanged atomically
    cgs_tex* texture;    // not owned
    sl::notify_list_t notifications;
    recursive_spinlock_t lock;
    int32_t result;
};

}  // namespace qel
