// The object-set database, the table of object-set load records and the request protocol.
#pragma once

#include <cstddef>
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

// --- The skin extension data of an object (relocated: every offset field is self-relative). ---

// The extension data header.
struct ExDataHeader {
    uint32_t osage_count;
    uint32_t unread0;
    int32_t unread_table;
    int32_t osage_children;  // OsageJointData entries
    int32_t chain_names;     // osage_count + cloth_count name offsets, the chains first
    int32_t nodes;           // ExNodeEntry list ending at a tag offset of 0
    uint32_t bone_name_count;
    int32_t bone_names;
    int32_t osage_links;
    uint32_t cloth_count;
};
static_assert(sizeof(ExDataHeader) == 40);

// One entry of the node list: a 4-byte tag ("OSG", "CLS", ...) and the node record.
struct ExNodeEntry {
    int32_t tag;
    int32_t record;
};
static_assert(sizeof(ExNodeEntry) == 8);

// The node record of one spring-bone chain ("OSG").
struct OsageNodeData {
    int32_t parent_name;
    float position[3];
    float rotation[3];  // radians
    float scale[3];
    uint32_t joint_start;  // first joint of the chain in the joint list
    uint32_t joint_count;
    uint32_t root_bone;  // bone ids: the low 15 bits index the skin's extension bones
    uint32_t tail_bone;
    int32_t params;  // embedded parameter record, 0 none
};
static_assert(sizeof(OsageNodeData) == 60);
static_assert(offsetof(OsageNodeData, joint_start) == 40);
static_assert(offsetof(OsageNodeData, params) == 56);

// One entry of the joint list (`osage_children`).
struct OsageJointData {
    uint32_t bone;
    float length;
    uint32_t reserved;
};
static_assert(sizeof(OsageJointData) == 12);

// The bytes of the object data that hold an object's extension data.
struct ObjDataSpan {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
};

// The extension data of an object's skin; null when the set is not loaded, the object is
// unknown or has no skin or no extension data. `span`, when given, receives the object data.
const ExDataHeader* objset_get_object_ex_data(int32_t object_id, ObjDataSpan* span = nullptr);

struct Node;

// A skinned object's display state: its object, its extension bones and blocks. The skinned
// display builds it; so far it holds what the cloth reads.
class SkinDisp {
public:
    uint64_t tag = 0x12345678;
    int32_t object_id = -1;

    // The bone of that name: a skeleton bone, else an extension bone; null when unknown.
    Node* find_bone(const char* name);
};

struct VertexBuffer;
// The GL buffer names of an object's meshes, one per mesh; null when the object is not loaded.
const uint32_t* objset_get_object_buffer(int32_t object_id, int32_t kind);
// Creates a dynamic vertex buffer from a mesh's vertex streams; false when it cannot.
bool objset_build_vertex_buffer(VertexBuffer* buffer, const ObjMeshRecord* mesh);
