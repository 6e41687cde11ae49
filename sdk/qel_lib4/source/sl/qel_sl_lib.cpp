// SDK library initialisation and finalisation on the process's own pair: the library record,
// console output, the initialising thread, the allocators and the allocation pool, the handle
// table, the log window, the temp work area, the clock and the file system.
#include "sl/qel_sl_lib.h"

#include <cstring>
#include <new>

#include "sl/put_ctty.h"
#include "sl/qel_csl_pool_heap.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_shared_state.h"
#include "sl/qel_sl_thread.h"
#include "sl/qel_sl_time.h"

namespace qel {
namespace sl {

void set_current_pair(shared_state* state, debug_table* debug);
extern thread_local uint32_t t_sid;

namespace {

constexpr const char* kLibPath = "sdk/qel_lib4/source/sl/qel_sl_lib";
constexpr const char* kPoolImplementPath = "sdk/qel_lib4/include/sl/implement/qel_csl_pool_heap_implement";

csl_allocator_with_pool* allocator_with_pool(shared_state* state)
{
    return std::launder(reinterpret_cast<csl_allocator_with_pool*>(state->allocator_with_pool));
}

// The allocator in use becomes an allocator with pool over `base` and the pool of `blocks`
// 128-byte blocks; without the pool's memory the base allocator stays in use.
void set_up_pool(shared_state* state, isl_allocator* base, uint32_t blocks)
{
    const uint64_t bytes = csl_lockfree_pool_heap::get_memory_size(kPoolBlockSize, blocks);
    void* memory = bytes <= UINT32_MAX ? base->allocate(static_cast<uint32_t>(bytes), kPoolBlockSize) : nullptr;
    if (!memory) {
        check_failed(check_kind::NRETAIL_ASSERT, kLibPath, 225);
        return;
    }
    csl_lockfree_pool_heap* pool = csl_lockfree_pool_heap::create(kPoolBlockSize, blocks, memory);
    if (!pool) {
        base->free(memory);
        return;
    }
    new (state->allocator_with_pool) csl_allocator_with_pool(base, pool);
    state->pool_heap = pool;
    state->allocator = allocator_with_pool(state);
}

// The pool goes: the object first, then the memory it was built in, back to the base
// allocator (only memory marked as supplied from outside the pool is given back here).
void tear_down_pool(shared_state* state)
{
    auto* pool = static_cast<csl_lockfree_pool_heap*>(state->pool_heap);
    if (!pool) return;
    if (pool->block_count() == 0) check_failed(check_kind::ASSERT, kPoolImplementPath, 75);
    const uint64_t memory = pool->memory_word();
    delete pool;
    if (memory & 1) state->base_allocator->free(reinterpret_cast<void*>(memory & ~uint64_t(1)));
    state->pool_heap = nullptr;
    new (state->allocator_with_pool) csl_allocator_with_pool(nullptr, nullptr);
}

void empty_thread_registry(shared_state* state)
{
    spinlock_t& lock = state->thread_registry_lock.lock;
    lock.lock();
    std::memset(state->thread_slots_used, 0, sizeof state->thread_slots_used);
    std::memset(state->thread_ids, 0, sizeof state->thread_ids);
    std::memset(state->thread_counts, 0, sizeof state->thread_counts);
    state->thread_count = 0;
    state->last_sid = 0;
    lock.unlock();
    // The calling thread's sid named a slot of the emptied registry.
    t_sid = 0;
}

}  // namespace

HRESULT initialize(const init_param_t* param)
{
    shared_state* state = default_state();
    debug_table* debug = default_debug();
    set_current_pair(state, debug);
    // Until the last step succeeds the pair is not marked initialised, so that finalize
    // after a failed start does nothing.
    state->magic = 0;
    state->library_record = library_record_t{sizeof(library_record_t), state, debug};

    const init_param_t defaults;
    const init_param_t& p = param ? *param : defaults;

    debug->console = p.console ? GetStdHandle(STD_OUTPUT_HANDLE) : nullptr;
    state->wide_path = p.wide_path;
    state->thread_stack_size = p.thread_stack_size;

    thread_sid_register();
    state->init_thread_sid = thread_sid_current();

    isl_allocator* base = p.base_allocator ? p.base_allocator : state->plain_allocator();
    state->base_allocator = base;
    state->allocator = base;
    if (p.pool_blocks != 0) set_up_pool(state, base, p.pool_blocks);

    handle_table_initialize(p.handle_capacity);

    state->init_thread_id = GetCurrentThreadId();
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, 0, DUPLICATE_SAME_ACCESS);
    debug->watchpoints.init_thread = self;
    watchpoint_register_thread(self);

    set_float_control();

    SYSTEM_INFO info;
    GetSystemInfo(&info);
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask);
    state->processor_count = info.dwNumberOfProcessors;
    state->process_affinity = process_mask & 0xFFFFFFFFu;

    debug->no_thread_names = p.no_thread_names;
    state->log_switch = 0;
    state->log_switch = 1;

    if (p.log_window) debug->log_window = put::ctty::create("Console Output", nullptr);

    HRESULT result = temp_work_initialize(p.temp_work_size);
    if (result < 0) return result;
    result = time_initialize();
    if (result < 0) return result;
    result = file_system_initialize(p.file_handles, p.file_cache_size);
    if (result < 0) return result;

    state->magic = kSharedStateMagic;
    state->version = kLibraryVersion;
    state->size = kSharedStateSize;
    return result;
}

HRESULT finalize()
{
    shared_state* state = current_state();
    debug_table* debug = current_debug();
    if (!state || state->magic != kSharedStateMagic || state->version != kLibraryVersion ||
        state->size != kSharedStateSize) {
        return S_OK;
    }
    file_system_finalize();
    time_finalize();
    temp_work_finalize();
    put::ctty::destroy(debug->log_window);
    debug->log_window = nullptr;
    handle_table_finalize();
    tear_down_pool(state);
    state->base_allocator = state->plain_allocator();
    state->allocator = state->plain_allocator();
    if (HANDLE self = debug->watchpoints.init_thread) {
        watchpoint_unregister_thread(self);
        CloseHandle(self);
        debug->watchpoints.init_thread = nullptr;
    }
    empty_thread_registry(state);
    state->init_thread_sid = 0;
    return S_OK;
}

}  // namespace sl
}  // namespace qel
