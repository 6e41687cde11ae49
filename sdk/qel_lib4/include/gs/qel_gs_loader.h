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
    // Whether the last create failed on a picture wider or taller than the largest texture.
    bool too_large() const { return too_large_; }
    void release();
    uint32_t width() const;
    uint32_t height() const;
    // 32-bit pixels, row after row.
    const uint32_t* texels() const;

private:
    uint32_t kind_ = 0;
    void* reader_ = nullptr;
    bool too_large_ = false;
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
    // Empties the instance list and frees its nodes (the loads themselves are not touched).
    static void clear_and_free_list();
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

#if KOVRA_OPTIMIZED

class cgs_gmd_buffer;

// The load of a mesh: reads its file, builds the mesh with every texture slot on the default
// texture, then reads the missing textures one after another before it reports. The mesh
// points to it (`async_resource`) until then.
class cgs_async_resource_mesh : public cgs_async_resource {
public:
    // The textures of a build that are still to come, shared by the load and the completions
    // of the texture reads; freed at its last reference.
    struct texture_batch_t {
        int32_t references = 0;   // the load's, and one per texture not yet complete
        int32_t remaining = 0;    // textures not yet complete
        recursive_rwspinlock_t lock;
        uint16_t deferred = 0;    // completions that came while a read was being started
        uint16_t busy = 0;        // reads being started
        cgs_async_resource_mesh* owner = nullptr;  // null once the load is gone
        struct {
            uint32_t* items;
            uint32_t capacity;
            uint32_t count;
        } handles{nullptr, 0, 0};  // the notifications of the reads started
        int32_t pending = 0;       // reads started whose completion has not begun
        uint32_t textures = 0;     // the mesh's texture count

        // The capacity after growing from c: c + (c + 1) / 2 rounded up to 16, 16 when empty.
        static uint32_t grown_capacity(uint32_t capacity);
        // Appends a handle, growing when full; false (logged) when the block cannot be had.
        bool push(uint32_t handle);
    };

    cgs_async_resource_mesh(cgs_mesh* mesh, uint32_t flags);
    // Stops the read, takes a mesh that never completed out of its registry, detaches the
    // batch (stopping its reads), tells the waiters still attached -1 and leaves the list.
    ~cgs_async_resource_mesh() override;

    // The load of the mesh's file with the caller's notification attached, stored in the
    // mesh; null when the read cannot start. The caller holds the mesh registry lock.
    static cgs_async_resource_mesh* create(cgs_mesh* mesh, const char* path, const char* folder, uint32_t flags,
                                           uint32_t notify);
    static HRESULT start(cgs_async_resource_mesh* load, const char* path, const char* folder, uint32_t notify);
    // The completion of the file read (read result, buffer, the load); the result or -1.
    static int32_t on_loaded(int32_t result, cgs_gmd_buffer* buffer, cgs_async_resource_mesh* load);
    // Builds the mesh from the read file: -1 failed, 1 complete (reported), 0 textures to come.
    static int32_t build(cgs_async_resource_mesh* load, cgs_gmd_buffer* buffer);
    // Goes through the texture slots from the next one until one read is started; 0.
    static int32_t load_texture_process(cgs_async_resource_mesh* load);
    // The completion of a texture read (result, texture handle, batch).
    static void on_texture_loaded(int32_t result, uint32_t texture, texture_batch_t* batch);
    // Releases `count` textures of the batch (with `finish`, as complete: at the last one the
    // mesh is reported complete and its load deleted); the references left, -1 for a count of 0.
    static int32_t texture_batch_release(texture_batch_t* batch, int32_t count, bool finish);

    recursive_rwspinlock_t lock;
    recursive_spinlock_t texture_lock;
    csl_buffer* buffer;  // owned; exchanged atomically
    cgs_mesh* mesh;      // not owned
    sl::notify_list_t notifications;
    char* folder;  // owned
    texture_batch_t* batch;
    uint32_t next_texture;
};

#endif  // KOVRA_OPTIMIZED

}  // namespace qel
