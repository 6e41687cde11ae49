// Inside the file system: its fields of the shared state, the asynchronous workers, their
// requests and the callback entries. All of these are shared with the host, so every layout
// here is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sl/qel_sl_file.h"
#include "sl/qel_sl_shared_state.h"

namespace qel {
namespace sl {

// One request of a worker.
struct file_request_t {
    file_request_t* next;
    handle_t handle;
    spinlock_t lock;
    uint32_t status;
    uint32_t cancel;
};
static_assert(sizeof(file_request_t) == 24);

// A list of requests linked through their first word.
struct file_request_list_t {
    file_request_t* first;
    file_request_t* last;
    spinlock_t lock;
    uint32_t count;
    uint64_t reserved;
};
static_assert(sizeof(file_request_list_t) == 32);

constexpr uint32_t kFilePriorityLevels = 6;

struct file_async_worker {
    handle_t semaphore;                 // 0x000 one count per queued request
    handle_t thread;                    // 0x004
    isl_file_access** access;           // 0x008 the shared-state field of the access object
    file_request_t* requests;           // 0x010 preceded by a 64-bit count word
    uint32_t quit;                      // 0x018
    handle_t current;                   // 0x01C file handle being served, 0 when idle
    CRITICAL_SECTION section;           // 0x020 guards the queues
    uint8_t reserved_048[8];
    file_request_list_t free_list;      // 0x050
    file_request_list_t continuation[kFilePriorityLevels];  // 0x070
    file_request_list_t fresh[kFilePriorityLevels];         // 0x130

    static file_async_worker* make(isl_file_access** access, uint32_t request_count);
    static void destroy(file_async_worker* worker);
    uint64_t request_count() const { return reinterpret_cast<const uint64_t*>(requests)[-1]; }
    void request(handle_t handle, uint32_t operation, uint32_t priority);
    HRESULT cancel(handle_t handle);
    uint32_t get_status(handle_t handle);
    file_request_t* get_request(uint32_t index);
    static void set_request_state(file_request_t* request, uint32_t state);
};
static_assert(sizeof(file_async_worker) == 496);
static_assert(offsetof(file_async_worker, section) == 0x020);
static_assert(offsetof(file_async_worker, free_list) == 0x050);
static_assert(offsetof(file_async_worker, continuation) == 0x070);
static_assert(offsetof(file_async_worker, fresh) == 0x130);

// Starts a transfer of `count` bytes on a record whose lock the caller holds, releases the
// lock and hands the operation to the worker.
void file_handle_queue_transfer(file_handle_internal_t* record, file_async_worker* worker, uint32_t operation,
                                uint32_t count, void* buffer, file_callback_fn callback, uint64_t value,
                                uint32_t priority);

// A read or write completion waiting for the callback thread.
struct file_callback_t {
    handle_t handle;  // 0 orders the callback thread to end
    uint32_t status;
    file_callback_fn callback;
    uint64_t value;   // link of the free stack while the entry is free
    file_callback_t* next;
};
static_assert(sizeof(file_callback_t) == 32);

// The file system's fields of the shared state, at their offsets.
struct file_system_view {
    uint8_t* base;
    explicit file_system_view(shared_state* state) : base(reinterpret_cast<uint8_t*>(state)) {}
    template <class T>
    T& at(size_t offset) const
    {
        return *reinterpret_cast<T*>(base + offset);
    }
    uint32_t& record_count() const { return at<uint32_t>(0x084); }
    uint8_t*& record_block() const { return at<uint8_t*>(0x090); }
    isl_file_access*& os_access() const { return at<isl_file_access*>(0x098); }
    file_async_worker*& primary_worker() const { return at<file_async_worker*>(0x0A0); }
    handle_t& callback_semaphore() const { return at<handle_t>(0x118); }
    handle_t& callback_thread() const { return at<handle_t>(0x11C); }
    isl_file_access*& archive_access() const { return at<isl_file_access*>(0x120); }
    file_async_worker*& archive_worker() const { return at<file_async_worker*>(0x128); }
    uint8_t*& chunk_scratch() const { return at<uint8_t*>(0x1A0); }
    uint64_t& callback_free_stack() const { return at<uint64_t>(0x700); }
    file_callback_t*& callback_first() const { return at<file_callback_t*>(0x740); }
    file_callback_t*& callback_last() const { return at<file_callback_t*>(0x748); }
    spinlock_t& callback_lock() const { return at<spinlock_t>(0x750); }
    uint32_t& callback_count() const { return at<uint32_t>(0x754); }
    spinlock_t& free_lock() const { return at<spinlock_t>(0x1C00); }
    file_handle_internal_t**& free_slots() const { return at<file_handle_internal_t**>(0x1C08); }
    uint32_t& free_last_index() const { return at<uint32_t>(0x1C10); }
    uint32_t& free_count() const { return at<uint32_t>(0x1C14); }
    uint32_t& free_take() const { return at<uint32_t>(0x1C18); }
    uint32_t& free_fill() const { return at<uint32_t>(0x1C1C); }
    file_handle_internal_t* record(uint32_t i) const
    {
        return reinterpret_cast<file_handle_internal_t*>(record_block()) + i;
    }
};

inline file_system_view file_system() { return file_system_view(current_state()); }

// A record's flags change under its lock on the workers and the callback thread, and are
// read from any thread: every access is atomic (the word keeps its place in the record).
inline uint32_t file_flags(const file_handle_internal_t* record)
{
    return __atomic_load_n(&record->flags, __ATOMIC_ACQUIRE);
}
inline void file_flags_store(file_handle_internal_t* record, uint32_t value)
{
    __atomic_store_n(&record->flags, value, __ATOMIC_RELEASE);
}
inline void file_flags_set(file_handle_internal_t* record, uint32_t bits)
{
    __atomic_fetch_or(&record->flags, bits, __ATOMIC_ACQ_REL);
}
inline void file_flags_clear(file_handle_internal_t* record, uint32_t bits)
{
    __atomic_fetch_and(&record->flags, ~bits, __ATOMIC_ACQ_REL);
}

constexpr uint32_t kFileRecordSize = sizeof(file_handle_internal_t);
constexpr uint32_t kFileCallbackEntries = 4;  // per record
constexpr uint32_t kFileChunkScratch = 65536;
constexpr uint32_t kFileReadPiece = 262144;
constexpr uint32_t kFileExtraRequests = 64;

// The worker that serves a record: the archive worker for an archive file.
file_async_worker* file_worker_for(const file_handle_internal_t* record);
// Records a completion for the callback thread.
void file_callback_queue(handle_t handle, uint32_t status, file_callback_fn callback, uint64_t value);
file_callback_t* file_callback_pop();
void file_callback_push(file_callback_t* entry);
// The file-access log line and the observer.
void file_log(handle_t handle, const char* name, uint32_t count, const char* path);
// The operating-system thread id of the caller.
uint64_t file_current_thread_id();
// A path for the wide-character system calls (at most 259 UTF-16 units and the NUL); false
// when it does not fit, so that a cut path never names another file.
bool file_wide_path(char16_t (&wide)[260], const char* path);
// Moves the record's position to offset (whence 0) or position + offset, within 0 and its
// size field, and returns it; the caller holds the record's write lock.
inline uint64_t file_move_position(file_handle_internal_t* record, int64_t offset, int whence)
{
    // Offsets come from callers: the sum is done without overflow before it is clamped.
    int64_t target = offset;
    if (whence != 0 && __builtin_add_overflow(static_cast<int64_t>(record->position), offset, &target))
        target = offset < 0 ? 0 : INT64_MAX;
    uint64_t position = target < 0 ? 0 : static_cast<uint64_t>(target);
    if (position > record->size_limit) position = record->size_limit;
    record->position = position;
    return position;
}

}  // namespace sl
}  // namespace qel
