// One character-item-table entry with its object block laid out in memory as a loaded table holds
// it (self-relative offsets), for the equipment work's passes.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>

#include "arcade/src/item/chritm_table.h"

struct TestItem {
    RobItemTableEntry entry{};
    RobItemObjectBlock block{};
    RobItemObjectPair pairs[16]{};
    RobItemNodeTransform transforms[2]{};
    RobItemTexturePair texture_pairs[4]{};
    RobItemTextureRecord records[4]{};

    // kind, display flags, slot and the (object, part value) pairs.
    TestItem(int32_t kind, uint32_t display_flags, int32_t slot, std::initializer_list<std::pair<int32_t, int32_t>> list)
    {
        entry.kind = kind;
        entry.display_flags = display_flags;
        entry.slot = slot;
        entry.objset_a = entry.objset_b = -1;
        link(entry.object_block, &block);
        link(block.pairs, pairs);
        link(block.transforms, transforms);
        link(block.texture_pairs, texture_pairs);
        link(block.texture_records, records);
        for (const auto& p : list) pairs[block.pair_count++] = {p.first, p.second};
    }
    TestItem(const TestItem&) = delete;
    TestItem& operator=(const TestItem&) = delete;

private:
    static void link(int32_t& field, const void* target)
    {
        field = int32_t(reinterpret_cast<const char*>(target) - reinterpret_cast<const char*>(&field));
    }
};
