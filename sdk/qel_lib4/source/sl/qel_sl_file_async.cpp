// The asynchronous file workers: each keeps six priority levels of new requests and of
// continued reads, and carries out one request at a time on its own thread through the
// file access object that the shared state holds for it.
#include <cstring>
#include <new>

#include "sl/qel_sl_file.h"
#include "sl/qel_sl_filecache_hooks.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_printf.h"
#include "sl/qel_sl_thread.h"
#include "sl/qel_sl_time.h"
#include "qel_sl_file_internal.h"

namespace qel {
namespace sl {

namespace {

// Runs file operations on worker threads so that callers need not wait for the device.
// file_async_worker::request takes a request from the free list, ties it to the record through
// request_index, queues it by level and releases the semaphore. worker_loop takes it, marks it
// busy, calls the access object and then either queues it again for the next piece of a read or
// completes the record and returns the request to the free list. Taking a request and marking it
// busy happen under the worker's section, so cancel finds a request either still waiting or
// already being served, and treats the two differently.
uint32_t g_worker_counter = 0;  // names the workers in the order they are made

// Adds at the tail, so a list is served in the order it was filled. The next link is cleared
// before the request becomes last, which keeps the chain ended by null.
void list_append(file_request_list_t* list, file_request_t* request)
{
    request->next = nullptr;
    list->lock.lock();
    if (list->last)
        list->last->next = request;
    else
        list->first = request;
    list->last = request;
    ++list->count;
    list->lock.unlock();
}

// Takes from the head and returns null when the list is empty.
file_request_t* list_take(file_request_list_t* list)
{
    list->lock.lock();
    file_request_t* request = list->first;
    if (request) {
        list->first = request->next;
        // Taking the only request must also clear last; otherwise the next list_append would link
        // behind a request that has left the list, and first would stay null.
        if (!list->first) list->last = nullptr;
        --list->count;
        request->next = nullptr;
    }
    list->lock.unlock();
    return request;
}

double milliseconds_now()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * current_state()->milliseconds_per_count;
}

int worker_loop(void* argument);

// The handle being served, read by file_get_current_request on other threads.
void set_current(file_async_worker* worker, handle_t handle)
{
    __atomic_store_n(&worker->current, handle, __ATOMIC_RELEASE);
}

}  // namespace

file_async_worker* file_worker_for(const file_handle_internal_t* record)
{
    const file_system_view fs = file_system();
    return (file_flags(record) & FILE_FLAG_ARCHIVE) ? fs.archive_worker() : fs.primary_worker();
}

// Builds a worker whose thread starts at once, or returns null after undoing the earlier steps
// when memory runs out. The worker keeps the address of the access field, not the object, because
// worker_loop reads the field anew for each request.
file_async_worker* file_async_worker::make(isl_file_access** access, uint32_t request_count)
{
    isl_allocator* allocator = current_state()->allocator;
    void* memory = allocator->allocate(sizeof(file_async_worker), 16);
    if (!memory) return nullptr;
    // Zeroed memory gives the starting state: each list has null ends and a count of 0, and quit
    // is 0.
    std::memset(memory, 0, sizeof(file_async_worker));
    auto* worker = new (memory) file_async_worker;
    worker->access = access;
    critical_section_initialize(&worker->section);
    semaphore_create(&worker->semaphore, 0);

    char name[128];
    snprintf(name, sizeof name, "qel::file_async(%d)", static_cast<int>(g_worker_counter++));

    // The 16 bytes in front hold the count word at byte 8 and keep the requests 16-byte aligned.
    // For 100 requests this makes 16 + 100 * 24 = 2416 bytes.
    const uint64_t bytes = 16 + uint64_t{request_count} * sizeof(file_request_t);
    auto* array = static_cast<uint8_t*>(allocator->allocate(static_cast<uint32_t>(bytes), 16));
    if (!array) {
        semaphore_destroy(worker->semaphore);
        critical_section_finalize(&worker->section);
        allocator->free(worker);
        return nullptr;
    }
    std::memset(array, 0, bytes);
    // The count word sits right before the first request.
    reinterpret_cast<uint64_t*>(array)[1] = request_count;
    worker->requests = reinterpret_cast<file_request_t*>(array + 16);
    // The loop runs from the highest index down to 0, so the last element of the array is the
    // first one handed out.
    for (uint32_t i = request_count; i-- > 0;) list_append(&worker->free_list, new (&worker->requests[i]) file_request_t{});

    // The thread starts last because worker_loop uses the semaphore, the lists and the requests
    // immediately.
    thread_create(&worker->thread, worker_loop, worker, name, ~0ull, THREAD_PRIORITY_NORMAL, 262144);
    return worker;
}

// Ends the thread and frees the worker; null is accepted. The loop leaves only when it finds its
// queues empty, so requests already queued are finished first and this call waits for them.
void file_async_worker::destroy(file_async_worker* worker)
{
    if (!worker) return;
    // The flag must be set before the semaphore is released: the extra count wakes the loop once
    // more with nothing queued, and that pass has to see quit.
    __atomic_store_n(&worker->quit, 1u, __ATOMIC_RELEASE);
    semaphore_release(worker->semaphore, 1);
    thread_join(worker->thread);
    isl_allocator* allocator = current_state()->allocator;
    // The allocation starts 16 bytes before the first request, at the words that hold the count.
    allocator->free(reinterpret_cast<uint8_t*>(worker->requests) - 16);
    semaphore_destroy(worker->semaphore);
    critical_section_finalize(&worker->section);
    allocator->free(worker);
}

// Indices count from 1, so that 0 in a record can mean that it has no request. Both 0 and an index
// past the end give null.
file_request_t* file_async_worker::get_request(uint32_t index)
{
    if (index == 0 || index > request_count()) return nullptr;
    return &requests[index - 1];
}

// Replaces the state in bits 8 to 15, clears the low byte and keeps the upper 16 bits. With state
// 1, 0x00030405 becomes 0x00030100.
void file_async_worker::set_request_state(file_request_t* request, uint32_t state)
{
    request->lock.lock();
    request->status = (request->status & 0xFFFF0000u) | (state & 0xFF) << 8;
    request->lock.unlock();
}

// Queues one operation for a handle and returns without waiting for its result. A handle without a
// record is ignored, and nothing is queued or reported.
void file_async_worker::request(handle_t handle, uint32_t operation, uint32_t priority)
{
    file_handle_internal_t* record = file_handle_lookup(handle);
    if (!record) return;
    // Six levels exist; anything beyond the last is served at the last.
    if (priority >= kFilePriorityLevels) priority = kFilePriorityLevels - 1;

    file_request_t* request = list_take(&free_list);
    if (!request) {
        // With the free list empty, the caller spins until the worker gives a request back. After
        // 3000 ms each further failed try calls break_to_debugger, but the loop itself does not
        // give up.
        const double start = milliseconds_now();
        spin_backoff backoff;
        while (!(request = list_take(&free_list))) {
            if (milliseconds_now() - start > 3000.0) break_to_debugger();
            backoff.pause();
        }
    }
    const uint32_t status = file_status(operation, FILE_STATE_PENDING, 0);
    request->lock.lock();
    request->handle = handle;
    request->cancel = 0;
    request->status = status;
    request->lock.unlock();

    // The record must carry the status and the index before the request is queued. If the worker
    // could finish first, these lines would overwrite the final status with pending and leave an
    // index to a request that has ended.
    record->lock.lock();
    record->status = status;
    // Element 4 of the array is stored as 5, and get_request(5) leads back to element 4.
    record->request_index = static_cast<uint32_t>(request - requests) + 1;
    record->lock.unlock();

    EnterCriticalSection(&section);
    list_append(&fresh[priority], request);
    LeaveCriticalSection(&section);
    // The count is added after the request is in its list, so the pass it wakes has something to
    // take.
    semaphore_release(semaphore, 1);
}

// Stops the request of a handle. Returns 1 when the handle has no request, E_FAIL for a close,
// which cannot be cancelled, and 0 otherwise. What happens depends on how far the worker has come,
// so the state is read under the section and the request's lock.
HRESULT file_async_worker::cancel(handle_t handle)
{
    file_handle_internal_t* record = file_handle_lookup(handle);
    if (!record) return 1;
    record->lock.lock_read();
    const bool same = record->handle == handle;
    const uint32_t index = record->request_index;
    record->lock.unlock_read();
    if (!same) return 1;
    EnterCriticalSection(&section);
    file_request_t* request = get_request(index);
    if (request) request->lock.lock();
    // The request may have ended (and served another handle) since the index was read.
    if (request && request->handle != handle) {
        request->lock.unlock();
        request = nullptr;
    }
    if (!request) {
        LeaveCriticalSection(&section);
        return 1;
    }
    const uint32_t operation = request->status >> 16 & 0xFF;
    const uint32_t state = request->status >> 8 & 0xFF;
    if (operation == FILE_OP_CLOSE) {
        request->lock.unlock();
        LeaveCriticalSection(&section);
        return E_FAIL;
    }
    // The worker holds the request, so it is only marked. A read stops before its next piece; any
    // other operation runs to its end and loses its callback. Either way the record's I/O ends,
    // which lets the wait below return.
    if (state == FILE_STATE_BUSY) {
        request->cancel = 1;
        request->lock.unlock();
        LeaveCriticalSection(&section);
        file_handle_wait_io(record);
        return 0;
    }
    // The request stays in its queue, as this code does not unlink it. The abort state tells
    // worker_loop to do no more than return it to the free list, so the record's I/O has to be
    // ended here.
    if (state == FILE_STATE_PENDING) {
        const uint32_t status = file_status(operation, FILE_STATE_ABORT, FILE_ERR_ABORT);
        request->status = status;
        request->lock.unlock();
        LeaveCriticalSection(&section);
        record->lock.lock();
        // No lock was held for a moment, so the record may already serve another handle, whose
        // status must not be touched.
        if (record->handle == handle) {
            record->status = status;
            file_handle_end_io(record);
        }
        record->lock.unlock();
        return 0;
    }
    // In the remaining states the mark goes on the record as well:
    // file_handle_internal_t::callback and the callback thread both look at the cancelled flag and
    // then leave out the caller's function.
    request->cancel = 1;
    request->lock.unlock();
    LeaveCriticalSection(&section);
    record->lock.lock();
    if (record->handle == handle) file_flags_set(record, FILE_FLAG_CANCELLED);
    record->lock.unlock();
    return 0;
}

// Returns the live status of the request while the record has one, and the status kept in the
// record after that. An unknown handle, or one whose record now serves another handle, gives 0.
uint32_t file_async_worker::get_status(handle_t handle)
{
    file_handle_internal_t* record = file_handle_lookup(handle);
    if (!record) return 0;
    uint32_t status = 0;
    record->lock.lock_read();
    if (record->handle == handle) {
        status = record->status;
        if (file_request_t* request = get_request(record->request_index)) {
            request->lock.lock();
            status = request->status;
            request->lock.unlock();
        }
    }
    record->lock.unlock_read();
    return status;
}

namespace {

// The request left unfinished: its status says aborted and its record's I/O ends; no callback.
void abort_request(file_handle_internal_t* record, handle_t handle, uint32_t operation)
{
    if (!record) return;
    record->lock.lock();
    if (record->handle == handle) {
        record->status = file_status(operation, FILE_STATE_READY, FILE_ERR_ABORT);
        file_handle_end_io(record);
    }
    record->lock.unlock();
}

// A nonzero device error is more exact than the general code and replaces it.
uint32_t device_error_or(const file_handle_internal_t* record, uint32_t code)
{
    return record->device_error ? record->device_error : code;
}

// What worker_loop remembers from one pass to the next. skip_wait stands for a semaphore count
// that a requeued read did not get; the other two time the delay of background requests.
struct worker_state {
    bool skip_wait = false;
    bool background_timer = false;
    double background_start = 0;
};

// The first request by level, continuations before new requests; its level in *level.
file_request_t* take_next(file_async_worker* worker, uint32_t* level)
{
    // The caller holds the section. On return with null, the level equals kFilePriorityLevels and
    // must not be used as an index.
    for (*level = 0; *level < kFilePriorityLevels; ++*level) {
        if (file_request_t* r = list_take(&worker->continuation[*level])) return r;
        if (file_request_t* r = list_take(&worker->fresh[*level])) return r;
    }
    return nullptr;
}

// Puts a request back on the continuation list of its level.
void requeue(file_async_worker* worker, file_request_t* request, uint32_t level)
{
    // This adds no semaphore count, so the caller must release the semaphore or set skip_wait, or
    // the request could stay unserved. Queuing at the tail lets several long reads of one level
    // take turns piece by piece.
    EnterCriticalSection(&worker->section);
    list_append(&worker->continuation[level], request);
    LeaveCriticalSection(&worker->section);
}

// Reads one piece of a read request; the error code, or 0.
uint32_t read_piece(file_handle_internal_t* record, isl_file_access* access, bool* aborted)
{
    // A record with a cache entry is read through the cache, whatever its other flags say.
    if (record->cache_entry) {
        const int64_t got = cache_read(record, true);
        if (got < 0) return device_error_or(record, FILE_ERR_READERROR);
        record->transferred += static_cast<uint64_t>(got);
        return 0;
    }
    // An archive read asks for the entire request in one call. The result -2 means that it was
    // aborted, which the loop handles apart from other negative results.
    if (file_flags(record) & FILE_FLAG_ARCHIVE) {
        const uint64_t position = record->position;
        const int64_t got = access->read_at(record->handle, record->buffer, record->request_size, position);
        if (got == -2) {
            *aborted = true;
            return FILE_ERR_ABORT;
        }
        if (got < 0) return device_error_or(record, FILE_ERR_READERROR);
        record->transferred += static_cast<uint64_t>(got);
        return 0;
    }
    // The upper bound for unchunked files is the largest value that the 32-bit size argument below
    // can hold.
    uint64_t piece = (file_flags(record) & FILE_FLAG_UNCHUNKED) ? 4294967295ull : kFileReadPiece;
    // Both remainders stop at 0, since the unsigned subtraction would otherwise wrap to a huge
    // size.
    const uint64_t wanted = record->request_size > record->transferred ? record->request_size - record->transferred : 0;
    const uint64_t left = record->size_limit > record->transferred ? record->size_limit - record->transferred : 0;
    // The piece is the smallest of the three bounds. A read of 600000 bytes, with no tighter size
    // limit, goes in pieces of 262144, 262144 and 75712.
    if (wanted < piece) piece = wanted;
    if (left < piece) piece = left;
    const uint32_t rate = current_debug() ? current_debug()->read_rate : 0;
    const uint64_t start = rate ? read_rate_now() : 0;
    const int64_t got = access->read_at(record->handle, static_cast<uint8_t*>(record->buffer) + record->transferred,
                                        static_cast<uint32_t>(piece), record->position);
    if (rate) read_rate_wait(start, static_cast<uint32_t>(piece));
    if (got < 0) return device_error_or(record, FILE_ERR_READERROR);
    record->transferred += static_cast<uint64_t>(got);
    return 0;
}

// Each pass serves one request or one piece of a read, and then chooses again by level, so an
// urgent request waits for at most the operation in progress. It returns only when no request is
// left and quit is set.
int worker_loop(void* argument)
{
    auto* worker = static_cast<file_async_worker*>(argument);
    worker_state ws;
    for (;;) {
        // A requeued read has no count of its own. If the pass that skips the wait takes another
        // request instead, that request's unused count later wakes the loop for the read.
        if (!ws.skip_wait) semaphore_wait(worker->semaphore);
        ws.skip_wait = false;

        EnterCriticalSection(&worker->section);
        uint32_t level = 0;
        file_request_t* request = take_next(worker, &level);
        if (!request) {
            LeaveCriticalSection(&worker->section);
            if (__atomic_load_n(&worker->quit, __ATOMIC_ACQUIRE)) return 0;
            continue;
        }
        request->lock.lock();
        const uint32_t old = request->status;
        const uint32_t operation = old >> 16 & 0xFF;
        request->status = file_status(operation, FILE_STATE_BUSY, 0);
        const handle_t handle = request->handle;
        const bool cancelled = request->cancel != 0;
        request->lock.unlock();
        LeaveCriticalSection(&worker->section);

        // cancel has already ended the record's I/O, so the record is left alone and only the
        // request is returned.
        if ((old >> 8 & 0xFF) == FILE_STATE_ABORT) {
            list_append(&worker->free_list, request);
            continue;
        }
        file_handle_internal_t* record = file_handle_lookup(handle);
        if (cancelled) {
            set_current(worker, 0);
            abort_request(record, handle, operation);
            list_append(&worker->free_list, request);
            continue;
        }
        set_current(worker, handle);
        if (!record) {
            list_append(&worker->free_list, request);
            continue;
        }
        isl_file_access* access = *worker->access;
        // Without this reset, device_error_or would report an error left by an earlier operation.
        record->device_error = 0;

        // Background requests run after 1000 ms in which no other kind was served. The first one
        // starts the timer and goes back to its queue; an ordinary request stops the timer. If one
        // is served at 600 ms and the background request returns at 601 ms, it runs from 1601 ms
        // on.
        if (file_flags(record) & FILE_FLAG_BACKGROUND) {
            if (!ws.background_timer) {
                ws.background_timer = true;
                ws.background_start = milliseconds_now();
                request->lock.lock();
                // The old status is put back so that cancel again sees a waiting request and not a
                // busy one.
                request->status = old;
                request->lock.unlock();
                requeue(worker, request, level);
                semaphore_release(worker->semaphore, 1);
                continue;
            }
            // Shutdown lifts the delay, as the thread cannot end while a request is still queued.
            const bool quitting = __atomic_load_n(&worker->quit, __ATOMIC_ACQUIRE) != 0;
            if (milliseconds_now() - ws.background_start < 1000.0 && !quitting) {
                thread_sleep(0);
                request->lock.lock();
                request->status = old;
                request->lock.unlock();
                requeue(worker, request, level);
                semaphore_release(worker->semaphore, 1);
                continue;
            }
        } else {
            ws.background_timer = false;
        }

        uint32_t error = 0;
        bool aborted = false;
        bool continues = false;
        switch (operation) {
        case FILE_OP_OPEN:
            // A background open asks first whether the file exists, so a missing file gets its own
            // error code.
            if ((file_flags(record) & FILE_FLAG_BACKGROUND) && !access->exists(record->path)) {
                error = FILE_ERR_NOEXISTFILE;
            } else if (!access->open(record->path, handle)) {
                error = device_error_or(record, FILE_ERR_CANNOTOPEN);
            } else {
                const int64_t size = access->size(handle);
                record->lock.lock();
                record->size_limit = static_cast<uint64_t>(size);
                file_flags_set(record, FILE_FLAG_READ);
                record->lock.unlock();
                if (!(file_flags(record) & FILE_FLAG_ARCHIVE)) cache_open(record);
            }
            break;
        case FILE_OP_CREATE:
            if (!access->create(record->path, handle)) {
                error = device_error_or(record, FILE_ERR_CANNOTOPEN);
            } else {
                record->lock.lock();
                file_flags_set(record, FILE_FLAG_WRITE);
                record->size_limit = 0;
                record->lock.unlock();
                cache_invalidate(record);
            }
            break;
        case FILE_OP_CLOSE:
            // The read and write flags are set only when an open or a create succeeded, so a file
            // that never opened is not closed on the access object.
            if (file_flags(record) & (FILE_FLAG_READ | FILE_FLAG_WRITE)) {
                access->close(handle);
                if (!(file_flags(record) & FILE_FLAG_ARCHIVE)) cache_close(record);
            }
            break;
        case FILE_OP_READ:
        case FILE_OP_PRELOAD:
            // Preloading goes through the cache alone and fails for a record without a cache
            // entry.
            if (operation == FILE_OP_PRELOAD && !record->cache_entry) {
                error = FILE_ERR_UNKNOWN;
                break;
            }
            if (operation == FILE_OP_PRELOAD) {
                const int64_t got = cache_read(record, false);
                if (got < 0)
                    error = device_error_or(record, FILE_ERR_READERROR);
                else
                    record->transferred += static_cast<uint64_t>(got);
            } else {
                const uint64_t before = record->transferred;
                error = read_piece(record, access, &aborted);
                // A piece that delivered nothing ends the read: asking again would never end.
                if (record->transferred == before) break;
            }
            // A read goes on while bytes are still wanted and the end of the file is not reached.
            // After 262144 of 600000 bytes it continues; at 600000 it is complete.
            if (!error && record->transferred < record->request_size &&
                (operation == FILE_OP_PRELOAD ? record->transferred : record->position) < record->size_limit)
                continues = true;
            break;
        case FILE_OP_WRITE: {
            const int64_t put = access->write(handle, record->buffer, record->request_size);
            if (put < 0) error = device_error_or(record, FILE_ERR_WRITEERROR);
            break;
        }
        default: break;
        }

        if (aborted) {
            set_current(worker, 0);
            abort_request(record, handle, operation);
            list_append(&worker->free_list, request);
            continue;
        }
        if (continues) {
            request->lock.lock();
            // This is where a cancel that came during a piece takes effect. abort_request sets the
            // event that the cancelling thread waits for.
            if (request->cancel) {
                request->lock.unlock();
                set_current(worker, 0);
                abort_request(record, handle, operation);
                list_append(&worker->free_list, request);
                continue;
            }
            request->status = file_status(operation, FILE_STATE_PENDING, 0);
            request->lock.unlock();
            requeue(worker, request, level);
            ws.skip_wait = true;
            continue;
        }

        const uint32_t status = file_status(operation, FILE_STATE_READY, error);
        set_current(worker, 0);
        request->lock.lock();
        // The operation was cancelled but ran to its end. Only the caller's function is removed;
        // the completion below still has to run, because it sets the event.
        if (request->cancel) {
            record->lock.lock();
            record->callback_fn = nullptr;
            record->lock.unlock();
        }
        request->lock.unlock();
        // The record's completion publishes the ready status; the request says so only after.
        record->callback(operation - 1, status);
        request->lock.lock();
        request->status = status;
        request->lock.unlock();
        // The callback may have released the record already. A second release would put it in the
        // free queue twice, so the handle is compared first.
        if (operation == FILE_OP_CLOSE) {
            record->lock.lock_read();
            const bool still_ours = record->handle == handle;
            record->lock.unlock_read();
            if (still_ours) file_handle_release(record);
        }
        // The request goes back last, since another caller may take it at once and every write to
        // it must be over by then.
        list_append(&worker->free_list, request);
    }
}

}  // namespace

}  // namespace sl
}  // namespace qel
