// The item texture size table: texture bytes per character and item, built into the program,
// for the size displays of the customize editor and the developer dumps.
#pragma once

#include <cstdint>

// The texture bytes of an item for a character (item 0: the body without items); 0 for a
// character or item the table does not cover.
uint32_t item_texture_size(int32_t chara, int32_t item);
// The bytes that the largest-texture search counts for an item object number.
uint32_t item_object_texture_size(int32_t chara, int32_t number);
// The base size plus the size of every non-zero item of the 24.
uint32_t costume_texture_size(int32_t chara, const int32_t* items);
// Per slot, the item of the character's table whose objects have the largest textures (ties: the
// later item); logs each slot and the sum. Leaves `out` untouched without a table.
void find_largest_texture_items(int32_t* out, int32_t chara);
