// Kernel memory: whole pages from the OS (or borrowed from the file cache), kept in the
// registry tree of the shared state and recorded in the kernel memory tracker.
#include <cstring>

#include "sl/qel_sl_container.h"
#include "sl/qel_sl_filecache.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_shared_state.h"

namespace qel {
namespace sl {

// One kernel memory block (56 bytes).
struct kernel_memory_t {
    avl_link links;        // node links of the registry tree
    uint64_t address;      // the key
    uint64_t size;         // rounded size for borrowed blocks, the requested size otherwise
    uint64_t flags;
    filecache_piece_list_t pieces;  // the file-cache pieces of a borrowed block
};
static_assert(sizeof(kernel_memory_t) == 56);

namespace {

constexpr uint64_t kBorrowUnit = 0x40000;
constexpr uint64_t kBorrowLimit = 0x40000000;
constexpr const char* kMemoryPath = "sdk/qel_lib4/source/sl/qel_sl_memory_w64";

using registry_t = t_avl_tree<kernel_memory_t, uint64_t,
                              t_avl_tree_value_linker<kernel_memory_t, uint64_t, offsetof(kernel_memory_t, links),
                                                      offsetof(kernel_memory_t, address)>>;

// The registry tree's record is the root word in the shared state.
registry_t* registry(shared_state* state) { return reinterpret_cast<registry_t*>(&state->kernel_memory_root); }
static_assert(sizeof(registry_t) == sizeof(void*));

}  // namespace

void* kernel_memory_alloc_core(uint64_t size, uint32_t flags)
{
    shared_state* state = current_state();
    uint64_t recorded = size;
    void* address = nullptr;
    filecache_piece_list_t pieces{};
    if (flags & KERNEL_MEMORY_BORROW) {
        const uint64_t rounded = (size + kBorrowUnit - 1) & ~(kBorrowUnit - 1);
        if (rounded > kBorrowLimit) return nullptr;
        address = filecache_lend_memory(&pieces, rounded);
        if (address) {
            recorded = rounded;
        } else {
            flags &= ~KERNEL_MEMORY_BORROW;
        }
    }
    if (!address) {
        address = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE | MEM_TOP_DOWN, PAGE_READWRITE);
        if (!address) return nullptr;
    }
    auto* record = static_cast<kernel_memory_t*>(mem_alloc(sizeof(kernel_memory_t), 16));
    if (!record) {
        const bool borrowed = (flags & KERNEL_MEMORY_BORROW) != 0;
        check_failed(check_kind::ASSERT, kMemoryPath, borrowed ? 80 : 100);
        if (borrowed) {
            filecache_return_memory(&pieces, address, recorded);
        } else {
            VirtualFree(address, 0, MEM_RELEASE);
        }
        return nullptr;
    }
    std::memset(record, 0, sizeof *record);
    record->address = reinterpret_cast<uint64_t>(address);
    record->size = recorded;
    record->flags = flags;
    record->pieces = pieces;
    state->kernel_memory_lock.lock.lock();
    registry(state)->insert(record, record->address);
    state->kernel_memory_lock.lock.unlock();
    current_debug()->kernel_tracker.add(record->address, size);
    return address;
}

// The zero-filling form. Every block it hands out is committed by this call (fresh OS pages,
// or a lending range whose pages were decommitted when it was last given back), and committed
// pages read zero, so the fill has nothing to write: writing it anyway only touches every page.
void* kernel_memory_alloc(uint64_t size, uint32_t flags) { return kernel_memory_alloc_core(size, flags); }

uint64_t kernel_memory_size(void* address)
{
    shared_state* state = current_state();
    state->kernel_memory_lock.lock.lock();
    kernel_memory_t* record = registry(state)->find(reinterpret_cast<uint64_t>(address));
    const uint64_t size = record ? record->size : 0;
    state->kernel_memory_lock.lock.unlock();
    return size;
}

void kernel_memory_free(void* address)
{
    if (!address) return;
    const uint64_t key = reinterpret_cast<uint64_t>(address);
    current_debug()->kernel_tracker.remove(key);
    shared_state* state = current_state();
    state->kernel_memory_lock.lock.lock();
    kernel_memory_t* record = registry(state)->find(key);
    if (record) registry(state)->erase(record, key);
    state->kernel_memory_lock.lock.unlock();
    if (!record) return;
    if (record->flags & KERNEL_MEMORY_BORROW) {
        filecache_return_memory(&record->pieces, address, record->size);
    } else {
        VirtualFree(address, 0, MEM_RELEASE);
    }
    record->pieces = filecache_piece_list_t{};
    mem_free(record);
}

}  // namespace sl
}  // namespace qel
