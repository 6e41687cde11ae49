// The heaps' quarantines of the sanitizer build (see sl/qel_sl_poison.h): one per heap
// address, in a table of their own outside the SDK's allocation hooks and trackers, so that
// they are seen by no leak report.
#include "sl/qel_sl_poison.h"

#if defined(QEL_SL_POISONING)
#include <cstdlib>
#include <new>

#include "sl/qel_sl_lock.h"
#endif

namespace qel::sl {

#if defined(QEL_SL_POISONING)

namespace {

constexpr uint32_t kHeaps = 256;

struct quarantine_slot_t {
    const void* owner;
    region_quarantine* quarantine;
};

spinlock_t g_lock;
quarantine_slot_t g_slots[kHeaps];
uint32_t g_count = 0;
bool g_enabled = true;

quarantine_slot_t* find(const void* owner)
{
    for (uint32_t i = 0; i < g_count; ++i)
        if (g_slots[i].owner == owner) return &g_slots[i];
    return nullptr;
}

}  // namespace

region_quarantine* quarantine_enter(const void* owner, bool make)
{
    g_lock.lock();
    if (make && !g_enabled) return nullptr;  // a block to hold is released at once
    if (quarantine_slot_t* slot = find(owner)) return slot->quarantine;
    if (!make || g_count == kHeaps) return nullptr;  // without room a heap holds nothing back
    void* memory = std::calloc(1, sizeof(region_quarantine));
    if (!memory) return nullptr;
    auto* q = ::new (memory) region_quarantine();
    g_slots[g_count++] = quarantine_slot_t{owner, q};
    return q;
}

void quarantine_leave() { g_lock.unlock(); }

void quarantine_drop(const void* owner)
{
    g_lock.lock();
    if (quarantine_slot_t* slot = find(owner)) {
        std::free(slot->quarantine);
        *slot = g_slots[--g_count];
    }
    g_lock.unlock();
}

void quarantine_set_enabled(bool enabled)
{
    g_lock.lock();
    g_enabled = enabled;
    g_lock.unlock();
}

#else

void quarantine_set_enabled(bool) {}

#endif

}  // namespace qel::sl
