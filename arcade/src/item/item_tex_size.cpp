// The item texture size table.
//
// Each row of characters 0 to 18 pairs, by index, the texture bytes of an item (first size,
// index = item id; index 0 is the body without items) with the bytes counted for an item object
// number (second size). Only the byte counts known to this program are listed; every other
// index of a row, row 19 (the test character) and character 20 count 0 bytes.
#include "arcade/src/item/item_tex_size.h"

#include <cstddef>

#include "arcade/src/item/chritm_table.h"
#include "arcade/src/objset/objset.h"
#include "fw/prj/prj_assert.h"

namespace {

struct TexSizeEntry {
    int32_t index;
    uint32_t first;
    uint32_t second;
};

constexpr TexSizeEntry kRow0[] = {
    {0, 605216, 3044212}, {1, 82192, 2973492}, {2, 48368, 418040}, {3, 174192, 877524}, {12, 128, 88},
};
constexpr TexSizeEntry kRow1[] = {{0, 611200, 0}};
constexpr TexSizeEntry kRow18[] = {{0, 652192, 0}};

struct TexSizeRow {
    const TexSizeEntry* entries;
    size_t count;
};

template <size_t N>
constexpr TexSizeRow row(const TexSizeEntry (&entries)[N])
{
    return {entries, N};
}

constexpr int32_t kRowCount = 20;
constexpr TexSizeRow kRows[kRowCount] = {
    row(kRow0), row(kRow1), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, row(kRow18), {},
};

const TexSizeEntry* find_entry(int32_t chara, int32_t index)
{
    if (chara < 0 || chara >= kRowCount) return nullptr;
    const TexSizeRow& r = kRows[chara];
    for (size_t i = 0; i < r.count; ++i)
        if (r.entries[i].index == index) return &r.entries[i];
    return nullptr;
}

// The bytes of an object set: the second size at the number that follows the first six
// characters of its name; 0 for a set the database cannot name or a name without that number.
uint32_t objset_texture_size(int32_t chara, int32_t objset)
{
    const char* name = objset >= 0 ? objset_get_name(uint32_t(objset)) : nullptr;
    if (!name) return 0;
    for (int32_t i = 0; i < 6; ++i)
        if (name[i] == 0) return 0;
    int32_t number = 0;
    const char* p = name + 6;
    if (*p < '0' || *p > '9') return 0;
    for (; *p >= '0' && *p <= '9' && number < 100000000; ++p) number = number * 10 + (*p - '0');
    return item_object_texture_size(chara, number);
}

// An entry's size, computed once into its size cache.
uint32_t entry_texture_size(int32_t chara, RobItemTableEntry& entry)
{
    if (entry.size_cache == 0) {
        const uint32_t size = objset_texture_size(chara, entry.objset_a) + objset_texture_size(chara, entry.objset_b);
        entry.size_cache = int32_t(size);
    }
    return uint32_t(entry.size_cache);
}

}  // namespace

uint32_t item_texture_size(int32_t chara, int32_t item)
{
    const TexSizeEntry* e = find_entry(chara, item);
    return e ? e->first : 0;
}

uint32_t item_object_texture_size(int32_t chara, int32_t number)
{
    const TexSizeEntry* e = find_entry(chara, number);
    return e ? e->second : 0;
}

uint32_t costume_texture_size(int32_t chara, const int32_t* items)
{
    uint32_t total = item_texture_size(chara, 0);
    for (int32_t slot = 0; items && slot < kEquipSlotCount; ++slot)
        if (items[slot] != 0) total += item_texture_size(chara, items[slot]);
    return total;
}

void find_largest_texture_items(int32_t* out, int32_t chara)
{
    const RobItemTableInfo* table = chritm_table_of(chara);
    RobItemTableEntry* entries = chritm_table_entries(chara);
    if (!out || !table || !entries || table->item_count == 0) return;
    for (int32_t slot = 0; slot < kEquipSlotCount; ++slot) out[slot] = 0;
    uint32_t sum = 0;
    for (int32_t slot = 0; slot < kEquipSlotCount; ++slot) {
        int32_t best = 0;
        int64_t best_size = -1;
        for (uint32_t i = 0; i < table->item_count; ++i) {
            if (entries[i].slot != slot) continue;
            const uint32_t size = entry_texture_size(chara, entries[i]);
            if (int64_t(size) >= best_size) {
                best = int32_t(i);
                best_size = size;
            }
        }
        if (best_size < 0) best_size = entry_texture_size(chara, entries[0]);
        out[slot] = best;
        prj::print("item_no[%d]=%d, size=%d\n", slot, best, int32_t(best_size));
        sum += uint32_t(best_size);
    }
    prj::print("sum_size=%d\n", int32_t(sum));
}
