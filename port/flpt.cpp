// The file platform layer, the simple lock, the system-memory pair and the debug print.
#include "port/flpt.h"

#include <cstdio>
#include <cstring>

#include "fw/prj/prj_assert.h"
#include "platform/kovra_fs.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_thread.h"

// Files are reached through small numbers, each standing for a table slot that holds the SDK
// handle, a state and a position. flpt_init has to run first, since it numbers the slots; an open
// then claims one, reads and seeks keep its state and position current, and a close gives it back.
// An asynchronous read is only started by its call, and its end is noticed when flpt_poll or
// flpt_wait asks the SDK for the status. The error code shared by these functions decides whether
// file_system_error_stop acts. The lock, page memory and debug print functions further down do not
// use the table.
AioInfo g_aio_info[kAioSlots];

namespace {

uint32_t last_error = 0;
FlptErrorStop g_error_stop = nullptr;
void* g_error_stop_user = nullptr;
char g_error_stop_message[256] = {};
uint8_t g_debug_print = 0;

// The asynchronous read queue of this layer.
constexpr uint32_t kAsyncQueue = 2;

// A number counts only while its slot is in use, so a closed descriptor is unknown until an open
// claims the slot again. Numbers are reused: after closing 3, a later open can return 3 for
// another file, so callers must drop their copy on close.
AioInfo* find_slot(uint32_t fd)
{
    if (fd == 0) return nullptr;
    for (AioInfo& slot : g_aio_info) {
        if (slot.in_use && slot.fd == fd) return &slot;
    }
    return nullptr;
}

// Keeps fd, because flpt_open skips slots whose fd is 0 and a cleared one could not be claimed
// again.
void free_slot(AioInfo& slot)
{
    slot.handle = 0;
    slot.state = 0;
    slot.in_use = 0;
}

// The SDK moves at most a 32-bit count at once.
bool count_fits(uint64_t size) { return size <= UINT32_MAX; }

// The status word of an asynchronous operation: the high byte is 1 once it has ended, the low
// byte non-zero when it failed.
int32_t refresh_state(AioInfo& slot)
{
    const uint32_t status = qel::sl::file_get_status(slot.handle) & 0xFFFF;
    // While the high byte is not 1 the recorded state stands. 0x0100 gives state 4, 0x0105 gives
    // -1, and 0x0005 changes nothing.
    if ((status >> 8) != 1) return slot.state;
    if (status & 0xFF) {
        slot.state = -1;
    } else {
        slot.state = 4;
        // A move of 0 from the current place reads back where the handle stands, so a following
        // flpt_read continues there.
        slot.position = qel::sl::file_seek(slot.handle, 0, 1);
    }
    return slot.state;
}

}  // namespace

// Wipes the table without closing handles, so call it while no descriptor is open. It also drops
// the error stop callback, so flpt_set_error_stop must come afterwards.
void flpt_init()
{
    for (int i = 0; i < kAioSlots; ++i) {
        std::memset(&g_aio_info[i], 0, sizeof(AioInfo));
        g_aio_info[i].fd = static_cast<uint32_t>(i + 1);
    }
    last_error = 0;
    g_error_stop = nullptr;
    g_error_stop_user = nullptr;
}

void flpt_term() {}

uint32_t flpt_open(const char* path, bool read)
{
    AioInfo* slot = nullptr;
    for (AioInfo& s : g_aio_info) {
        // Before flpt_init every fd is 0 and no slot qualifies; 0 is also the failure value, so it
        // can't serve as a descriptor.
        if (!s.in_use && s.fd != 0) {
            slot = &s;
            break;
        }
    }
    if (!slot) {
        prj::print("flpt_open : g_aio_info empty.\n");
        return 0;
    }
    const char* p = path ? path : "";
    const qel::sl::handle_t handle = read ? qel::sl::file_open(p) : qel::sl::file_creat(p);
    if (handle == 0) {
        prj::print("flpt_open : CreateFile(%s) returned %d\n", p, 0);
        return 0;
    }
    slot->handle = handle;
    slot->position = 0;
    slot->state = 1;
    // The copy is cut to 255 characters; the file itself was opened with the full path.
    std::snprintf(slot->path, sizeof(slot->path), "%s", p);
    slot->in_use = 1;
    return slot->fd;
}

int32_t flpt_close(uint32_t fd)
{
    AioInfo* slot = find_slot(fd);
    if (!slot) {
        prj::print("flpt_close : fd[%d] is not registered.\n", static_cast<int>(fd));
        return 0;
    }
    const HRESULT result = qel::sl::file_close(slot->handle);
    // The slot is freed whatever the SDK answered, so a close can't be retried with the same fd.
    free_slot(*slot);
    return static_cast<int32_t>(result);
}

int32_t flpt_read(uint32_t fd, uint64_t size, void* buffer)
{
    AioInfo* slot = find_slot(fd);
    if (!slot) {
        prj::print("flpt_read : fd[%d] is not registered.\n", static_cast<int>(fd));
        return 0;
    }
    // Reading starts at the recorded position, wherever the handle itself was left.
    qel::sl::file_seek(slot->handle, slot->position, 0);
    slot->state = 2;
    // An oversized count is refused before the cast: 4294967296 would become 0.
    const int64_t got = count_fits(size) && buffer
                            ? qel::sl::file_read(slot->handle, buffer, static_cast<uint32_t>(size))
                            : -1;
    if (got < 0) {
        prj::print("flpt_read : ReadFile error \n");
        return 0;
    }
    // A short read still returns 1. If 2048 bytes are asked for and 100 arrive, the position moves
    // by 100, and the caller isn't told the count.
    slot->position += got;
    slot->state = 4;
    return 1;
}

int32_t flpt_read_async(uint32_t fd, int64_t position, uint64_t size, void* buffer)
{
    AioInfo* slot = find_slot(fd);
    if (!slot) {
        prj::print("flpt_read : fd[%d] is not registered.\n", static_cast<int>(fd));
        return 0;
    }
    qel::sl::file_seek(slot->handle, position, 0);
    slot->position = position;
    const HRESULT started = count_fits(size) && buffer
                                ? qel::sl::file_read_async(slot->handle, buffer, static_cast<uint32_t>(size),
                                                           nullptr, 0, kAsyncQueue)
                                : E_FAIL;
    slot->state = 2;
    if (started != 0) {
        prj::print("flpt_read : ReadFile error \n");
        return 0;
    }
    return 1;
}

int32_t flpt_poll(uint32_t fd)
{
    // An unknown descriptor has nothing that could have completed: it reads as failed.
    AioInfo* slot = find_slot(fd);
    if (!slot) return -1;
    // Only states 2 and -1 ask the SDK again; 1 and 4 are returned as they stand.
    if (slot->state != 2 && slot->state != -1) return slot->state;
    return refresh_state(*slot);
}

int32_t flpt_wait(uint32_t fd)
{
    AioInfo* slot = find_slot(fd);
    if (!slot) return -1;
    // There is no time limit: a read in progress holds the caller until its status word reports an
    // end. An idle descriptor returns 1 at once.
    for (;;) {
        if (slot->state != 2 && slot->state != -1) return slot->state;
        if (refresh_state(*slot) != 2) return slot->state;
        qel::sl::thread_sleep(100);
    }
}

int32_t flpt_seek(uint32_t fd, int64_t offset, int32_t mode)
{
    AioInfo* slot = find_slot(fd);
    if (!slot) {
        prj::print("flpt_seek : fd[%d] is not registered.\n", static_cast<int>(fd));
        return 0;
    }
    if (mode != 0 && mode != 1) {
        prj::print("flpt_seek : seek mode set err = %d !!\n", mode);
        return 0;
    }
    const int64_t position = qel::sl::file_seek(slot->handle, offset, mode);
    if (position == -1) {
        last_error = 0;
        slot->position = 0;
        prj::print("flpt_seek : SetFilePointerEx returned %d\n", 0);
        return 0;
    }
    // flpt_read seeks to this recorded position, so without the update a seek would have no effect
    // on it.
    slot->position = position;
    return 1;
}

int32_t flpt_write(uint32_t fd, uint64_t size, const void* buffer)
{
    AioInfo* slot = find_slot(fd);
    if (!slot) {
        prj::print("flpt_write : fd[%d] is not registered.\n", static_cast<int>(fd));
        return 0;
    }
    const int64_t put = count_fits(size) && buffer
                            ? qel::sl::file_write(slot->handle, buffer, static_cast<uint32_t>(size))
                            : -1;
    if (put < 0) {
        prj::print("flpt_read : WriteFile error\n");
        return 0;
    }
    return 1;
}

namespace {

int32_t size_failed(uint64_t* size)
{
    prj::print("flpt_get_fsize : flpt_stat returned %d\n", 0);
    if (size) *size = 0;
    last_error = 0;
    return 0;
}

// The size of a handle, 0 when the SDK does not know it.
uint64_t handle_size(qel::sl::handle_t handle)
{
    const int64_t size = qel::sl::file_size(handle);
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

}  // namespace

int32_t flpt_get_fsize(uint32_t fd, uint64_t* size)
{
    AioInfo* slot = find_slot(fd);
    if (!slot) return size_failed(size);
    // An unknown size is stored as 0 and still returns 1, so 0 does not prove that the file is
    // empty.
    if (size) *size = handle_size(slot->handle);
    return 1;
}

int32_t flpt_fstat(uint32_t fd, FlptStat* stat)
{
    AioInfo* slot = find_slot(fd);
    if (!slot) return 0;
    if (stat) {
        std::memset(stat, 0, sizeof(FlptStat));
        stat->size = handle_size(slot->handle);
    }
    return 1;
}

int32_t flpt_get_fsize_path(const char* path, uint64_t* size)
{
    // Uses a handle of its own instead of a slot, so it works even with all eight descriptors
    // taken.
    const qel::sl::handle_t handle = path ? qel::sl::file_open(path) : 0;
    if (handle == 0) return size_failed(size);
    if (size) *size = handle_size(handle);
    qel::sl::file_close(handle);
    return 1;
}

int32_t flpt_stat_path(const char* path, FlptStat* stat)
{
    if (!path) return 0;
    if (!stat) return qel::sl::file_exists(path) ? 1 : 0;
    const qel::sl::handle_t handle = qel::sl::file_open(path);
    if (handle == 0) return 0;
    std::memset(stat, 0, sizeof(FlptStat));
    stat->size = handle_size(handle);
    qel::sl::file_close(handle);
    return 1;
}

int32_t flpt_mkdir(const char* path)
{
    if (!path) return 0;
    if (CreateDirectoryA(path, nullptr)) return 1;
    // Fetched before GetFileAttributesA, which can overwrite the thread's error code.
    const DWORD error = GetLastError();
    // Something already there counts only when it is a directory: a file in its place would
    // make every later write into the "directory" fail.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 1;
    last_error = error;
    prj::print("flpt_mkdir : CreateDirectory returned %d\n", static_cast<int>(error));
    return 0;
}

// The message is copied, up to 255 characters, but user is kept as a bare pointer and must stay
// valid until replaced.
void flpt_set_error_stop(FlptErrorStop callback, void* user, const char* message)
{
    g_error_stop = callback;
    g_error_stop_user = user;
    std::snprintf(g_error_stop_message, sizeof(g_error_stop_message), "%s", message ? message : "");
}

void file_system_error_stop()
{
    // With no recorded error this does nothing, so it can be called unconditionally.
    if (last_error == 0) return;
    if (g_error_stop) {
        g_error_stop(g_error_stop_user, g_error_stop_message);
    } else {
        prj::print("File System Err Stop !!\n");
    }
}

uint32_t flpt_last_error() { return last_error; }

// ---- simple lock ----

SimpleLock::SimpleLock() : owner(0) { InitializeCriticalSection(&section); }

SimpleLock::~SimpleLock() { DeleteCriticalSection(&section); }

// Clears only the owner and does not leave the critical section, so use it only on a lock that
// nobody holds.
int32_t simple_lock_reset(SimpleLock* lock)
{
    lock->owner = 0;
    return 0;
}

int32_t simple_lock(SimpleLock* lock)
{
    const uint64_t self = GetCurrentThreadId();
    // The critical section itself is recursive; a second acquisition by the holder is refused
    // without entering it again, so the lock stays held once.
    if (lock->owner == self) {
        prj::print("Duplicate lock.\n");
        return -1;
    }
    EnterCriticalSection(&lock->section);
    // Set only after entering, so the field names the thread that really holds the section.
    lock->owner = self;
    return 0;
}

int32_t simple_try_lock(SimpleLock* lock)
{
    const uint64_t self = GetCurrentThreadId();
    if (lock->owner == self) {
        prj::print("Duplicate lock.\n");
        return -1;
    }
    // Returns at once with -1 when another thread holds the lock, without the message that a
    // duplicate lock prints.
    if (!TryEnterCriticalSection(&lock->section)) return -1;
    lock->owner = self;
    return 0;
}

int32_t simple_unlock(SimpleLock* lock)
{
    if (lock->owner != GetCurrentThreadId()) {
        prj::print("mismatch unlock\n");
        return -1;
    }
    // Cleared before leaving: done afterwards, it could erase the owner just written by the next
    // thread to enter.
    lock->owner = 0;
    LeaveCriticalSection(&lock->section);
    return 0;
}

// ---- system memory ----

void* system_mem_alloc(uint64_t size) { return qel::sl::kernel_memory_alloc(size, 0); }

void system_mem_free(void* block) { qel::sl::kernel_memory_free(block); }

// ---- debug print ----

void debug_print_enable()
{
    if (g_debug_print == 0) g_debug_print = 1;
}

int32_t debug_vprint(const char* format, va_list args)
{
    if (!g_debug_print) return 0;
    char buffer[512];
    // The result is the full formatted length, not what was printed: a 600-character message
    // prints 511 and returns 600.
    const int result = std::vsnprintf(buffer, sizeof(buffer), format, args);
    buffer[sizeof(buffer) - 1] = 0;
    std::fputs(buffer, stdout);
    return result;
}

int32_t debug_print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t result = debug_vprint(format, args);
    va_end(args);
    return result;
}
