// The per-character item group index: each character's cap list sorted by item number, and
// the exclusion of items whose group the network configuration leaves disabled.
#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "arcade/src/item/item_systems.h"
#include "arcade/src/item/item_table.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "fw/prj/prj_assert.h"
#include "port/arcade_stubs.h"

namespace {

// One cap list row reduced to what the lookup needs: `item` is the sort key and `group` is the
// row's `flag`, later used as a bit position in the configuration's group mask.
struct ItemGroupEntry {
    uint32_t item;
    int32_t group;
};

// Fields of the network configuration record: its id (-1: none) and its group mask.
constexpr int32_t kConfigId = 0;
constexpr int32_t kConfigGroupMask = 4;

// Null until create_item_group_index succeeds. Each character's vector must stay sorted by `item`,
// because the lookup is a binary search.
std::array<std::vector<ItemGroupEntry>, kGmItmCharaCount>* item_group_index = nullptr;

}  // namespace

void create_item_group_index()
{
    // A repeated call keeps the existing index. A failed allocation leaves the pointer null, which
    // the build and the lookup both accept.
    if (!item_group_index) item_group_index = new (std::nothrow) std::array<std::vector<ItemGroupEntry>, kGmItmCharaCount>;
}

void destroy_item_group_index()
{
    delete item_group_index;
    item_group_index = nullptr;
}

void item_group_index_build()
{
    if (!item_group_index) return;
    for (int32_t chara = 0; chara < kGmItmCharaCount; ++chara) {
        std::vector<ItemGroupEntry>& entries = (*item_group_index)[size_t(chara)];
        // Clearing first lets the build run again without doubling the entries.
        entries.clear();
        const CapItem* list = gm_itm_cap_list(chara);
        const int64_t count = gm_itm_cap_count(chara);
        for (int64_t i = 0; list && i < count; ++i) entries.push_back({uint32_t(list[i].id), list[i].flag});
        std::sort(entries.begin(), entries.end(),
                  [](const ItemGroupEntry& a, const ItemGroupEntry& b) { return a.item < b.item; });
    }
}

bool item_group_excluded(int32_t chara, int32_t item) { return item_group_excluded_by(get_network_config(), chara, item); }

bool item_group_excluded_by(const NetworkConfig* config, int32_t chara, int32_t item)
{
    // Without an index, or for a character out of range, nothing counts as excluded.
    if (!item_group_index || chara < 0 || chara >= kGmItmCharaCount) return false;
    const std::vector<ItemGroupEntry>& entries = (*item_group_index)[size_t(chara)];
    const auto found = std::lower_bound(entries.begin(), entries.end(), uint32_t(item),
                                        [](const ItemGroupEntry& e, uint32_t key) { return e.item < key; });
    // An item that is not in the character's cap list belongs to no group, so the configuration
    // cannot exclude it.
    if (found == entries.end() || found->item != uint32_t(item)) return false;
    // With no configuration in force, every item found in the index is excluded.
    if (!config || config->field[kConfigId] == -1) return true;
    const uint32_t mask = uint32_t(config->field[kConfigGroupMask]);
    // A set bit enables the group. With mask 0x8, group 3 gives (8 >> 3) & 1 = 1 and its item
    // stays available, while group 2 gives 0 and is excluded. The modulo keeps the shift below 32,
    // so group 35 shares bit 3.
    return ((mask >> (uint32_t(found->group) % 32u)) & 1u) == 0;
}

void item_group_index_dump()
{
    for (int32_t chara = 0; chara < kGmItmCharaCount; ++chara) {
        const CapItem* list = gm_itm_cap_list(chara);
        const int64_t count = gm_itm_cap_count(chara);
        if (!list) continue;
        const char* code = get_chara_short_code(chara);
        prj::print("-------- %s --------\n", code ? code : "");
        for (int64_t i = 0; i < count; ++i) prj::print("item_no[%03d] : item_group[%02d]\n", list[i].id, list[i].flag);
    }
}
