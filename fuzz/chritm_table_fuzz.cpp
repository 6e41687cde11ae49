// The character item table member: each input is taken as one character's "<code>itm_tbl.bin",
// checked and relocated, and when accepted every entry, its object block and lists, its texts
// and every costume row read as the equipment code reads them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "arcade/src/item/chritm_table.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "fuzz/fuzz_common.h"
#include "sl/qel_sl_relative_ptr.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::library_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The loaded member lies in aligned heap memory, as the file layer leaves it, in a block of
    // exactly its size.
    const fuzz::Block block(data, size);
    if (!chritm_table_relocate(block.as<uint32_t>(), size, 0)) return 0;
    const auto* table = reinterpret_cast<const RobItemTableInfo*>(block.as<uint32_t>());
    volatile int64_t sink = 0;
    const auto* entries = qel::sl::relative_ptr_get<const RobItemTableEntry>(&table->entries);
    for (uint32_t i = 0; entries && i < table->item_count; ++i) {
        const RobItemTableEntry& e = entries[i];
        sink = sink + e.slot + e.points + e.size_cache;
        if (e.text) sink = sink + int64_t(std::strlen(qel::sl::relative_ptr_get<const char>(&e.text)));
        if (e.icon_name) sink = sink + int64_t(std::strlen(qel::sl::relative_ptr_get<const char>(&e.icon_name)));
        const RobItemObjectBlock* block = rob_item_object_block(&e);
        if (!block) continue;
        if (const RobItemObjectPair* p = rob_item_object_pairs(block))
            for (uint32_t n = 0; n < block->pair_count; ++n) sink = sink + p[n].object_id + p[n].part;
        if (const RobItemNodeTransform* t = rob_item_node_transform_records(block))
            for (uint32_t n = 0; n < block->transform_count; ++n)
                sink = sink + t[n].item + (t[n].scale[2] > 1.0f ? 1 : 0);
        if (const RobItemTexturePair* t = rob_item_texture_pairs(block))
            for (uint32_t n = 0; n < block->texture_pair_count; ++n) sink = sink + t[n].replacement;
        if (const RobItemTextureRecord* t = rob_item_texture_records(block))
            for (uint32_t n = 0; n < block->texture_record_count; ++n) sink = sink + t[n].params[75];
    }
    for (int32_t costume : {-1, 0, 1, 5, 11, 12, 13})
        if (const int32_t* row = item_table_row(table, costume))
            for (int32_t s = 0; s < kEquipSlotCount; ++s) sink = sink + row[s];
    return 0;
}
