// The character item tables.
#include "arcade/src/item/chritm_table.h"

#include "sl/qel_sl_relative_ptr.h"

namespace {
template <class T>
const T* target(const int32_t& field)
{
    return qel::sl::relative_ptr_get<const T>(&field);
}
}  // namespace

const int32_t* chritm_table_rows(const RobItemTableInfo* table)
{
    return table && table->costume_count > 0 ? target<int32_t>(table->costume_rows) : nullptr;
}

const RobItemObjectBlock* rob_item_object_block(const RobItemTableEntry* entry)
{
    return entry ? target<RobItemObjectBlock>(entry->object_block) : nullptr;
}

const RobItemObjectPair* rob_item_object_pairs(const RobItemObjectBlock* block)
{
    return block && block->pair_count > 0 ? target<RobItemObjectPair>(block->pairs) : nullptr;
}

const RobItemNodeTransform* rob_item_node_transform_records(const RobItemObjectBlock* block)
{
    return block && block->transform_count > 0 ? target<RobItemNodeTransform>(block->transforms) : nullptr;
}

const RobItemTexturePair* rob_item_texture_pairs(const RobItemObjectBlock* block)
{
    return block && block->texture_pair_count > 0 ? target<RobItemTexturePair>(block->texture_pairs) : nullptr;
}

const RobItemTextureRecord* rob_item_texture_records(const RobItemObjectBlock* block)
{
    return block && block->texture_record_count > 0 ? target<RobItemTextureRecord>(block->texture_records)
                                                     : nullptr;
}
