// The instance tables of the state record and the names made from file paths.
#include <cstring>

#include "qel_gs_internal.h"
#include "sl/qel_sl_poison.h"

namespace qel {
namespace gs {

// A free slot is poisoned in the sanitizer build, so that a read through a stale pointer to a
// slot given back is reported. The table's own lookups read any slot (a free one holds null)
// and a slot given back (free already when it is given back twice) through these calls, which
// are not checked.
namespace {
QEL_SL_REGION_CODE void* load_slot(void* const* slot) { return *slot; }
QEL_SL_REGION_CODE void store_slot(void** slot, void* record) { *slot = record; }
}  // namespace

void table_close_all(handle_table_t* table)
{
    if (table->slots) sl::region_poison(table->slots, 8 * uint64_t(table->capacity));
}

void table_open_all(const handle_table_t* table)
{
    if (table->slots) sl::region_unpoison(table->slots, 8 * uint64_t(table->capacity));
}

uint32_t table_take(handle_table_t* table, void* record, uint32_t limit)
{
    const uint32_t w = table->first_free_word;
    if (!table->free_bitmap || w >= table->bitmap_words || table->free_bitmap[w] == 0) return 0;
    const uint64_t word = table->free_bitmap[w];
    const uint32_t bit = 63 - uint32_t(__builtin_clzll(word));
    const uint32_t slot = 64 * w + (63 - bit);
    if (slot >= table->capacity || slot + 1 > limit) return 0;  // the handle would not fit its lane
    table->free_bitmap[w] = word & ~(uint64_t(1) << bit);
    sl::region_unpoison(&table->slots[slot], sizeof(void*));
    table->slots[slot] = record;
    if (table->free_bitmap[w] == 0) {
        uint32_t n = w + 1;
        while (n < table->bitmap_words && table->free_bitmap[n] == 0) ++n;
        table->first_free_word = n;
    }
    return slot + 1;
}

void table_give_back(handle_table_t* table, uint32_t handle, void* record)
{
    const uint32_t slot = handle - 1;
    if (handle == 0 || slot >= table->capacity) return;
    if (load_slot(&table->slots[slot]) != record) sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kInstanceTablePath, 118);
    store_slot(&table->slots[slot], nullptr);
    sl::region_poison(&table->slots[slot], sizeof(void*));
    table->free_bitmap[slot / 64] |= uint64_t(1) << (63 - slot % 64);
    if (slot / 64 < table->first_free_word) table->first_free_word = slot / 64;
}

void* table_get(const handle_table_t* table, uint32_t handle)
{
    if (handle == 0 || handle - 1 >= table->capacity || !table->slots) return nullptr;
    return load_slot(&table->slots[handle - 1]);
}

void file_title(char (&out)[64], const char* path)
{
    const char* start = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') start = p + 1;
    size_t n = 0;
    while (start[n] && start[n] != '.' && n < 63) {
        out[n] = start[n];
        ++n;
    }
    out[n] = 0;
}

}  // namespace gs
}  // namespace qel
