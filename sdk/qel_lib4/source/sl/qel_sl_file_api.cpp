// The SDK file API: open, create, read, write, position, measure, close and cancel through
// SDK file handles. A path is offered to the archive registry first; only a path outside
// every registered archive reaches the OS file access object of the shared state.
#include <cstring>

#include "platform/kovra_fs.h"
#include "sl/qel_sl_archive.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_filecache_hooks.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_path.h"
#include "sl/qel_sl_printf.h"
#include "sl/qel_sl_string.h"
#include "sl/qel_sl_thread.h"
#include "qel_sl_file_internal.h"

namespace qel {
namespace sl {

namespace {

// Each open file is a record reached by its handle, and its flag word decides what the functions
// here allow: read or write, archive or device, busy, callback pending or running. Opening creates
// the record, lookup() picks its home, and the READ or WRITE flag set on success is what transfers
// and seeks test later. Asynchronous calls mark the record busy before queueing a request on a
// worker; most synchronous reads are such a request followed by a wait. Shared fields change under
// the record's lock, and callbacks are called here with it released. Closing has to settle running
// operations and callbacks before the record is freed.
enum class lookup_result { archive, device, missing };

// Where a normalised path lives: a registered archive (its handle and file id), the file
// device, or nowhere (an archive root applies but the file is not there).
lookup_result lookup(const char* path, handle_t* archive, int32_t* file_id)
{
    *archive = 0;
    *file_id = -1;
    // The result code alone does not prove a hit: 0 counts as an archive file only when both the
    // handle and the id were filled in. A result of 0 with the id still -1 is therefore missing,
    // and so is any code other than 0 and -1.
    const int32_t found = archive_find_path(archive, file_id, path);
    if (found == 0 && *archive != 0 && *file_id >= 0) return lookup_result::archive;
    if (found == -1) return lookup_result::device;
    return lookup_result::missing;
}

// Fetched anew at each use because file_access_set may swap the object at any time. It can be
// null, so callers test it before use.
isl_file_access* os_access() { return file_system().os_access(); }

// The live record of a handle that still names it, or null.
file_handle_internal_t* live(handle_t handle)
{
    // The handle is compared because a record can be released and no longer belong to the handle
    // that was asked for. No lock is held here, so code that changes the record compares the
    // handle again once it has the lock.
    file_handle_internal_t* record = file_handle_lookup(handle);
    return record && record->handle == handle ? record : nullptr;
}

// A callback is optional throughout the API; file_read relies on this when it passes null.
void call(file_callback_fn callback, handle_t handle, uint32_t status, uint64_t value)
{
    if (callback) callback(handle, status, value);
}

// A dead handle gives 0, the same as no flag set. file_cancel uses this: a result without
// FILE_FLAG_IN_USE tells it that the record has gone.
uint32_t flags_of(handle_t handle)
{
    file_handle_internal_t* record = live(handle);
    if (!record) return 0;
    record->lock.lock_read();
    const uint32_t flags = record->handle == handle ? file_flags(record) : 0;
    record->lock.unlock_read();
    return flags;
}

// Bits are cleared before they are set, so a bit given in both masks ends up set. A handle that
// died before the lock was taken changes nothing.
void change_flags(handle_t handle, uint32_t set, uint32_t clear)
{
    file_handle_internal_t* record = live(handle);
    if (!record) return;
    record->lock.lock();
    if (record->handle == handle) file_flags_store(record, (file_flags(record) & ~clear) | set);
    record->lock.unlock();
}

// Opens a normalised path on the device for a new record; the record is freed on failure.
bool open_on_device(file_handle_internal_t* record)
{
    isl_file_access* access = os_access();
    // The access object knows the file by the record's handle, so later size, write and close
    // calls need nothing but that handle.
    if (!access || !access->open(record->path, record->handle)) return false;
    const int64_t size = access->size(record->handle);
    // A file whose size cannot be told is closed again, so that nothing stays open under a handle
    // that is about to die. The record itself is left to file_open, which releases it when this
    // returns false.
    if (size < 0) {
        access->close(record->handle);
        return false;
    }
    // The size and the READ flag appear under one lock: a reader that sees the flag under that
    // lock also sees the limit that goes with it.
    record->lock.lock();
    record->size_limit = static_cast<uint64_t>(size);
    file_flags_set(record, FILE_FLAG_READ);
    record->lock.unlock();
    cache_open(record);
    return true;
}

}  // namespace

// Turns a fresh record into an open archive file. It takes no lock itself, so the caller must hold
// the record's lock, as file_open and open_async do.
void file_handle_bind_archive(file_handle_internal_t* record, handle_t archive, uint32_t file_index)
{
    record->cache_entry = nullptr;
    file_flags_set(record, FILE_FLAG_ARCHIVE);
    // The archive's handle is kept, not a pointer, so later calls resolve it again and can notice
    // that the archive is gone.
    record->device_word = archive;
    record->file_index = file_index;
    archive_file_info_t info{};
    const bool known = archive_get_file_info(&info, archive, file_index) == 0;
    csl_archive* object = archive_from_handle(archive);
    // An archive held in memory has no file behind it, so base file and offset are zero and
    // file_read serves it on the calling thread. Otherwise the two values locate the entry's data
    // inside the archive's own file.
    if (object && object->on_memory()) {
        file_flags_set(record, FILE_FLAG_ON_MEMORY);
        record->base_file = 0;
        record->base_offset = 0;
    } else {
        record->base_file = object ? object->base_file : 0;
        record->base_offset = known ? info.data_offset() : 0;
    }
    // This flag also makes file_seek refuse the handle.
    if (known && info.compressed()) file_flags_set(record, FILE_FLAG_COMPRESSED);
    // This is the stored size. file_size does not report it for archive files but asks the archive
    // by file index. Without file information the limit is 0.
    record->size_limit = known ? info.stored_size : 0;
    file_flags_set(record, FILE_FLAG_READ);
}

// ---- synchronous operations ----

handle_t file_open(const char* path)
{
    // The path is normalised before the record is made, so the record, the registry lookup and the
    // device all work with the same spelling.
    char normal[kFilePathSize];
    path_normalize(normal, path);
    file_handle_internal_t* record = file_handle_create(normal);
    if (!record) return 0;
    const handle_t handle = record->handle;
    file_log(handle, "open(sync)", 0, record->path);

    handle_t archive = 0;
    int32_t file_id = -1;
    switch (lookup(record->path, &archive, &file_id)) {
    case lookup_result::archive:
        record->lock.lock();
        file_handle_bind_archive(record, archive, static_cast<uint32_t>(file_id));
        record->lock.unlock();
        return handle;
    // A path under an archive root that lacks the file is a failure; it does not fall back to the
    // device.
    case lookup_result::missing: file_handle_release(record); return 0;
    case lookup_result::device: break;
    }
    if (!open_on_device(record)) {
        file_handle_release(record);
        return 0;
    }
    return handle;
}

// Creating never asks the archive registry: the path goes to the device even when an archive
// covers it. The handle gets WRITE but not READ, so file_read on it returns -1.
handle_t file_creat(const char* path)
{
    char normal[kFilePathSize];
    path_normalize(normal, path);
    file_handle_internal_t* record = file_handle_create(normal);
    if (!record) return 0;
    const handle_t handle = record->handle;
    file_log(handle, "creat(sync)", 0, record->path);
    isl_file_access* access = os_access();
    if (!access || !access->create(record->path, handle)) {
        file_handle_release(record);
        return 0;
    }
    record->lock.lock();
    file_flags_set(record, FILE_FLAG_WRITE);
    record->lock.unlock();
    cache_invalidate(record);
    return handle;
}

// Reads by one of two routes. An archive in memory is read at once on the calling thread;
// everything else becomes an asynchronous read without a callback, which this function waits for.
// Returns the bytes transferred, or -1 for a dead handle, a handle without READ, a refused request
// or a failed one.
int64_t file_read(handle_t handle, void* buffer, uint32_t count)
{
    file_handle_internal_t* record = live(handle);
    if (!record) return -1;
    const uint32_t flags = file_flags(record);
    file_log(handle, (flags & FILE_FLAG_ARCHIVE) ? "*read(sync)" : "read(sync)", count, record->path);
    int64_t result = -1;
    if (flags & FILE_FLAG_READ) {
        if ((flags & FILE_FLAG_ARCHIVE) && (flags & FILE_FLAG_ON_MEMORY)) {
            // read_file is given just the handle and the count, so the destination buffer must be
            // in the record before the call.
            record->transferred = 0;
            record->request_size = count;
            record->buffer = buffer;
            // The archive is acquired for the length of the read and must be released on the way
            // out; if it can no longer be acquired, the result stays -1.
            if (csl_archive* archive = archive_acquire(static_cast<handle_t>(record->device_word))) {
                result = archive->read_file(handle, count);
                archive->release();
            }
        } else if (file_read_async(handle, buffer, count, nullptr, 0, 0) == 0) {
            file_wait(handle);
            const uint32_t status = file_get_status(handle);
            // The low byte of a status is its error code and 0 there means success. The byte count
            // comes from the record, not from the count requested.
            if ((status & 0xFF) == 0) result = static_cast<int64_t>(record->transferred);
        }
    }
    if (result < 0) {
#if !KOVRA_RETAIL
        print(QEL_SL_TAG "%s() read error [%s]\n", "qel::sl::file_read", record->path);
#endif
        return -1;
    }
    return result;
}

// Unlike file_read, this writes directly through the access object on the calling thread, with no
// worker and no busy flag.
int64_t file_write(handle_t handle, const void* buffer, uint32_t count)
{
    file_handle_internal_t* record = live(handle);
    if (!record) return -1;
    file_log(handle, "write(sync)", count, record->path);
    if (!(file_flags(record) & FILE_FLAG_WRITE)) return -1;
    isl_file_access* access = os_access();
    return access ? access->write(handle, buffer, count) : -1;
}

// Refuses with -1 while an operation is in flight, since that operation depends on the position,
// and for compressed archive files. The tests and the move share one lock, so no transfer can
// start between them.
int64_t file_seek(handle_t handle, int64_t offset, int whence)
{
    file_handle_internal_t* record = live(handle);
    if (!record) return -1;
    record->lock.lock();
    const uint32_t flags = file_flags(record);
    if ((flags & FILE_FLAG_BUSY) || ((flags & FILE_FLAG_ARCHIVE) && (flags & FILE_FLAG_COMPRESSED)) ||
        record->handle != handle) {
        record->lock.unlock();
        return -1;
    }
    const uint64_t position = file_move_position(record, offset, whence);
    record->lock.unlock();
    return static_cast<int64_t>(position);
}

// A device file opened for reading reports the size taken at open. A file opened for writing is
// measured on the device at each call, because its size changes as it is written.
int64_t file_size(handle_t handle)
{
    file_handle_internal_t* record = live(handle);
    if (!record) return -1;
    const uint32_t flags = file_flags(record);
    if (flags & FILE_FLAG_READ) {
        if (!(flags & FILE_FLAG_ARCHIVE)) return static_cast<int64_t>(record->size_limit);
        csl_archive* archive = archive_from_handle(static_cast<handle_t>(record->device_word));
        return archive ? archive->get_file_size(record->file_index) : -1;
    }
    if (flags & FILE_FLAG_WRITE) {
        isl_file_access* access = os_access();
        return access ? access->size(handle) : -1;
    }
    return -1;
}

HRESULT file_close(handle_t handle)
{
    file_handle_internal_t* record = live(handle);
    if (!record) return E_FAIL;
    file_log(handle, "close(sync)", 0, record->path);
    // An operation in flight ends (or is abandoned) before the file goes: a worker must not
    // go on into a descriptor that is closed or a buffer its caller frees after this.
    if (flags_of(handle) & FILE_FLAG_BUSY) file_cancel(handle);
    // The flags are read again because the cancel above may have changed them.
    const uint32_t flags = flags_of(handle);
    // An archive entry has no OS file of its own, so releasing the record is the whole close.
    if (flags & FILE_FLAG_ARCHIVE) {
        file_handle_release(record);
        return 0;
    }
    // A record with neither READ nor WRITE has nothing open on the device: the result stays
    // E_FAIL, yet the record is still released.
    HRESULT result = E_FAIL;
    if (flags & (FILE_FLAG_READ | FILE_FLAG_WRITE)) {
        isl_file_access* access = os_access();
        result = access && access->close(handle) ? 0 : E_FAIL;
    }
    if (record->cache_entry) cache_close(record);
    file_handle_release(record);
    return result;
}

// Needs no record or handle, so it works even when no further file could be opened. A file missing
// from its archive root is reported absent without asking the device.
bool file_exists(const char* path)
{
    char normal[kFilePathSize];
    path_normalize(normal, path);
    handle_t archive = 0;
    int32_t file_id = -1;
    switch (lookup(normal, &archive, &file_id)) {
    case lookup_result::archive: return true;
    case lookup_result::missing: return false;
    case lookup_result::device: break;
    }
    isl_file_access* access = os_access();
    return access && access->exists(normal);
}

// Works on the device alone; the archive registry is not consulted.
bool file_remove(const char* path)
{
    char normal[kFilePathSize];
    path_normalize(normal, path);
    isl_file_access* access = os_access();
    return access && access->remove(normal);
}

bool directory_create(const char* path)
{
    char normal[kFilePathSize];
    path_normalize(normal, path);
    BOOL made;
    // The shared state selects the wide or the narrow Windows call. A path that cannot be
    // converted into the wide buffer fails before Windows is called.
    if (current_state()->wide_path) {
        char16_t wide[260];
        if (!file_wide_path(wide, normal)) return false;
        made = CreateDirectoryW(wide, nullptr);
    } else {
        made = CreateDirectoryA(normal, nullptr);
    }
    // A directory that is already there counts as success, so the call can be repeated.
    // GetLastError must directly follow the failed call, before anything else can overwrite the
    // code.
    return made || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool directory_remove(const char* path)
{
    char normal[kFilePathSize];
    path_normalize(normal, path);
    if (current_state()->wide_path) {
        char16_t wide[260];
        return file_wide_path(wide, normal) && RemoveDirectoryW(wide) != 0;
    }
    return RemoveDirectoryA(normal) != 0;
}

// ---- asynchronous operations ----

void file_handle_queue_transfer(file_handle_internal_t* record, file_async_worker* worker, uint32_t operation,
                                uint32_t count, void* buffer, file_callback_fn callback, uint64_t value,
                                uint32_t priority)
{
    // The caller enters with the record's lock held and this function releases it, so the caller
    // must not unlock again. Fields, callback and busy mark are all in place before the worker can
    // see the request.
    record->transferred = 0;
    record->request_size = count;
    record->buffer = buffer;
    // Callback slots are numbered one below the operations: a read is operation 4 in the name
    // table, so its callback goes into slot 3.
    file_handle_set_callback(record, operation - 1, callback, value);
    file_handle_begin_io(record);
    const handle_t handle = record->handle;
    record->lock.unlock();
    worker->request(handle, operation, priority);
}

namespace {

// Makes the record of an asynchronous open or create with its callback installed and its
// event reset; null after telling the callback TOOMANYFILES.
file_handle_internal_t* start_async(const char* normal, uint32_t method, file_callback_fn callback, uint64_t value,
                                    const char* log_name)
{
    file_handle_internal_t* record = file_handle_create(normal);
    if (!record) {
        // With no record there is no handle to give, so the callback gets 0. The operation is
        // method + 1: method 0, an open, reports operation 1.
        call(callback, 0, file_status(method + 1, FILE_STATE_READY, FILE_ERR_TOOMANYFILES), value);
        return nullptr;
    }
    record->lock.lock();
    file_handle_set_callback(record, method, callback, value);
    file_handle_begin_io(record);
    record->lock.unlock();
    file_log(record->handle, log_name, 0, record->path);
    return record;
}

// The common open: the record's handle, 0 when refused; *missing_handle gets the handle
// of a record that found its archive root without the file.
handle_t open_async(const char* path, file_callback_fn callback, uint64_t value, uint32_t priority, bool ex)
{
    char normal[kFilePathSize];
    path_normalize(normal, path);
    file_handle_internal_t* record = start_async(normal, 0, callback, value, "open(async)");
    if (!record) return 0;
    const handle_t handle = record->handle;

    handle_t archive = 0;
    int32_t file_id = -1;
    switch (lookup(record->path, &archive, &file_id)) {
    case lookup_result::device:
        // The handle is returned before the device has opened the file; success or failure is
        // known only once the worker completes the request.
        if (file_async_worker* worker = file_system().primary_worker()) {
            worker->request(handle, FILE_OP_OPEN, priority);
            return handle;
        }
        // Without a worker the open cannot be served: it ends as an open that failed.
        record->lock.lock();
        record->status = file_status(FILE_OP_OPEN, FILE_STATE_READY, FILE_ERR_CANNOTOPEN);
        file_handle_end_io(record);
        record->lock.unlock();
        call(callback, handle, record->status, value);
        file_handle_release(record);
        return 0;
    // An archive open needs no device access, so it completes here. The callback runs on the
    // calling thread before this function returns, that is, before the caller has received the
    // handle as a result.
    case lookup_result::archive: {
        const uint32_t status = file_status(FILE_OP_OPEN, FILE_STATE_READY, 0);
        record->lock.lock();
        file_handle_bind_archive(record, archive, static_cast<uint32_t>(file_id));
        record->status = status;
        // The busy state ends before the callback is called, so the callback can start a read on
        // the handle at once instead of being refused with NOTREADY.
        file_handle_end_io(record);
        record->lock.unlock();
        call(callback, handle, status, value);
        return handle;
    }
    case lookup_result::missing: break;
    }
    const uint32_t status = file_status(FILE_OP_OPEN, FILE_STATE_READY, FILE_ERR_NOEXISTFILE);
    record->lock.lock();
    record->status = status;
    file_handle_end_io(record);
    record->lock.unlock();
    // The ex form shows the callback which handle failed, the plain form passes 0. That handle is
    // good only during the callback, as the record is released right after it, and the function
    // itself still returns 0.
    call(callback, ex ? handle : 0, status, value);
    file_handle_release(record);
    return 0;
}

// Starts a read or write on the record's worker; 0, or E_FAIL after telling the callback.
HRESULT transfer_async(handle_t handle, void* buffer, uint32_t count, file_callback_fn callback, uint64_t value,
                       uint32_t priority, bool write)
{
    const uint32_t operation = write ? FILE_OP_WRITE : FILE_OP_READ;
    const uint32_t needed = write ? FILE_FLAG_WRITE : FILE_FLAG_READ;
    file_handle_internal_t* record = live(handle);
    uint32_t error = FILE_ERR_NOTOPENED;
    if (record) {
        const bool archive = (file_flags(record) & FILE_FLAG_ARCHIVE) != 0;
        file_log(handle, write ? "write(async)" : (archive ? "*read(async)" : "read(async)"), count, record->path);
        // The flags are read again under the lock, since another thread may have closed the file
        // or started an operation after the first look.
        record->lock.lock();
        const uint32_t flags = file_flags(record);
        if (record->handle == handle && (flags & needed) && !(flags & FILE_FLAG_BUSY)) {
            // Reads from archives have their own worker; device reads and all writes go to the
            // primary one.
            file_async_worker* worker = (!write && archive) ? file_system().archive_worker()
                                                            : file_system().primary_worker();
            if (worker) {
                // The lock is released inside this call, which is why this path returns without
                // unlocking.
                file_handle_queue_transfer(record, worker, operation, count, buffer, callback, value, priority);
                return 0;
            }
        } else if (record->handle == handle && (flags & needed)) {
            // NOTREADY means the file is open in the right mode but busy. A dead handle, the wrong
            // mode or an absent worker keeps NOTOPENED.
            error = FILE_ERR_NOTREADY;
        }
        record->lock.unlock();
    }
    // A refusal is reported twice: to the callback, on the calling thread, and by the return
    // value. A caller that cleans up in both places would do so twice.
    call(callback, handle, file_status(operation, FILE_STATE_READY, error), value);
    return E_FAIL;
}

}  // namespace

handle_t file_open_async(const char* path, file_callback_fn callback, uint64_t value, uint32_t priority)
{
    return open_async(path, callback, value, priority, false);
}

HRESULT file_open_async_ex(handle_t* out, const char* path, file_callback_fn callback, uint64_t value,
                           uint32_t priority)
{
    const handle_t handle = open_async(path, callback, value, priority, true);
    // The output is written on failure too, as 0, but only after the callback of an immediate
    // completion has already run.
    if (out) *out = handle;
    return handle ? 0 : E_FAIL;
}

handle_t file_creat_async(const char* path, file_callback_fn callback, uint64_t value, uint32_t priority)
{
    char normal[kFilePathSize];
    path_normalize(normal, path);
    file_async_worker* worker = file_system().primary_worker();
    file_handle_internal_t* record = start_async(normal, 1, callback, value, "creat(async)");
    if (!record) return 0;
    if (!worker) {
        // Without a worker the create cannot be served: it ends as a create that failed.
        record->lock.lock();
        record->status = file_status(FILE_OP_CREATE, FILE_STATE_READY, FILE_ERR_CANNOTOPEN);
        file_handle_end_io(record);
        record->lock.unlock();
        call(callback, record->handle, record->status, value);
        file_handle_release(record);
        return 0;
    }
    const handle_t handle = record->handle;
    worker->request(handle, FILE_OP_CREATE, priority);
    return handle;
}

HRESULT file_read_async(handle_t handle, void* buffer, uint32_t count, file_callback_fn callback, uint64_t value,
                        uint32_t priority)
{
    return transfer_async(handle, buffer, count, callback, value, priority, false);
}

HRESULT file_write_async(handle_t handle, const void* buffer, uint32_t count, file_callback_fn callback,
                         uint64_t value, uint32_t priority)
{
    // The cast only lets reads and writes share one buffer parameter.
    return transfer_async(handle, const_cast<void*>(buffer), count, callback, value, priority, true);
}

HRESULT file_close_async(handle_t handle, file_callback_fn callback, uint64_t value, uint32_t priority)
{
    file_handle_internal_t* record = live(handle);
    if (record) {
        // Waits for a running operation to finish, where file_close would cancel it. The call can
        // therefore block although it is asynchronous.
        if (file_flags(record) & FILE_FLAG_BUSY) file_handle_wait_io(record);
        const uint64_t me = file_current_thread_id();
        for (;;) {
            record->lock.lock_read();
            const bool same = record->handle == handle;
            const uint32_t flags = file_flags(record);
            const uint64_t runner = record->callback_thread;
            record->lock.unlock_read();
            // A callback may close its own file. The thread that runs it must not wait for it to
            // end, because that would never happen.
            if (!same || runner == me) break;
            // Once a cancel has marked the record, a callback that is merely queued is no longer
            // waited for, only one that is running.
            const uint32_t mask = (flags & FILE_FLAG_CANCEL_WAITING)
                                      ? uint32_t{FILE_FLAG_IN_CALLBACK}
                                      : uint32_t{FILE_FLAG_CALLBACK_PENDING | FILE_FLAG_IN_CALLBACK};
            if (!(flags & mask)) break;
            thread_sleep(0);
        }
        // Looked up again because a callback that ran during the wait may have closed the file.
        record = live(handle);
    }
    if (!record) {
        call(callback, handle, file_status(FILE_OP_CLOSE, FILE_STATE_READY, FILE_ERR_NOTOPENED), value);
        return E_FAIL;
    }
    file_log(handle, "close(async)", 0, record->path);
    record->lock.lock();
    record->callback_thread = 0;
    file_handle_begin_io(record);
    file_handle_set_callback(record, 2, callback, value);
    const uint32_t flags = file_flags(record);
    record->lock.unlock();

    file_async_worker* worker = file_system().primary_worker();
    // Device files are closed by the worker, which also reports the completion. An archive file
    // has nothing to close on the device and completes below on the calling thread.
    if (!(flags & FILE_FLAG_ARCHIVE) && (flags & (FILE_FLAG_READ | FILE_FLAG_WRITE)) && worker) {
        worker->request(handle, FILE_OP_CLOSE, priority);
        return 0;
    }
    const uint32_t status = file_status(FILE_OP_CLOSE, FILE_STATE_READY, 0);
    record->lock.lock();
    record->status = status;
    bool release_later = false;
    // When a callback of this file is still running, its record must outlive it. The flag hands
    // the release over to the end of that callback, and the direct release below is skipped.
    if (file_flags(record) & FILE_FLAG_IN_CALLBACK) {
        file_flags_set(record, FILE_FLAG_RELEASE_AFTER_CALLBACK);
        release_later = true;
    }
    file_handle_end_io(record);
    record->lock.unlock();
    call(callback, handle, status, value);
    if (!release_later) file_handle_release(record);
    return 0;
}

uint32_t file_get_status(handle_t handle)
{
    file_handle_internal_t* record = live(handle);
    if (!record) return 0;
    // A worker responsible for the record answers for it; otherwise the status last stored in the
    // record is returned. A dead handle gives 0.
    if (file_async_worker* worker = file_worker_for(record)) return worker->get_status(handle);
    record->lock.lock_read();
    const uint32_t status = record->handle == handle ? record->status : 0;
    record->lock.unlock_read();
    return status;
}

// Returns 0 after a wait, 1 when there was nothing to wait for and E_FAIL for a dead handle. It
// does not tell how the operation ended; file_get_status does.
HRESULT file_wait(handle_t handle)
{
    file_handle_internal_t* record = live(handle);
    if (!record) return E_FAIL;
    record->lock.lock_read();
    const bool busy = record->handle == handle && (file_flags(record) & FILE_FLAG_BUSY);
    record->lock.unlock_read();
    if (!busy) return 1;
    file_handle_wait_io(record);
    return 0;
}

HRESULT file_cancel(handle_t handle)
{
    file_handle_internal_t* record = live(handle);
    if (!record) return E_FAIL;
    const uint64_t me = file_current_thread_id();
    // The file is idle and no callback of it runs when the cancel returns. A callback waited for
    // below may have started the file's next operation (an open completion that starts the
    // read), and the end of that callback clears the cancel's mark with its own flags: that
    // operation is cancelled in turn (or, when it has completed already, its queued callback is
    // marked to be dropped), or its completion would come after the cancel, and a close would
    // wait for a callback that the caller may be keeping from running.
    for (;;) {
        while (flags_of(handle) & FILE_FLAG_BUSY) {
            file_async_worker* worker = file_worker_for(record);
            if (!worker || worker->cancel(handle) < 0) return E_FAIL;
            const uint32_t flags = flags_of(handle);
            if (!(flags & FILE_FLAG_IN_USE)) return E_FAIL;
            // Between its queueing and its worker's request the operation has no request to
            // cancel yet: the busy flag's event tells when it has ended.
            if (flags & FILE_FLAG_BUSY) thread_sleep(0);
        }
        // The first pass looks for a queued or a running callback. If it finds one, it sets the
        // cancel mark and narrows the mask: to a running callback, or to nothing when this thread
        // is the one running it. A callback that is only queued thus costs one extra pass: it is
        // marked, the second pass finds none running, and the loop ends.
        uint32_t mask = FILE_FLAG_CALLBACK_PENDING | FILE_FLAG_IN_CALLBACK;
        for (;;) {
            record->lock.lock();
            if (record->handle != handle || !(file_flags(record) & mask)) {
                record->lock.unlock();
                break;
            }
            file_flags_set(record, FILE_FLAG_CANCEL_WAITING);
            mask = record->callback_thread == me ? 0u : uint32_t{FILE_FLAG_IN_CALLBACK};
            record->lock.unlock();
            thread_sleep(0);
        }
        record->lock.lock_read();
        const uint32_t flags = file_flags(record);
        // Go round again if a new operation is in flight, or if a callback is queued or running
        // without the cancel mark, which means it belongs to an operation started after the
        // marking.
        const bool again = record->handle == handle &&
                           ((flags & FILE_FLAG_BUSY) ||
                            ((flags & (FILE_FLAG_CALLBACK_PENDING | FILE_FLAG_IN_CALLBACK)) &&
                             !(flags & FILE_FLAG_CANCEL_WAITING)));
        record->lock.unlock_read();
        if (!again) return 0;
    }
}

bool file_is_cancelling(handle_t handle) { return (flags_of(handle) & FILE_FLAG_CANCEL_WAITING) != 0; }

namespace {

const char* operation_name(uint32_t op)
{
    static const char* const names[] = {"OPEN", "CREATE", "CLOSE", "READ", "WRITE", "PRELOAD"};
    // Operations count from 1, so 4 gives names[3], READ, while 0 and 7 give UNKNOWN.
    return op >= 1 && op <= 6 ? names[op - 1] : "UNKNOWN";
}

const char* state_name(uint32_t state)
{
    static const char* const names[] = {"READY", "PENDING", "BUSY", "ABORT"};
    return state >= 1 && state <= 4 ? names[state - 1] : "UNKNOWN";
}

const char* error_name(uint32_t error)
{
    static const char* const names[] = {"UNKNOWN",   "NOEXISTFILE", "TOOMANYFILES", "ALREADYOPENED", "CANNOTOPEN",
                                        "NOTOPENED", "NOTREADY",    "READERROR",    "WRITEERROR",    "ABORT",
                                        "NOBLK",     "NOPLAYGOENT", "EICV"};
    if (error == 0) return "NOERROR";
    // Error codes start at 0x80: 0x86 gives names[6], NOTREADY. The upper bound 0x8C matches the
    // thirteenth and last name, so a new name needs a new bound.
    return error >= 0x80 && error <= 0x8C ? names[error - 0x80] : "UNKWOWN";
}

}  // namespace

HRESULT file_status_format(char* buffer, uint32_t size, handle_t handle, uint32_t status)
{
    const char* path = file_get_path(handle);
    // A status packs the operation in bits 16 to 23, the state in bits 8 to 15 and the error in
    // bits 0 to 7. For example 0x040186 prints as READ:READY:NOTREADY.
    snprintf(buffer, static_cast<int32_t>(size), "[%s:%s:%s] %s", operation_name(status >> 16 & 0xFF),
             state_name(status >> 8 & 0xFF), error_name(status & 0xFF), path);
    return path ? 0 : E_FAIL;
}

HRESULT file_status_format(char* buffer, handle_t handle, uint32_t status)
{
    // No size is asked for, so the caller's buffer must hold 1024 bytes.
    return file_status_format(buffer, 1024, handle, status);
}

// ---- per-handle settings and queries ----

uint32_t file_get_kind(handle_t handle)
{
    // Gives 0 for a dead handle, 1 for a device file, 2 for an archive file and 3 for a file of an
    // archive in memory.
    file_handle_internal_t* record = live(handle);
    if (!record) return 0;
    const uint32_t flags = file_flags(record);
    if (!(flags & FILE_FLAG_ARCHIVE)) return 1;
    return (flags & FILE_FLAG_ON_MEMORY) ? 3 : 2;
}

const char* file_get_path(handle_t handle)
{
    // The text belongs to the record, so the pointer must not be kept beyond the close of the
    // handle.
    file_handle_internal_t* record = live(handle);
    return record ? record->path : nullptr;
}

void file_set_unchunked(handle_t handle) { change_flags(handle, FILE_FLAG_UNCHUNKED, 0); }
bool file_is_unchunked(handle_t handle) { return (flags_of(handle) & FILE_FLAG_UNCHUNKED) != 0; }
void file_set_marker(handle_t handle) { change_flags(handle, FILE_FLAG_MARKER, 0); }
void file_clear_marker(handle_t handle) { change_flags(handle, 0, FILE_FLAG_MARKER); }
bool file_has_marker(handle_t handle) { return (flags_of(handle) & FILE_FLAG_MARKER) != 0; }

void file_set_device_error(handle_t handle, uint32_t code)
{
    if (file_handle_internal_t* record = live(handle)) record->device_error = code;
}

uint32_t file_get_device_error(handle_t handle)
{
    file_handle_internal_t* record = live(handle);
    return record ? record->device_error : 0;
}

isl_file_access* file_access_get() { return os_access(); }

isl_file_access* file_access_set(isl_file_access* access)
{
    // The exchange is atomic and returns the former object, so a caller can put it back later.
    // Operations fetch the object at each call, so the new one also receives calls for handles
    // opened before the swap.
    isl_file_access** field = &file_system().os_access();
    return __atomic_exchange_n(field, access, __ATOMIC_ACQ_REL);
}

HRESULT file_get_current_request(file_request_info_t* out, bool archive_worker)
{
    const file_system_view fs = file_system();
    file_async_worker* worker = archive_worker ? fs.archive_worker() : fs.primary_worker();
    if (!worker || !out) return E_FAIL;
    // The worker can move on at any moment, so its current handle is loaded once and then checked.
    // An idle worker, with handle 0, gives E_FAIL.
    const handle_t handle = __atomic_load_n(&worker->current, __ATOMIC_ACQUIRE);
    file_handle_internal_t* record = handle ? live(handle) : nullptr;
    if (!record) return E_FAIL;
    record->lock.lock_read();
    out->size = record->request_size;
    out->transferred = record->transferred;
    out->status = record->status;
    out->flags = file_flags(record);
    std::memcpy(out->path, record->path, sizeof out->path);
    record->lock.unlock_read();
    // Replaces the status copied from the record with the worker's own, asked for after the
    // record's lock is released.
    out->status = worker->get_status(handle);
    return 0;
}

uint32_t file_work_in_flight()
{
    const file_system_view fs = file_system();
    // Without the record block the shared state is not set up, and nothing can be in flight.
    if (!fs.record_block()) return 0;
    // Read from what the shared state already describes, in the order a chain moves on, so
    // that no step slips between two looks: an operation marks its record busy before it takes
    // a request; its completion marks the callback pending under the same lock that clears
    // busy, and a callback that starts another operation marks that record busy before its own
    // pending mark is cleared. A close frees its record before its request goes back to the
    // free list, so the workers are looked at after the records. The callback queue counts an
    // entry until its callback has returned (one that closed its own file marks no record).
    uint32_t work = 0;
    // One operation can be counted more than once: a read being served adds 1 for its busy record
    // and 1 for its request. The total is therefore good for a test against zero, not as a number
    // of operations.
    constexpr uint32_t kUnderWay = FILE_FLAG_BUSY | FILE_FLAG_CALLBACK_PENDING | FILE_FLAG_IN_CALLBACK;
    for (uint32_t i = 0; i < fs.record_count(); ++i)
        if (file_flags(fs.record(i)) & kUnderWay) ++work;
    for (file_async_worker* worker : {fs.primary_worker(), fs.archive_worker()}) {
        if (!worker) continue;
        // Requests taken from the free list and not yet given back.
        worker->free_list.lock.lock();
        const uint64_t free = worker->free_list.count;
        worker->free_list.lock.unlock();
        // With 64 requests in the pool and 61 on the free list, 3 are in use.
        work += uint32_t(worker->request_count() - free);
    }
    fs.callback_lock().lock();
    work += fs.callback_count();
    fs.callback_lock().unlock();
    return work;
}

}  // namespace sl
}  // namespace qel
