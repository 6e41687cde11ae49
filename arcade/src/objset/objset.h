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

// The records of a loaded object file. Every offset field is self-relative after loading:
// target = address of the field + stored value, 0 = none.
struct ObjSubmeshRecord {
    uint8_t unread0[4];
    float bounding_sphere[4];
    uint32_t material_index;
    uint8_t uv_selectors[8];
    uint32_t bone_index_count;
    int32_t bone_indices;
    uint32_t reserved;
    uint32_t primitive;     // 4 triangle list, 5 triangle strip
    uint32_t index_format;  // 1: 16-bit indices, 2: 32-bit
    uint32_t index_count;
    int32_t indices;
    uint32_t submesh_flags;
    uint8_t unread1[16];
    int32_t aabb;
    uint16_t min_index;
    uint16_t max_index;
    uint32_t index_offset;
};
static_assert(sizeof(ObjSubmeshRecord) == 92);

struct ObjMeshRecord {
    uint8_t unread0[4];
    float bounding_sphere[4];
    uint32_t submesh_count;
    int32_t submeshes;
    uint32_t vertex_format;  // bit k: attribute kind k present
    uint32_t vertex_stride;
    uint32_t vertex_count;
    int32_t streams[20];  // 0 position, 1 normal, 4 to 7 texture coordinates 0 to 3
    uint32_t mesh_flags;
    uint8_t unread1[28];
    char name[64];
};
static_assert(sizeof(ObjMeshRecord) == 216);

struct ObjectRecord {
    uint8_t unread0[8];
    float bounding_sphere[4];
    uint32_t mesh_count;
    int32_t meshes;
    uint32_t material_count;
    int32_t materials;  // 1200 bytes each; slot k's texture word at 24 + 120 k
    uint8_t unread1[40];
};
static_assert(sizeof(ObjectRecord) == 80);

constexpr uint32_t kObjMaterialSize = 1200;

// The object record of a loaded object set; null when not loaded.
const ObjectRecord* objset_get_object(int32_t object_id);

// The object id of the object database entry with that name; -1 when there is none.
int32_t find_object_id_by_name(const char* name);
