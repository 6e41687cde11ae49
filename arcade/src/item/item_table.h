// The game item table "./rom/gm_itm_tbl.farc", the character item tables and the item group index.
#pragma once

#include <cstdint>

// Character item tables: member names, request, one parse step (true while not done), release.
void chritm_tables_set_names();
void chritm_tables_request();
bool chritm_tables_parse();
void chritm_tables_release();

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

// A character's item table: a row count and a self-relative block of 96-byte rows (24 item ids
// each); its last row belongs to costume 12.
struct ChrItmTable {
    int32_t row_count;
    int32_t rows;
};
// The character's item table; null above 20.
const ChrItmTable* chritm_table_of(int32_t chara);
