// SDK load buffers: a reference-counted block holding the whole contents of one file, loaded
// synchronously or asynchronously through the file API or straight from the operating
// system, optionally unpacked from an "SLLZ" container, converted between text encodings,
// terminated with one or two NUL bytes and followed by a copy of the file's path.
//
// Reference counts are guarded by the 64 striped locks of the shared state (the stripe is
// the low 6 bits of the buffer's handle): taking a reference holds the stripe shared,
// dropping one holds it exclusive through the destruction at 0. The data pointer is guarded
// by the buffer's own lock; the file handle of a load is taken out by atomic exchange, so
// that stopping and finishing never close it twice.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sl/qel_sl.h"
#include "sl/qel_sl_lock.h"
#include "sl/qel_sl_notify.h"

namespace qel {

class isl_allocator;
class csl_buffer;

namespace sl {

// Completion of an asynchronous load: (1 loaded or -1 failed, the buffer, the caller's value).
using buffer_callback_t = void (*)(int32_t result, csl_buffer* buffer, uint64_t value);

// Load flags.
enum : uint32_t {
    BUFFER_ALIGNMENT_MASK = 0xFFFF,   // alignment of the data; below 17 means 16
    BUFFER_ASYNC = 0x10000,
    BUFFER_PRIORITY_SHIFT = 17,       // bits 17-19: worker priority of an asynchronous load
    BUFFER_PRIORITY_MASK = 0xE0000,
    BUFFER_CONVERT_MASK = 0x300000,   // bits 20-21: text conversion
    BUFFER_TO_UTF8 = 0x100000,
    BUFFER_TO_UTF16 = 0x200000,
    BUFFER_TO_CODE_PAGE = 0x300000,
    BUFFER_STOPPED = 0x2000000,       // set by the buffer when its load is stopped
    BUFFER_DIRECT = 0x4000000,        // synchronous load past the archives
    BUFFER_ZERO_FILL = 0x8000000,     // buffer_create only
    BUFFER_NO_NAME = 0x10000000,      // no path behind the data
    BUFFER_TWO_NULS = 0x20000000,
    BUFFER_ONE_NUL = 0x40000000,
    BUFFER_UNPACK = 0x80000000,       // unpack an "SLLZ" container
};

}  // namespace sl

class csl_buffer {
public:
    enum : uint32_t { RESULT_LOADING = 0, RESULT_LOADED = 1, RESULT_FAILED = 2 };
    enum : uint32_t { STAGE_IDLE = 0, STAGE_OPENING = 1, STAGE_READING = 2, STAGE_FAILED = 3, STAGE_FINISHING = 4 };

    // Count 1, no data; registers the buffer's handle (type 12). With BUFFER_ASYNC and a
    // callback, a notification that runs the callback when the load finishes.
    csl_buffer(uint32_t flags, isl_allocator* allocator, sl::buffer_callback_t callback, uint64_t value);
    // Stops the load and frees the data.
    virtual ~csl_buffer();
    csl_buffer(const csl_buffer&) = delete;
    csl_buffer& operator=(const csl_buffer&) = delete;

    // Buffers live in the shared state's allocator in use, 16-byte aligned.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);

    // The new count.
    int32_t add_ref();
    // Loads the file through the file API (read_sync) or straight from the operating system
    // (dev_read_sync): 0, or E_FAIL.
    HRESULT read_sync(const char* path);
    HRESULT dev_read_sync(const char* path);
    // Starts the asynchronous open; its result.
    HRESULT read_async(const char* path);
    // The completion callback of every file operation of an asynchronous load; value is the
    // buffer's handle.
    static void async_callback(sl::handle_t file, uint32_t status, uint64_t value);
    // Stops the load and frees the data, keeping the buffer.
    void release_data();
    // After the owner moved the data: moves the data pointer (and the name by the same
    // distance); 0, 1 when there is no data, E_FAIL when the buffer is not loaded.
    HRESULT set_data(void* new_data);
    // Cancels and closes the file of a load in progress.
    void stop_io(bool close_sync);

    // Drops a reference while the caller holds the buffer's stripe exclusive, and gives that
    // hold up at its end; the remaining count, 0 when the buffer was destroyed.
    int32_t release_locked();
    // Counts up while the caller holds the stripe; the new count.
    int32_t add_ref_locked();

    uint32_t size;             // bytes of data (a converted text counts its terminator)
    int32_t reference_count;   // 1 at creation
    uint32_t flags;            // load flags
    uint32_t result;           // 0 loading, 1 loaded, 2 failed
    char* name;                // the copy of the path behind the data, or null
    void* data;                // owned by the buffer, freed through its allocator
    isl_allocator* allocator;  // for the data
    sl::handle_t file;         // the file of the asynchronous load in progress, 0 when none
    sl::handle_t notification; // the completion notification, 0 when none
    uint32_t stage;            // 0 idle or finished well, 1 opening, 2 reading, 4 finishing, 3 failed
    sl::buffer_callback_t callback;  // asynchronous loads only
    sl::notify_list_t link;    // tells the notification the result
    sl::handle_t handle;       // the buffer's own handle (type 12)
    recursive_spinlock_t lock; // guards the data pointer
    // The field offsets of this polymorphic class are checked by the load buffer tests.

private:
    struct loaded_t;
    struct file_ops;
    HRESULT read_whole(const char* path, const file_ops& ops);
    bool complete(loaded_t* block, const char* path);
    bool unpack(loaded_t* block, uint32_t reserve);
    bool convert_text(loaded_t* block, uint32_t reserve);
    void* allocate_data(uint64_t bytes);
    void opened(sl::handle_t file_handle);
    void read_done(sl::handle_t file_handle);
    void finish_async(int32_t result_code);
    void stop();
    sl::handle_t take_file();
    uint32_t priority() const;
    static void on_notify(sl::handle_t handle, uint32_t argument, uint64_t value, uint64_t user_data);
};

namespace sl {

// The reference-count stripe of a buffer handle.
recursive_rwspinlock_t& buffer_stripe_lock(handle_t handle);

// Loads a file (synchronously, or starts an asynchronous load with BUFFER_ASYNC); the buffer
// with count 1, or null when the load failed or could not be started.
csl_buffer* buffer_load(const char* path, uint32_t flags, isl_allocator* allocator);
// The same with a completion callback for an asynchronous load: 0 with the buffer in the
// holder, or E_FAIL with null in it.
HRESULT buffer_load_notify(csl_buffer** holder, const char* path, uint32_t flags, isl_allocator* allocator,
                           buffer_callback_t callback, uint64_t value);
// A loaded buffer around a new block of `size` bytes (alignment from the low 16 bits of
// the flags, zero-filled with BUFFER_ZERO_FILL), or null.
csl_buffer* buffer_create(uint32_t size, uint32_t flags, isl_allocator* allocator);
// Drops one reference; the remaining count, 0 when the buffer was destroyed.
int32_t buffer_release(csl_buffer* buffer);

}  // namespace sl
}  // namespace qel
