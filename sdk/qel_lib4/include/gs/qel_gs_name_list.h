// Shared name lists: one reference-counted list per distinct sequence of name keys (bone and
// node names), with a sorted index for lookups by name, kept in a registry of the graphics
// state so that meshes and motions with the same names share one list.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstddef>
#include <cstdint>

#include "sl/qel_sl_container.h"

namespace qel {

class cgs_name_list {
public:
    struct key_t {
        uint32_t count;
        uint32_t checksum;
    };

    int32_t reference_count;
    uint32_t count;
    avl_link node;
    uint64_t identity;  // own address (low 48 bits), low 16 bits of the checksum (high 16)
    key_t key;
    csl_hash* names;
    int32_t* index;     // per sorted position: offset from the entry to its name

    // The list of these names, with one more reference; null when out of memory.
    static cgs_name_list* create(const csl_hash* names, uint32_t count);
    // The position of the name in the array the list was made from, or -1.
    static int32_t find(const cgs_name_list* list, const csl_hash* name);
    // References left; at 0 the list leaves the registry and is freed.
    static int32_t release(cgs_name_list* list);
    // The new count; the locked form holds the registry's read lock around it.
    static int32_t add_ref(cgs_name_list* list);
    static int32_t add_ref_locked(cgs_name_list* list);
    // Bytes of a list of n names.
    static uint64_t size_of(uint32_t n) { return n ? 56 + 36 * uint64_t(n) : 88; }

    // Registry order: count, checksum, then the names themselves.
    struct lookup_t {
        key_t key;
        const csl_hash* names;
    };
    int compare_key(const lookup_t& other) const;
};
static_assert(offsetof(cgs_name_list, node) == 8);
static_assert(offsetof(cgs_name_list, identity) == 24);
static_assert(offsetof(cgs_name_list, key) == 32);
static_assert(offsetof(cgs_name_list, names) == 40);
static_assert(offsetof(cgs_name_list, index) == 48);
static_assert(sizeof(cgs_name_list) == 56);

namespace gs {
// The name order: 16-bit hash values as unsigned numbers, then the whole 32-byte keys byte
// by byte.
int name_order(const csl_hash& a, const csl_hash& b);
}  // namespace gs

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
