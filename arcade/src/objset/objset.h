// The object-set database, the table of object-set load records and the request protocol.
#pragma once

#include <cstdint>

// Boot: reset, load and index the database, then build the table. Stop: the reverse.
void objset_db_reset();
void load_objset_db();
void objset_table_build();
void objset_table_clear();
void objset_db_close();

// 0 when the request started a load, 1 otherwise; heap kind 1 marks the set for compaction.
int32_t request_objset(uint32_t id, int32_t heap_kind);
// True while the set is still loading; false once ready, given up or unknown.
bool check_objset_loaded(uint32_t id, bool release_file);
// Drops one reference; the last one frees the set.
void free_objset(uint32_t id);
// The object id (set id << 16 | number) of object `number` of a set.
int32_t objset_get_object_id(uint32_t set, int32_t number);
