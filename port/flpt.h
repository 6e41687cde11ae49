// The file platform layer (numbered descriptors over the SDK file system, synchronous and
// asynchronous reads), the simple lock, the system-memory pair and the debug print switch.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/kovra_platform.h"
#include "port/static_objects.h"

// One slot of the descriptor table.
struct AioInfo {
    uint8_t in_use;
    uint32_t fd;      // fixed per slot: 1 to 8
    uint32_t handle;  // SDK file handle, 0 when none
    int32_t state;    // 0 free, 1 open and idle, 2 in progress, 4 completed, -1 failed
    int64_t position; // after the last seek or read
    char path[256];
};

constexpr int kAioSlots = 8;
extern AioInfo g_aio_info[kAioSlots];

// Filled by flpt_stat_path and flpt_fstat: only the size is set, the rest is zero.
struct FlptStat {
    uint64_t reserved0;
    uint64_t size;
    uint64_t reserved2;
    uint64_t reserved3;
    uint64_t reserved4;
};
static_assert(sizeof(FlptStat) == 40);

using FlptErrorStop = void (*)(void* user, const char* message);

void flpt_init();
void flpt_term();
// The descriptor of the opened file, 0 on failure. `read` false creates the file for writing.
uint32_t flpt_open(const char* path, bool read);
int32_t flpt_close(uint32_t fd);
int32_t flpt_read(uint32_t fd, uint64_t size, void* buffer);
int32_t flpt_read_async(uint32_t fd, int64_t position, uint64_t size, void* buffer);
// The slot's state: 1 idle, 2 in progress, 4 complete, -1 failed; -1 for an unknown descriptor.
int32_t flpt_poll(uint32_t fd);
int32_t flpt_wait(uint32_t fd);
int32_t flpt_seek(uint32_t fd, int64_t offset, int32_t mode);
int32_t flpt_write(uint32_t fd, uint64_t size, const void* buffer);
int32_t flpt_get_fsize(uint32_t fd, uint64_t* size);
int32_t flpt_fstat(uint32_t fd, FlptStat* stat);
int32_t flpt_get_fsize_path(const char* path, uint64_t* size);
int32_t flpt_stat_path(const char* path, FlptStat* stat);
int32_t flpt_mkdir(const char* path);
void flpt_set_error_stop(FlptErrorStop callback, void* user, const char* message);
void file_system_error_stop();
uint32_t flpt_last_error();

// A non-recursive lock over a critical section that remembers its owner thread.
struct SimpleLock {
    uint64_t owner;  // 0 when free
    CRITICAL_SECTION section;
    SimpleLock();
    ~SimpleLock();
    SimpleLock(const SimpleLock&) = delete;
    SimpleLock& operator=(const SimpleLock&) = delete;
};
// Two process-wide simple locks that live with the module heap unit; nothing takes them.
extern StaticObject<SimpleLock> g_simple_locks[2];

int32_t simple_lock_reset(SimpleLock* lock);
int32_t simple_lock(SimpleLock* lock);
int32_t simple_try_lock(SimpleLock* lock);
int32_t simple_unlock(SimpleLock* lock);

// Page memory of the SDK for the framework's heap manager.
void* system_mem_alloc(uint64_t size);
void system_mem_free(void* block);

// The debug print switch and its formatter to the standard output.
void debug_print_enable();
int32_t debug_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
int32_t debug_vprint(const char* format, va_list args);
