// Parts of SDK thread creation that the library and its tests reach directly.
#pragma once

#include <cstdint>

#include "sl/qel_sl_thread.h"

namespace qel {
namespace sl {

// The parameter block of an SDK thread (64 bytes, named by its handle of type 1).
struct thread_param_t {
    uint32_t tag;           // "HTRD"
    char name[28];          // at most 27 characters and a zero
    HANDLE os_handle;
    uint64_t os_thread_id;
    void* argument;
    thread_proc_t procedure;
};
static_assert(sizeof(thread_param_t) == 64);

constexpr uint32_t kThreadTag = 0x44525448;  // "HTRD"

// Steps of thread_create: the block (null when out of memory, reported), the suspended OS
// thread with its affinity and priority, started (false when the OS refused, reported).
thread_param_t* thread_param_create(thread_proc_t procedure, void* argument, const char* name);
bool thread_start(thread_param_t* param, uint64_t affinity, int priority, uint32_t stack_size);
// Waits for the thread without limit, reads its exit code, closes it and frees the block.
int thread_wait_and_free(thread_param_t* param);

}  // namespace sl
}  // namespace qel
