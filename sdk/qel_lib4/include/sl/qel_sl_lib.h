// SDK library initialisation: the host side of the binding contract. qel::sl::initialize
// sets the library up on the process's own pair (the module default pair of this copy of the
// SDK) and makes it current; the host hands that pair's library record to the modules it
// loads, and ends the library with qel::sl::finalize. Modules never call either.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sl/qel_sl.h"
#include "sl/qel_sl_memory.h"

namespace qel {
namespace sl {

// The parameter block (48 bytes); the member defaults are the documented defaults.
struct init_param_t {
    uint32_t handle_capacity = 0x10000;
    uint32_t temp_work_size = 0x80000;
    uint32_t file_handles = 128;
    uint32_t pool_blocks = 4096;               // 128-byte blocks of the allocation pool; 0: no pool
    isl_allocator* base_allocator = nullptr;   // null: the state's plain allocator
    uint64_t file_cache_size = 0;              // 0: no file cache
    uint32_t thread_stack_size = 0x40000;      // stack of the SDK's own threads
    uint8_t no_thread_names = 0;
    uint8_t log_window = 0;                    // open the log window "Console Output"
    uint8_t console = 0;                       // write the log to the process's standard output
    uint8_t wide_path = 0;
    uint64_t reserved = 0;
};
static_assert(sizeof(init_param_t) == 48);
static_assert(offsetof(init_param_t, handle_capacity) == 0x00);
static_assert(offsetof(init_param_t, temp_work_size) == 0x04);
static_assert(offsetof(init_param_t, file_handles) == 0x08);
static_assert(offsetof(init_param_t, pool_blocks) == 0x0C);
static_assert(offsetof(init_param_t, base_allocator) == 0x10);
static_assert(offsetof(init_param_t, file_cache_size) == 0x18);
static_assert(offsetof(init_param_t, thread_stack_size) == 0x20);
static_assert(offsetof(init_param_t, no_thread_names) == 0x24);
static_assert(offsetof(init_param_t, log_window) == 0x25);
static_assert(offsetof(init_param_t, console) == 0x26);
static_assert(offsetof(init_param_t, wide_path) == 0x27);
static_assert(offsetof(init_param_t, reserved) == 0x28);

// The block size of the allocation pool.
constexpr uint32_t kPoolBlockSize = 128;

// Sets the library up on the module default pair and makes it current; null means all
// defaults. 0, or the negative result of the first failing step (temp work, clock, file
// system), in which case the pair is not marked initialised.
HRESULT initialize(const init_param_t* param);
// Ends what initialize set up on the current pair; 0. Nothing happens unless the current
// state carries the magic, the version and the size word.
HRESULT finalize();

}  // namespace sl
}  // namespace qel
