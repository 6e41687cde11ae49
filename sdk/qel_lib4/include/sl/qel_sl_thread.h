// SDK threads: sids, thread creation and control, sleeps, spin waits on a word, the stack
// test, the read-rate wait and the hardware data watchpoints.
#pragma once

#include <cstdint>

#include "sl/qel_sl.h"

namespace qel {
namespace sl {

// ---- sids: the small id (1 to 4096) of every thread that uses SDK locks ----
// The caller's sid from its thread-local word, registering the thread when needed.
uint32_t thread_sid_current();
uint32_t thread_sid_current_impl();
// 1 when the thread was known already (its count goes up), 0 when newly registered.
HRESULT thread_sid_register();
// E_FAIL without a sid; 1 when its count stays above 0; 0 when the slot was freed.
HRESULT thread_sid_unregister();

// ---- threads ----
using thread_proc_t = int (*)(void* argument);
// Creates and starts an SDK thread (handle type 1); *out is 0 on failure. Returns out.
handle_t* thread_create(handle_t* out, thread_proc_t procedure, void* argument, const char* name, uint64_t affinity,
                        int priority, uint32_t stack_size);
// Waits for the thread, frees it and releases the handle; its exit code (0 for a bad handle).
int thread_join(handle_t handle);
uint64_t thread_get_id(handle_t handle);
int thread_get_priority(handle_t handle);
bool thread_set_priority(handle_t handle, int priority);

// ---- sleeps and waits ----
void thread_sleep(uint32_t milliseconds);
void thread_yield();
void thread_sleep_us(uint32_t microseconds);
bool is_stack_address(const void* address);
// Whether one of the two addresses lies on the calling thread's stack and the other does not.
bool stack_sides_differ(const void* a, const void* b);

// Spin waits on a 32-bit word (unsigned compares); each returns the value read last.
uint32_t spin_wait_equal(const volatile uint32_t* word, uint32_t value);
uint32_t spin_wait_greater_equal(const volatile uint32_t* word, uint32_t value);
uint32_t spin_wait_greater(const volatile uint32_t* word, uint32_t value);
uint32_t spin_wait_less_equal(const volatile uint32_t* word, uint32_t value);
uint32_t spin_wait_less(const volatile uint32_t* word, uint32_t value);
uint32_t spin_wait_not_equal(const volatile uint32_t* word, uint32_t value);

// ---- read-rate wait of the file workers ----
void read_rate_set(uint32_t bytes_per_second);
uint64_t read_rate_now();
void read_rate_wait(uint64_t start, uint32_t byte_count);

// ---- hardware data watchpoints (kept in the debug table; see README for this platform) ----
void watchpoint_set(const void* address, uint32_t size, bool write_only);
void watchpoint_clear();
void watchpoint_register_thread(HANDLE thread);
void watchpoint_unregister_thread(HANDLE thread);

// Rounds to nearest, flushes denormal results and treats denormal inputs as zero.
void set_float_control();

}  // namespace sl
}  // namespace qel
