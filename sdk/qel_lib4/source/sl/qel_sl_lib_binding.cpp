// The pair of records the SDK works on: the module default pair made at load, and the
// binding to a host's pair.
#include <cstring>
#include <new>

#include "sl/qel_sl_shared_state.h"

namespace qel {
namespace sl {

namespace {

shared_state* g_current_state = nullptr;
debug_table* g_current_debug = nullptr;

}  // namespace

shared_state::shared_state()
{
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    magic = kSharedStateMagic;
    version = kLibraryVersion;
    size = kSharedStateSize;
    processor_count = 1;
    new (plain_allocator_object) csl_allocator();
    base_allocator = plain_allocator();
    allocator = plain_allocator();
    alloc_hook = default_alloc_hook;
    realloc_hook = default_realloc_hook;
    free_hook = default_free_hook;
    size_hook = default_size_hook;
    log_switch = 1;
    reserved_260 = 1;
    reserved_268 = 1;
    reserved_27c = 1;
    reserved_284 = 2;
    reserved_288 = 1;
}

csl_allocator* shared_state::plain_allocator()
{
    return std::launder(reinterpret_cast<csl_allocator*>(plain_allocator_object));
}

debug_table::debug_table()
{
    // Everything before the trackers and after them starts at zero; the trackers set
    // themselves up.
    std::memset(static_cast<void*>(this), 0, offsetof(debug_table, kernel_tracker));
    std::memset(reserved_9178, 0, sizeof reserved_9178);
    std::memset(reserved_2091f8, 0, sizeof reserved_2091f8);
    std::memset(file_log_callback, 0, sizeof file_log_callback);
    break_callback = nullptr;
}

void* debug_table::operator new(size_t size) noexcept
{
    return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void debug_table::operator delete(void* block, size_t) { VirtualFree(block, 0, MEM_RELEASE); }

// The SDK's threads read the pair while the library binds to another one: the two words
// are read and written atomically.
shared_state* current_state() { return __atomic_load_n(&g_current_state, __ATOMIC_ACQUIRE); }
debug_table* current_debug() { return __atomic_load_n(&g_current_debug, __ATOMIC_ACQUIRE); }

// Called by the default pair's statics at load and unload.
void set_current_pair(shared_state* state, debug_table* debug)
{
    __atomic_store_n(&g_current_state, state, __ATOMIC_RELEASE);
    __atomic_store_n(&g_current_debug, debug, __ATOMIC_RELEASE);
}

HRESULT attach(const library_record_t* record)
{
    if (!record || record->size != sizeof(library_record_t)) return E_FAIL;
    auto* state = static_cast<shared_state*>(record->shared_state);
    auto* debug = static_cast<debug_table*>(record->debug_table);
    // A record that names no state or no debug table cannot be worked on.
    if (!state || !debug || state->size != kSharedStateSize) return E_FAIL;
    set_current_pair(state, debug);
    return S_OK;
}

HRESULT detach()
{
    if (!current_state()) return E_FAIL;
    set_current_pair(default_state(), default_debug());
    return S_OK;
}

library_record_t* get_library_record() { return &current_state()->library_record; }

}  // namespace sl
}  // namespace qel
