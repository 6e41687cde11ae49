// What the equipment work reads of a character's item table entry.
#pragma once

#include <cstdint>
#include <vector>

#include "arcade/src/item/chritm_table.h"
#include "arcade/src/item/rob_item.h"

struct TEXTURE;

namespace rob_item {

// Display flag bits of an entry.
constexpr uint32_t kPlaceObjects = 1u << 0;
constexpr uint32_t kNodeTransforms = 1u << 1;
constexpr uint32_t kTexturesFromPairs = 1u << 2;
constexpr uint32_t kTextureRecords = 1u << 3;
constexpr uint32_t kHeldFirstObject = 1u << 4;
constexpr uint32_t kNodeTextures = 1u << 5;
constexpr uint32_t kHide0 = 1u << 7;
constexpr uint32_t kHide1 = 1u << 8;
constexpr uint32_t kHide2 = 1u << 10;
constexpr uint32_t kChangesTextures = kTexturesFromPairs | kTextureRecords;

// Entry kinds.
constexpr int32_t kKindAttached = 0;
constexpr int32_t kKindBodyReplace = 1;
constexpr int32_t kKindNothing = 3;

// An entry's object block and its four arrays; every count is 0 where the array is missing.
struct EntryView {
    const RobItemObjectBlock* block = nullptr;
    const RobItemObjectPair* pairs = nullptr;
    uint32_t pair_count = 0;
    const RobItemNodeTransform* transforms = nullptr;
    uint32_t transform_count = 0;
    const RobItemTexturePair* texture_pairs = nullptr;
    uint32_t texture_pair_count = 0;
    const RobItemTextureRecord* records = nullptr;
    uint32_t record_count = 0;
};
EntryView view_of(const RobItemTableEntry* entry);

// The entry of an item that is worn: item above 0 with an entry in the character's table.
const RobItemTableEntry* worn_entry(int32_t chara, int32_t item);

// A copy of a texture under a new unique id; null for none or a texture that is not
// two-dimensional.
TEXTURE* new_texture_copy(const TEXTURE* source);
// Releases the textures the list owns and empties it.
void release_owned(std::vector<RobItemTXHD>& list);

}  // namespace rob_item
