// Shared name lists and their registry (the graphics state's first loader tree).
#if KOVRA_OPTIMIZED
#include "gs/qel_gs_name_list.h"

#include <algorithm>
#include <cstring>

#include "gs/qel_gs_state.h"
#include "mm/qel_mm.h"
#include "qel_gs_internal.h"

namespace qel {

namespace {

using name_list_registry = gs::registry<cgs_name_list, cgs_name_list::lookup_t,
                                        t_avl_tree_linker<cgs_name_list, cgs_name_list::lookup_t, offsetof(cgs_name_list, node)>>;

// Runs a CRC32C over the 2-byte sum of each name, in list order. Different lists can share a
// checksum, so compare_key still compares the names in full. An empty list reads nothing and gives
// 0.
uint32_t checksum_of(const csl_hash* names, uint32_t count)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < count; ++i) crc = mm::crc32c(crc, &names[i].sum, 2);
    return ~crc;
}

}  // namespace

namespace gs {

// Compares the sums first because they are cheap and usually differ; the bytes settle equal sums.
// Zero therefore means identical names. The index is sorted by this order and find must search by
// the same one.
int name_order(const csl_hash& a, const csl_hash& b)
{
    if (a.sum != b.sum) return a.sum < b.sum ? -1 : 1;
    const int c = std::memcmp(&a, &b, sizeof(csl_hash));
    return c < 0 ? -1 : c > 0;
}

}  // namespace gs

// Count and checksum settle most comparisons before the names are read. The byte comparison is
// reached only with equal counts, so one length fits both sides.
int cgs_name_list::compare_key(const lookup_t& other) const
{
    if (other.key.count != key.count) return other.key.count < key.count ? -1 : 1;
    if (other.key.checksum != key.checksum) return other.key.checksum < key.checksum ? -1 : 1;
    const int c = key.count ? std::memcmp(other.names, names, sizeof(csl_hash) * key.count) : 0;
    return c < 0 ? -1 : c > 0;
}

// Equal lists share one object, and the order of the names is part of the equality. Returns null
// without a state, or when names are promised but no source is given.
cgs_name_list* cgs_name_list::create(const csl_hash* source, uint32_t n)
{
    gs::shared_state* s = gs::current_state();
    if (!s || (n && !source)) return nullptr;
    const lookup_t lookup{{n, checksum_of(source, n)}, source};
    return gs::shared_find_or_create<name_list_registry>(
        s->name_list_lock.lock, &s->loader_trees[0], lookup, &cgs_name_list::reference_count, [&]() -> cgs_name_list* {
            auto* list = static_cast<cgs_name_list*>(gs::alloc(size_of(n)));
            if (!list) return nullptr;
            std::memset(static_cast<void*>(list), 0, sizeof *list);
            list->reference_count = 1;
            list->count = n;
            list->key = lookup.key;
            // Low 48 bits of the address with the low 16 bits of the checksum above them: address
            // 0x7F1234567890 and checksum 0xABCD1234 give 0x12347F1234567890. The checksum part
            // helps to tell a list from an earlier one that had the same address.
            list->identity =
                (reinterpret_cast<uint64_t>(list) & 0xFFFFFFFFFFFFull) | uint64_t(lookup.key.checksum & 0xFFFF) << 48;
            // One block holds the structure, then the names, then the index, so a single free
            // releases it all.
            list->names = reinterpret_cast<csl_hash*>(list + 1);
            list->index = reinterpret_cast<int32_t*>(list->names + n);
            if (n) std::memcpy(static_cast<void*>(list->names), source, sizeof(csl_hash) * n);
            // A stable sort of the names by the name order; each index entry points at its name.
            const csl_hash** order = static_cast<const csl_hash**>(gs::alloc(sizeof(void*) * (n ? n : 1)));
            if (!order) {
                gs::free(list);
                return nullptr;
            }
            for (uint32_t i = 0; i < n; ++i) order[i] = &list->names[i];
            std::stable_sort(order, order + n,
                             [](const csl_hash* x, const csl_hash* y) { return gs::name_order(*x, *y) < 0; });
            // Each entry is a byte distance from itself to its name, negative because the index
            // lies behind the names. With two 32-byte names sorted as {1, 0}, entry 0 at offset 64
            // holds 32 - 64 = -32 and entry 1 at offset 68 holds -68.
            for (uint32_t i = 0; i < n; ++i)
                list->index[i] =
                    int32_t(reinterpret_cast<const char*>(order[i]) - reinterpret_cast<const char*>(&list->index[i]));
            gs::free(order);
            // The key passed here points at the list's own copy of the names, as the source
            // belongs to the caller.
            name_list_registry::insert(&s->loader_trees[0], list, {list->key, list->names});
            return list;
        });
}

// Binary search through the sorted index. The result is the position in the list's original order,
// not in the index, or -1 when the name is absent.
int32_t cgs_name_list::find(const cgs_name_list* list, const csl_hash* name)
{
    if (!list || !name) return -1;
    uint32_t low = 0, high = list->count;
    while (low < high) {
        const uint32_t mid = (low + high) / 2;
        const auto* entry = reinterpret_cast<const csl_hash*>(reinterpret_cast<const char*>(&list->index[mid]) + list->index[mid]);
        const int c = gs::name_order(*entry, *name);
        // Among duplicate names, the one the search happens to hit is returned.
        if (c == 0) return int32_t(entry - list->names);
        if (c < 0) low = mid + 1;
        else high = mid;
    }
    return -1;
}

int32_t cgs_name_list::release(cgs_name_list* list)
{
    gs::shared_state* s = gs::current_state();
    if (!list || !s) return 0;
    return gs::shared_release(s->name_list_lock.lock, &list->reference_count, [&] {
        // The erase comes before the free, since the tree node and the names it compares are
        // inside the block.
        name_list_registry::erase(&s->loader_trees[0], list, {list->key, list->names});
        gs::free(list);
    });
}

int32_t cgs_name_list::add_ref(cgs_name_list* list) { return gs::count_add(&list->reference_count); }

// For callers that do not hold the name list lock, such as the linker's initialize.
int32_t cgs_name_list::add_ref_locked(cgs_name_list* list)
{
    rwspinlock_t& lock = gs::current_state()->name_list_lock.lock;
    lock.lock_read();
    const int32_t n = gs::count_add(&list->reference_count);
    lock.unlock_read();
    return n;
}

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
