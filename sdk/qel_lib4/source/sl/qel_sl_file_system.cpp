// The file system's records and threads: the open-file records and their free queue, the
// SDK semaphores and events, completion delivery and the callback thread, and the start and
// end of the whole file system.
#include <cstring>
#include <new>

#include "platform/file_io.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_filecache_hooks.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_printf.h"
#include "sl/qel_sl_string.h"
#include "sl/qel_sl_thread.h"
#include "qel_sl_file_internal.h"

namespace qel {
namespace sl {

namespace {

// Owns a fixed set of open-file records and callback entries, cut from one memory block, and
// brings the end of each operation to the caller. file_handle_create takes a record from the free
// queue and gives it a handle, and file_handle_release undoes both. When a worker finishes,
// file_handle_internal_t::callback ends the record's I/O and then runs the caller's function
// itself or passes it in an entry to the callback thread. file_system_initialize must come before
// the rest, and file_system_finalize ends the workers before the callback thread, so that their
// last completions are still delivered.
constexpr const char* kFileSystemPath = "sdk/qel_lib4/source/sl/qel_sl_file_system";
constexpr const char* kEventPath = "sdk/qel_lib4/include/sl/implement/qel_sl_implement_event_w64";
constexpr const char* kSemaphorePath = "sdk/qel_lib4/include/sl/implement/qel_sl_implement_semaphore";

constexpr uint32_t kTagSemaphore = 0x4D455348;  // "HSEM"
constexpr uint32_t kTagEvent = 0x54564548;      // "HEVT"

// The object behind a semaphore or event handle.
struct sync_object_t {
    uint32_t tag;
    uint32_t reserved;
    HANDLE system;
};
static_assert(sizeof(sync_object_t) == 16);

// Takes over the system handle: when the object or its SDK handle cannot be made, the system
// handle is closed here and *out is 0.
handle_t* sync_create(handle_t* out, uint32_t tag, uint32_t type, HANDLE system)
{
    *out = 0;
    if (!system) return out;
    auto* object = static_cast<sync_object_t*>(mem_alloc(sizeof(sync_object_t), 16));
    if (!object) {
        CloseHandle(system);
        return out;
    }
    object->tag = tag;
    object->reserved = 0;
    object->system = system;
    handle_create(out, object, type);
    if (*out == 0) {
        CloseHandle(system);
        mem_free(object);
    }
    return out;
}

// A handle that no longer leads to an object is ignored.
void sync_destroy(handle_t handle, uint32_t type)
{
    auto* object = static_cast<sync_object_t*>(handle_get(handle, type));
    if (!object) return;
    CloseHandle(object->system);
    mem_free(object);
    handle_release(handle);
}

// The system handle of a live event, or null after the check stopped.
HANDLE event_system(handle_t handle, int line)
{
    auto* object = static_cast<sync_object_t*>(handle_get(handle, HANDLE_TYPE_EVENT));
    if (!object) {
        check_failed(check_kind::NRETAIL_ASSERT, kEventPath, line);
        return nullptr;
    }
    return object->system;
}

}  // namespace

// ---- semaphores and events ----

handle_t* semaphore_create(handle_t* out, int32_t initial_count)
{
    return sync_create(out, kTagSemaphore, HANDLE_TYPE_SEMAPHORE,
                       CreateSemaphoreA(nullptr, initial_count, 2147483647, nullptr));
}

void semaphore_destroy(handle_t handle) { sync_destroy(handle, HANDLE_TYPE_SEMAPHORE); }

void semaphore_release(handle_t handle, int32_t count)
{
    auto* object = static_cast<sync_object_t*>(handle_get(handle, HANDLE_TYPE_SEMAPHORE));
    if (!object) {
        check_failed(check_kind::NRETAIL_ASSERT, kSemaphorePath, 61);
        return;
    }
    ReleaseSemaphore(object->system, count, nullptr);
}

// With a dead handle there is nothing to wait on, so the call returns at once if check_failed
// returns.
void semaphore_wait(handle_t handle)
{
    auto* object = static_cast<sync_object_t*>(handle_get(handle, HANDLE_TYPE_SEMAPHORE));
    if (!object) {
        check_failed(check_kind::NRETAIL_ASSERT, kSemaphorePath, 48);
        return;
    }
    WaitForSingleObject(object->system, INFINITE);
}

// The event is of the manual-reset kind: once set it lets each waiter through until ResetEvent, so
// a wait that begins after the I/O has ended does not block.
handle_t* event_create(handle_t* out, bool signalled)
{
    return sync_create(out, kTagEvent, HANDLE_TYPE_EVENT, CreateEventA(nullptr, 1, signalled ? 1 : 0, nullptr));
}

void event_destroy(handle_t handle) { sync_destroy(handle, HANDLE_TYPE_EVENT); }

uint64_t file_current_thread_id() { return GetCurrentThreadId(); }

bool file_wide_path(char16_t (&wide)[260], const char* path)
{
    // The call without an output buffer only measures the path. 259 units still fit beside the
    // NUL; 260 are refused before anything is written to wide.
    if (utf8_to_utf16(nullptr, 0, path) >= 260) return false;
    log_utf8_to_utf16(wide, path);
    return true;
}

// ---- the free-record queue ----

namespace {

// Takes the oldest free record, or returns null when all are in use.
file_handle_internal_t* free_queue_take(const file_system_view& fs)
{
    fs.free_lock().lock();
    file_handle_internal_t* record = nullptr;
    if (fs.free_count() != 0) {
        record = fs.free_slots()[fs.free_take()];
        // The slots form a ring. With 4 records there are 5 slots, 0 to 4, and the index after 4
        // is 0.
        fs.free_take() = fs.free_take() == fs.free_last_index() ? 0 : fs.free_take() + 1;
        --fs.free_count();
    }
    fs.free_lock().unlock();
    return record;
}

void free_queue_put(const file_system_view& fs, file_handle_internal_t* record)
{
    fs.free_lock().lock();
    // The limit equals the number of records, so a full queue already holds all of them and one
    // more would be a duplicate. It is reported and dropped.
    if (fs.free_count() >= fs.free_last_index()) {
        print(QEL_SL_TAG "%s() overflow\n",
              "qel::t_fixed_deque<class qel::sl::file_handle_internal_t *,0,struct "
              "qel::sl::allocator_t>::push_back");
        check_failed(check_kind::NRETAIL_BREAK, kFileSystemPath, 0);
    } else {
        fs.free_slots()[fs.free_fill()] = record;
        fs.free_fill() = fs.free_fill() == fs.free_last_index() ? 0 : fs.free_fill() + 1;
        ++fs.free_count();
    }
    fs.free_lock().unlock();
}

}  // namespace

// ---- records ----

void file_handle_set_path(file_handle_internal_t* record, const char* path)
{
    std::memset(record->path, 0, sizeof record->path);
    if (path) {
        size_t n = std::strlen(path);
        // A longer path is cut so that the last byte stays 0. A null path leaves the field empty.
        if (n > kFilePathSize - 1) n = kFilePathSize - 1;
        std::memcpy(record->path, path, n);
    }
}

// Returns a record with a new handle, marked as in use, or null when the file system is not
// started, no record is free or no handle can be made.
file_handle_internal_t* file_handle_create(const char* path)
{
    const file_system_view fs = file_system();
    if (!fs.record_block()) return nullptr;
    file_handle_internal_t* record = free_queue_take(fs);
    if (!record) return nullptr;
    record->lock.lock();
    // Only the fields placed before flags are cleared. The lock held here and the event, which is
    // made once in file_system_initialize, have to survive, so neither may be moved in front of
    // flags.
    std::memset(static_cast<void*>(record), 0, offsetof(file_handle_internal_t, flags));
    handle_t handle = 0;
    handle_create(&handle, record, HANDLE_TYPE_FILE);
    if (handle == 0) {
        record->lock.unlock();
        check_failed(check_kind::ASSERT, kFileSystemPath, 0);
        // The record goes back to the queue, or it would be lost for good. The lock is dropped
        // first, as whoever takes the record next locks it.
        free_queue_put(fs, record);
        return nullptr;
    }
    record->handle = handle;
    record->cache_entry = nullptr;
    file_handle_set_path(record, path);
    file_flags_store(record, FILE_FLAG_IN_USE);
    record->lock.unlock();
    return record;
}

// Call it once for each file_handle_create. A record whose handle is already 0 would still be put
// in the free queue, and so be there twice.
void file_handle_release(file_handle_internal_t* record)
{
    record->lock.lock();
    file_flags_store(record, 0);
    record->position = 0;
    record->device_word = 0;
    record->base_file = 0;
    record->transferred = 0;
    if (record->handle != 0) {
        handle_release(record->handle);
        record->request_index = 0;
        record->status = 0;
        // Clearing the handle under the lock lets threads that still hold the record notice, by
        // comparing handles, that it is no longer theirs.
        record->handle = 0;
        record->cache_entry = nullptr;
    }
    record->callback_thread = 0;
    record->lock.unlock();
    // This comes last, because from here on another thread may take the record.
    free_queue_put(file_system(), record);
}

// Returns the record without locking it. It may be released and reused right afterwards, so a
// caller that changes it must take the lock and compare record->handle with its own handle first.
file_handle_internal_t* file_handle_lookup(handle_t handle)
{
    if (handle == 0) return nullptr;
    return static_cast<file_handle_internal_t*>(handle_get(handle, HANDLE_TYPE_FILE));
}

void file_handle_set_callback(file_handle_internal_t* record, uint32_t method, file_callback_fn callback,
                              uint64_t value)
{
    record->callback_fn = callback;
    record->method = method;
    record->callback_value = value;
}

// Resetting the event makes file_handle_wait_io block until file_handle_end_io is called for this
// operation.
void file_handle_begin_io(file_handle_internal_t* record)
{
    if (HANDLE system = event_system(record->event, 37)) ResetEvent(system);
    file_flags_set(record, FILE_FLAG_BUSY);
}

// The index is cleared so that get_status falls back to the record's own status. The event is set
// last: a thread it wakes then finds the busy flag already clear.
void file_handle_end_io(file_handle_internal_t* record)
{
    record->request_index = 0;
    file_flags_clear(record, FILE_FLAG_BUSY);
    if (HANDLE system = event_system(record->event, 31)) SetEvent(system);
}

void file_handle_wait_io(file_handle_internal_t* record)
{
    if (HANDLE system = event_system(record->event, 43)) WaitForSingleObject(system, INFINITE);
}

bool file_handle_is_busy(file_handle_internal_t* record) { return (file_flags(record) & FILE_FLAG_BUSY) != 0; }

// ---- callback entries ----

namespace {
// A stack word holds a pointer in its low 48 bits and a change counter in the upper 16, which
// relies on user addresses fitting in 48 bits.
constexpr uint64_t kStackPointerMask = 0x0000FFFFFFFFFFFFull;
}

// Puts an entry on the lock-free stack, with the entry's value field as the link to the one below.
void file_callback_push(file_callback_t* entry)
{
    auto* word = &file_system().callback_free_stack();
    uint64_t old = __atomic_load_n(word, __ATOMIC_ACQUIRE);
    for (;;) {
        entry->value = old & kStackPointerMask;
        // The counter rises with each change, for example from 3 to 4, and wraps from 0xFFFF to 0.
        // If other threads take the top entry and put it back in between, the pointer looks the
        // same but the counter differs, so the exchange fails.
        const uint64_t next = ((old >> 48) + 1) << 48 | (reinterpret_cast<uint64_t>(entry) & kStackPointerMask);
        // A failed exchange loads the current word into old, so the next round starts from fresh
        // data.
        if (__atomic_compare_exchange_n(word, &old, next, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return;
        __builtin_ia32_pause();
    }
}

// Returns null when no entry is free. Between the load and the exchange another thread may take
// top and write its value field; the counter has then moved, so the stale link is not stored.
file_callback_t* file_callback_pop()
{
    auto* word = &file_system().callback_free_stack();
    uint64_t old = __atomic_load_n(word, __ATOMIC_ACQUIRE);
    for (;;) {
        auto* top = reinterpret_cast<file_callback_t*>(old & kStackPointerMask);
        if (!top) return nullptr;
        const uint64_t next = ((old >> 48) + 1) << 48 | (top->value & kStackPointerMask);
        if (__atomic_compare_exchange_n(word, &old, next, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return top;
        __builtin_ia32_pause();
    }
}

namespace {

void callback_append(const file_system_view& fs, file_callback_t* entry)
{
    entry->next = nullptr;
    fs.callback_lock().lock();
    if (fs.callback_last())
        fs.callback_last()->next = entry;
    else
        fs.callback_first() = entry;
    fs.callback_last() = entry;
    ++fs.callback_count();
    fs.callback_lock().unlock();
    // The release follows the linking, so each count on the semaphore stands for an entry already
    // in the queue.
    semaphore_release(fs.callback_semaphore(), 1);
}

file_callback_t* callback_take(const file_system_view& fs)
{
    spin_backoff backoff;
    for (;;) {
        fs.callback_lock().lock();
        file_callback_t* entry = fs.callback_first();
        if (entry) {
            fs.callback_first() = entry->next;
            if (!entry->next) fs.callback_last() = nullptr;
        }
        fs.callback_lock().unlock();
        if (entry) return entry;
        backoff.pause();
    }
}

constexpr uint32_t kCallbackFlags = 0x7C000000;  // 0x4000000 to 0x40000000

// An entry leaves the queue's count once its callback has returned, not when it is taken: a
// callback that closes its own file (a load buffer's completion does, before it tells the
// buffer's owner) leaves no record marked, and still runs.
void callback_delivered(const file_system_view& fs, file_callback_t* entry)
{
    fs.callback_lock().lock();
    --fs.callback_count();
    fs.callback_lock().unlock();
    file_callback_push(entry);
}

// Runs the caller's functions for reads and writes one after another, in the order of completion.
// An entry with handle 0 ends the thread; entries queued before it have been delivered by then.
int callback_thread_loop(void*)
{
    const file_system_view fs = file_system();
    for (;;) {
        semaphore_wait(fs.callback_semaphore());
        file_callback_t* entry = callback_take(fs);
        if (entry->handle == 0) {
            callback_delivered(fs, entry);
            return 0;
        }
        // If the handle has no record any more, the function is not called and the entry just
        // returns to the stack.
        if (file_handle_internal_t* record = file_handle_lookup(entry->handle)) {
            bool call = false;
            record->lock.lock();
            const bool matches = record->handle == entry->handle;
            if (matches) {
                file_flags_set(record, FILE_FLAG_IN_CALLBACK);
                record->callback_thread = file_current_thread_id();
                // The file may have been cancelled after the entry was queued, so the flags are
                // looked at again right before the call.
                call = (file_flags(record) & (FILE_FLAG_CANCELLED | FILE_FLAG_CANCEL_WAITING)) == 0;
            }
            record->lock.unlock();
            // The lock is not held during the call, since the function may use the same file and
            // need that lock.
            if (call && entry->callback) entry->callback(entry->handle, entry->status, entry->value);
            record->lock.lock();
            bool release = false;
            // The function may have closed its file. When the handle has changed, the flags belong
            // to another file and are left as they are.
            if (record->handle == entry->handle) {
                record->callback_thread = 0;
                release = (file_flags(record) & FILE_FLAG_RELEASE_AFTER_CALLBACK) != 0;
                file_flags_clear(record, kCallbackFlags);
            }
            record->lock.unlock();
            // file_handle_release takes the record's lock itself, so it is called only after the
            // unlock.
            if (release) file_handle_release(record);
        }
        callback_delivered(fs, entry);
    }
}

}  // namespace

// Completes an operation on the worker's thread. Methods 0 to 2 run the caller's function right
// here, while higher ones, the reads and writes, go to the callback thread. In both cases the
// record's I/O ends before the function runs, so the function finds the file idle.
void file_handle_internal_t::callback(uint32_t given_method, uint32_t status_word)
{
    lock.lock_read();
    const handle_t my_handle = handle;
    const uint64_t value = callback_value;
    const uint32_t my_method = method;
    file_callback_fn fn = callback_fn;
    lock.unlock_read();
    // The record was set up for another method than the one that ended. The function is dropped,
    // but the I/O still ends below, or waiting threads would never wake.
    if (given_method != my_method) {
        print(QEL_SL_TAG "%s() [%p] %d -> %d callback method changed ?\n", "qel::sl::file_handle_internal_t::callback",
              static_cast<void*>(this), static_cast<int>(my_method), static_cast<int>(given_method));
        check_failed(check_kind::DEBUG_BREAK, kFileSystemPath, 0);
        fn = nullptr;
    }
    // One completion at a time: the previous one must have left the callback thread.
    if (fn) {
        while (file_flags(this) & FILE_FLAG_CALLBACK_PENDING) thread_sleep(0);
    }
    // A read or write completion goes to the callback thread in an entry taken before the
    // I/O ends: once it has ended, the record belongs to its caller again.
    file_callback_t* entry = nullptr;
    // Methods are operation numbers minus 1, so operations 1 to 3 need no entry. Without a free
    // entry the code below drops the function and still ends the I/O.
    if (fn && given_method > 2) {
        entry = file_callback_pop();
        if (!entry) check_failed(check_kind::ASSERT, kFileSystemPath, 0);
    }
    lock.lock();
    status = status_word;
    // A cancelled file uses up its mark here, so the flag does not affect the next operation.
    if (file_flags(this) & FILE_FLAG_CANCELLED) {
        file_flags_clear(this, FILE_FLAG_CANCELLED);
        fn = nullptr;
    } else if (fn && given_method <= 2) {
        file_flags_set(this, FILE_FLAG_CALLBACK_PENDING | FILE_FLAG_IN_CALLBACK);
        callback_thread = file_current_thread_id();
    } else if (fn && entry) {
        file_flags_set(this, FILE_FLAG_CALLBACK_PENDING);
    } else {
        file_flags_clear(this, kCallbackFlags);
        fn = nullptr;
    }
    // The status reads ready, the busy flag clears and the event is set together, as the
    // last step of the completion.
    file_handle_end_io(this);
    lock.unlock();
    if (!fn) {
        // An entry taken for a function that was then dropped goes back, or the fixed supply would
        // shrink.
        if (entry) file_callback_push(entry);
        return;
    }
    if (given_method <= 2) {
        fn(my_handle, status_word, value);
        lock.lock();
        bool release = false;
        // The callback may have closed the file, and the record may serve another by now.
        if (handle == my_handle) {
            callback_thread = 0;
            release = (file_flags(this) & FILE_FLAG_RELEASE_AFTER_CALLBACK) != 0;
            file_flags_clear(this, kCallbackFlags);
        }
        lock.unlock();
        if (release) file_handle_release(this);
        return;
    }
    // The entry is filled from the copies made at the start, as the record's own fields may
    // already describe the caller's next operation.
    entry->handle = my_handle;
    entry->status = status_word;
    entry->callback = fn;
    entry->value = value;
    callback_append(file_system(), entry);
}

// ---- the file-access log ----

void file_log(handle_t handle, const char* name, uint32_t count, const char* path)
{
#if KOVRA_RETAIL
    (void)handle;
    (void)name;
    (void)count;
    (void)path;
#else
    debug_table* debug = current_debug();
    if (!debug) return;
    if (debug->file_log_switch != 0)
        print(QEL_SL_FILE_TAG " %08x:%12s:%08x '%s'\n", handle, name, count, path);
    // The observer lies as plain bytes in the debug table and is called whether or not the log
    // switch is on. A null ops pointer means that none is set.
    auto* observer = reinterpret_cast<file_log_observer_t*>(debug->file_log_callback);
    if (observer->ops) observer->ops->call(observer, handle, name, count, path);
#endif
}

void file_log_enable(bool enable)
{
    if (debug_table* debug = current_debug()) debug->file_log_switch = enable ? 1 : 0;
}

void file_cache_log_enable(bool enable)
{
    if (debug_table* debug = current_debug()) debug->cache_log_switch = enable ? 1 : 0;
}

// Copies the observer into the debug table, so the caller's structure need not outlive the call.
// Null zeroes the bytes, which file_log takes as no observer.
void file_log_set_observer(const file_log_observer_t* observer)
{
    debug_table* debug = current_debug();
    if (!debug) return;
    if (observer)
        std::memcpy(debug->file_log_callback, observer, sizeof(file_log_observer_t));
    else
        std::memset(debug->file_log_callback, 0, sizeof debug->file_log_callback);
}

// ---- start and end ----

HRESULT file_system_initialize(uint32_t record_count, uint64_t cache_size)
{
    shared_state* state = current_state();
    const file_system_view fs(state);

    // Current directory, '/' as separator.
    char* dir = state->current_directory;
    std::memset(dir, 0, sizeof state->current_directory);
    if (state->wide_path) {
        char16_t wide[260] = {};
        GetCurrentDirectoryW(260, wide);
        utf16_to_utf8(state->current_directory, wide);
    } else {
        GetCurrentDirectoryA(sizeof state->current_directory, dir);
    }
    for (char* p = dir; *p; ++p) {
        const auto c = static_cast<uint8_t>(*p);
        // Without wide paths the text may be Shift-JIS, where the second byte of a character can
        // equal the backslash. The pair 0x95 0x5C is one character, and turning 0x5C into '/'
        // would break it. The test of p[1] keeps the step from passing the final NUL.
        if (!state->wide_path && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && p[1]) {
            ++p;
            continue;
        }
        if (*p == '\\') *p = '/';
    }
    state->file_system_29c = static_cast<uint32_t>(std::strlen(dir));

    // One block holds the records, then the callback entries, then the scratch area. For 64
    // records that is 64 record sizes, 256 entries of 32 bytes (8192) and 65536 bytes.
    const uint64_t block_size = uint64_t{record_count} * kFileRecordSize +
                                uint64_t{kFileCallbackEntries} * record_count * sizeof(file_callback_t) +
                                kFileChunkScratch;
    auto* block = static_cast<uint8_t*>(kernel_memory_alloc_core(block_size, 0));

    if (fs.free_slots()) {
        print(QEL_SL_TAG "%s already reserved\n",
              "qel::t_fixed_deque<class qel::sl::file_handle_internal_t *,0,struct qel::sl::allocator_t>::reserve");
        check_failed(check_kind::NRETAIL_BREAK, kFileSystemPath, 0);
    } else {
        fs.free_slots() = static_cast<file_handle_internal_t**>(
            state->allocator->allocate((record_count + 1) * sizeof(void*), 8));
        fs.free_last_index() = record_count;
        fs.free_count() = 0;
        fs.free_take() = 0;
        fs.free_fill() = 0;
    }
    if (!block || !fs.free_slots()) {
        if (block) kernel_memory_free(block);
        return E_FAIL;
    }

    fs.record_block() = block;
    fs.record_count() = record_count;
    for (uint32_t i = 0; i < record_count; ++i) {
        auto* record = new (fs.record(i)) file_handle_internal_t{};
        // The event starts out set because a new record has no I/O, so waiting on it returns at
        // once.
        event_create(&record->event, true);
        free_queue_put(fs, record);
    }
    auto* entries = reinterpret_cast<file_callback_t*>(block + uint64_t{record_count} * kFileRecordSize);
    const uint32_t entry_count = kFileCallbackEntries * record_count;
    fs.callback_free_stack() = 0;
    fs.callback_first() = nullptr;
    fs.callback_last() = nullptr;
    fs.callback_count() = 0;
    for (uint32_t i = 0; i < entry_count; ++i) file_callback_push(&entries[i]);

    // The semaphore has to exist before the thread, which waits on it as its first step.
    semaphore_create(&fs.callback_semaphore(), 0);
    thread_create(&fs.callback_thread(), callback_thread_loop, nullptr, "qel::file_callback", ~0ull,
                  THREAD_PRIORITY_NORMAL, state->thread_stack_size);
    fs.chunk_scratch() = reinterpret_cast<uint8_t*>(entries + entry_count);

    fs.os_access() = new csl_file_access;
    // The worker gets the address of the field, so the access object is stored there before the
    // worker's thread starts.
    fs.primary_worker() = file_async_worker::make(&fs.os_access(), record_count + kFileExtraRequests);
    fs.archive_access() = new csl_file_access_archive;
    fs.archive_worker() = file_async_worker::make(&fs.archive_access(), record_count + kFileExtraRequests);

    filecache_initialize(cache_size);
    return 0;
}

// Stops the threads and then frees what they used, in that order. Does nothing when the file
// system was not started or has already ended.
void file_system_finalize()
{
    shared_state* state = current_state();
    const file_system_view fs(state);
    if (!fs.record_block()) return;

    filecache_preload_finalize();

    file_async_worker* worker = fs.archive_worker();
    // The field is cleared first, so file_worker_for no longer hands out a worker that is about to
    // be freed. The access object is deleted only after destroy has joined the thread, which reads
    // the object for each request still queued.
    fs.archive_worker() = nullptr;
    file_async_worker::destroy(worker);
    isl_file_access* access = fs.archive_access();
    fs.archive_access() = nullptr;
    delete access;
    worker = fs.primary_worker();
    fs.primary_worker() = nullptr;
    file_async_worker::destroy(worker);
    access = fs.os_access();
    fs.os_access() = nullptr;
    delete access;

    if (file_callback_t* entry = file_callback_pop()) {
        // Handle 0 is the order to end. Both workers are gone by now, so no completion of theirs
        // can be queued behind it.
        entry->handle = 0;
        callback_append(fs, entry);
        thread_join(fs.callback_thread());
    }
    fs.callback_thread() = 0;
    semaphore_destroy(fs.callback_semaphore());
    fs.callback_semaphore() = 0;

    for (uint32_t i = 0; i < fs.record_count(); ++i) {
        file_handle_internal_t* record = fs.record(i);
        // A record still in use here was never closed; it is reported by its path and torn down
        // with the others.
        if (file_flags(record) & FILE_FLAG_IN_USE)
            print(QEL_SL_TAG "%s() file_handle leak '%s'\n", "qel::sl::file_system_finalize", record->path);
        event_destroy(record->event);
        record->~file_handle_internal_t();
    }

    fs.chunk_scratch() = nullptr;
    // The callback entries and the scratch area lie in the same block and go with it.
    kernel_memory_free(fs.record_block());
    // The null pointer makes file_handle_create and a second call of this function return early.
    fs.record_block() = nullptr;
    fs.record_count() = 0;

    if (fs.free_slots()) state->allocator->free(fs.free_slots());
    // file_system_initialize takes a non-null pointer as an existing reservation, so it must be
    // cleared before the next start.
    fs.free_slots() = nullptr;
    fs.free_last_index() = 0;
    fs.free_count() = 0;
    fs.free_take() = 0;
    fs.free_fill() = 0;

    filecache_finalize();
}

}  // namespace sl
}  // namespace qel
