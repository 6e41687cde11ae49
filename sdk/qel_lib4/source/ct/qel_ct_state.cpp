// The collision state: the module's built-in one, the current-state pointer, binding to the
// host's state, and the name hash of the file-node registry. Built in every configuration (the
// module binds at start and lets go at stop in each of them).
#include "ct/qel_ct.h"

#include "sl/qel_sl_container.h"
#include "sl/qel_sl_handle.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_path.h"
#include "sl/qel_sl_shared_state.h"

namespace qel {
namespace ct {

namespace {

shared_state g_builtin_state;
shared_state* g_current = nullptr;
// Root of the file-node registry of this copy of the library.
void* g_registry_root = nullptr;

}  // namespace

shared_state::shared_state()
    : magic(kStateMagic), version(kStateVersion), size(kStateSize), bind_block{0, nullptr}, allocator(nullptr),
      registry(nullptr)
{
}

HRESULT bind(const void* block)
{
    // The state is read only through a block that names one.
    const auto* b = static_cast<const bind_block_t*>(block);
    if (!b || b->size != kBindBlockSize || !b->state || b->state->size != kStateSize) return E_FAIL;
    g_current = b->state;
    return 0;
}

HRESULT unbind()
{
    if (!g_current) return E_FAIL;
    g_current = nullptr;
    return 0;
}

HRESULT initialize(isl_allocator* allocator)
{
    g_current = &g_builtin_state;
    if (g_builtin_state.allocator) return 1;
    g_builtin_state.allocator = allocator ? allocator : sl::current_state()->allocator;
    g_builtin_state.registry = &g_registry_root;
    return 0;
}

void finalize()
{
    if (g_current && g_current->allocator) {
        g_current->allocator = nullptr;
        g_current->registry = nullptr;
    }
    g_current = nullptr;
}

bind_block_t* get_bind_block()
{
    if (!g_current) return nullptr;
    g_current->bind_block.size = kBindBlockSize;
    g_current->bind_block.state = g_current;
    return &g_current->bind_block;
}

shared_state* current_state() { return g_current; }

uint32_t node_count() { return sl::handle_count_live(sl::HANDLE_TYPE_CTNODE); }

}  // namespace ct

name_key32* name_key32::set(name_key32* hash, const char* name)
{
    // The file-name part, up to its first '.'; a part above 30 bytes is reported and cut.
    char part[1040];
    sl::path_get_part(part, sizeof part, name, sl::PATH_PART_BASE_NAME);
    compute(hash, part);
    return hash;
}

}  // namespace qel
