// The game item table "./rom/gm_itm_tbl.farc" and the item group index.
#pragma once

#include <cstdint>

// Game item table: reset, request of the members and the patch, one parse per poll (true
// while work remains), release of the patch loader, release of the lists.
void item_table_reset();
void item_table_request();
bool item_table_poll();
void item_table_release_loader();
void item_table_release();
// The character's net-attribute text; null for an id outside 0 to 20.
const char* gm_itm_net_attr_bits(int32_t chara);

// Builds the per-character item group index once the item table has loaded.
void item_group_index_build();
