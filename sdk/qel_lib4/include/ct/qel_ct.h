// SDK collision library: the collision state, its binding to the host's state, and the
// count of live collision nodes. Every collision operation reads the current state: the
// allocator of the nodes, the one lock of the library and the file-node registry's root.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kovra_platform.h"
#include "sl/qel_sl_lock.h"

namespace qel {

class isl_allocator;

namespace ct {

constexpr uint32_t kStateMagic = 0x7463424C;  // "LBct"
constexpr uint32_t kStateVersion = 263682;    // 0x00040602
constexpr uint32_t kStateSize = 48;
constexpr uint64_t kBindBlockSize = 16;

struct shared_state;

// The record a state's owner hands out (the host's collision slot): size word 16, the state.
struct bind_block_t {
    uint64_t size;
    shared_state* state;
};
static_assert(sizeof(bind_block_t) == 16 && offsetof(bind_block_t, state) == 8);

// The collision state, shared with the host byte for byte.
struct shared_state {
    uint32_t magic;                 // 0 "LBct"
    uint32_t version;               // 4
    uint32_t size;                  // 8 48
    recursive_rwspinlock_t lock;    // 12 node references (shared), releases and registry (exclusive)
    bind_block_t bind_block;        // 16 filled by get_bind_block
    isl_allocator* allocator;       // 32 nodes, node arrays and motion records; null until initialised
    void** registry;                // 40 address of the file-node registry's root, or null

    // "LBct", 263682, 48, every other field zero.
    shared_state();
};
static_assert(sizeof(shared_state) == 48);
static_assert(offsetof(shared_state, version) == 4 && offsetof(shared_state, size) == 8);
static_assert(offsetof(shared_state, lock) == 12 && offsetof(shared_state, bind_block) == 16);
static_assert(offsetof(shared_state, allocator) == 32 && offsetof(shared_state, registry) == 40);

// A block of size word 16 whose state says 48 becomes current (0); anything else, a null block
// or a null state pointer included, is E_FAIL and the current state stays.
HRESULT bind(const void* block);
// No state is current any more (0); E_FAIL when none was.
HRESULT unbind();
// Makes the built-in state current. 1 when it already has an allocator (nothing changes);
// otherwise its allocator becomes `allocator` (the SDK system state's when null), its registry
// pointer the module's registry root, and the result is 0.
HRESULT initialize(isl_allocator* allocator);
// Clears the current state's allocator and registry pointer when it has an allocator; then no
// state is current.
void finalize();
// The current state's bind block, filled with 16 and the state's address; null (nothing
// written) when no state is current.
bind_block_t* get_bind_block();
// The current state, or null.
shared_state* current_state();
// Live handles of collision nodes (type 11).
uint32_t node_count();

}  // namespace ct
}  // namespace qel
