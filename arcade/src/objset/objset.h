// The object sets: the object-set database, the table of object-set load records, the request
// protocol and the records of a loaded object file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arcade/src/objset/skin_ex_data.h"

struct VertexBuffer;
struct TEXTURE;

// ---- the object file, in its loaded form ----
//
// Every offset field is self-relative after loading: target = address of the field + stored
// value, 0 = none. In the file as stored, the header's offsets, its tables' entries and the
// offsets of a skin record count from the file start; those inside an object record, its
// meshes, submeshes and materials from the start of that object record.

constexpr uint32_t kObjsetMagic = 0x05062500;

struct ObjsetFileHeader {
    uint32_t magic;
    uint32_t object_count;
    uint32_t max_object_number;
    int32_t objects;         // object_count offsets of ObjectRecords
    int32_t skins;           // object_count offsets of SkinRecords, 0 for an object without skin
    int32_t object_extras;   // object_count offsets of per-object extra blocks
    int32_t object_numbers;  // u32[object_count]
    int32_t texture_ids;     // u32[texture_count]
    uint32_t texture_count;
};
static_assert(sizeof(ObjsetFileHeader) == 36);
static_assert(offsetof(ObjsetFileHeader, objects) == 12);
static_assert(offsetof(ObjsetFileHeader, texture_count) == 32);

struct SubmeshRecord {
    uint8_t unread0[4];
    float bounding_sphere[4];
    uint32_t material_index;
    uint8_t uv_selectors[8];
    uint32_t bone_index_count;
    int32_t bone_indices;  // u16[bone_index_count]
    uint32_t reserved;
    uint32_t primitive;     // 0 to 7; 4 triangle list, 5 triangle strip
    uint32_t index_format;  // 1: 16-bit indices, 2: 32-bit
    uint32_t index_count;
    int32_t indices;
    uint32_t submesh_flags;  // bit 7: a stored strip keeps its degenerate joins
    uint8_t unread1[16];
    int32_t aabb;  // written at load: {centre x, y, z; half extent x, y, z}
    uint16_t min_index;
    uint16_t max_index;
    uint32_t index_offset;  // byte offset of the indices in the mesh's element buffer
};
static_assert(sizeof(SubmeshRecord) == 92);
static_assert(offsetof(SubmeshRecord, bone_indices) == 36);
static_assert(offsetof(SubmeshRecord, indices) == 56);
static_assert(offsetof(SubmeshRecord, aabb) == 80);
static_assert(offsetof(SubmeshRecord, index_offset) == 88);

constexpr int32_t kObjStreamCount = 20;

struct MeshRecord {
    uint8_t unread0[4];
    float bounding_sphere[4];
    uint32_t submesh_count;
    int32_t submeshes;
    uint32_t vertex_format;  // bit k: attribute kind k present
    uint32_t vertex_stride;
    uint32_t vertex_count;
    int32_t streams[kObjStreamCount];  // kind k de-interleaved; 0 position, 1 normal, 4 to 7 texture coordinates
    uint32_t mesh_flags;               // bit 0: dynamic (two flip buffers)
    uint8_t unread1[28];
    char name[64];
};
static_assert(sizeof(MeshRecord) == 216);
static_assert(offsetof(MeshRecord, streams) == 40);
static_assert(offsetof(MeshRecord, mesh_flags) == 120);
static_assert(offsetof(MeshRecord, name) == 152);

struct ObjectRecord {
    uint8_t unread0[8];
    float bounding_sphere[4];
    uint32_t mesh_count;
    int32_t meshes;
    uint32_t material_count;
    int32_t materials;
    uint8_t unread1[40];
};
static_assert(sizeof(ObjectRecord) == 80);

struct MaterialTextureSlot {
    uint32_t sampler_flags;
    uint32_t texture;  // low 20 bits texture id, high 12 bits the set's texture index once bound; -1 empty
    uint32_t kind;
    uint8_t unread0[12];
    float texture_matrix[16];
    uint8_t unread1[32];
};
static_assert(sizeof(MaterialTextureSlot) == 120);

constexpr uint32_t kObjMaterialSize = 1200;
constexpr uint32_t kShaderIdMarker = 0xDEADFF;

struct MaterialRecord {
    uint8_t unread0[4];
    uint32_t shader_flags;
    char shader_name[8];  // once bound: u32 shader program id, then the marker 0xDEADFF
    uint32_t shader_options;
    MaterialTextureSlot slots[8];
    uint32_t attribute_flags;
    float diffuse[4];
    float ambient[4];
    float specular[4];
    float emission[4];
    float shininess;
    float reflectivity;
    uint8_t unread1[16];
    char material_name[64];
    float gloss;
    uint8_t unread2[60];
};
static_assert(sizeof(MaterialRecord) == kObjMaterialSize);
static_assert(offsetof(MaterialRecord, slots) == 20);
static_assert(offsetof(MaterialRecord, attribute_flags) == 980);
static_assert(offsetof(MaterialRecord, material_name) == 1072);
static_assert(offsetof(MaterialRecord, gloss) == 1136);

struct SkinRecord {
    int32_t bone_ids;               // i32[num_bone]; bit 15: extension bone
    int32_t inverse_bind_matrices;  // Matrix4f[num_bone]
    int32_t bone_names;             // offsets[num_bone] of names
    int32_t ex_data;                // the extension data, 0 when absent
    int32_t num_bone;
};
static_assert(sizeof(SkinRecord) == 20);

// Bytes per vertex of attribute kind k (0 for kinds 13 to 19).
uint32_t objset_attribute_size(int32_t kind);
// Bytes per interleaved vertex of a vertex format word.
uint32_t objset_vertex_stride(uint32_t vertex_format);
// Index of the first mesh whose name equals name, -1 when none.
int32_t object_find_mesh(const ObjectRecord* object, const char* name);

// ---- start-up, boot and shutdown ----

void objset_db_reset();
void load_objset_db();
// The load without waiting: begin, then poll until it answers false.
void objset_db_begin_load();
bool objset_db_poll();
void objset_db_close();
void objset_table_build();
void objset_table_clear();

// ---- requests ----

// 0 when the request started a load, 1 otherwise; heap kind 1 marks the set for compaction.
int32_t request_objset(uint32_t id, int32_t heap_kind);
// True while the set is still loading; false once ready, given up or unknown.
bool check_objset_loaded(uint32_t id, bool release_file);
// Drops one reference; the last one frees the set.
void free_objset(uint32_t id);
// Closes the set's pending file requests: the set is given up (not loading, not ready) until
// its last reference is freed and it is requested again.
void objset_cancel_load(uint32_t id);
// The prefetch of a "_patch" set into the resident cache.
int32_t request_objset_patch(uint32_t id);
bool check_objset_patch(uint32_t id, bool* resident);
void release_objset_patch(uint32_t id);
// Closes the object file of a compacted set that is ready.
void release_objset_file(uint32_t id);

// ---- lookups ----

// The object id (set id << 16 | number) of object `number` of a set.
int32_t objset_get_object_id(uint32_t set, int32_t number);
const ObjectRecord* objset_get_object(int32_t object_id);
const SkinRecord* objset_get_object_skin(int32_t object_id);
const void* objset_get_skin_ex_data(int32_t object_id);
const void* objset_get_object_extra(int32_t object_id);
const float* objset_get_object_sphere(int32_t object_id);
// The object's buffers, one per mesh: set 0 the main buffers, 1 the vector buffers.
VertexBuffer* objset_get_vertex_buffers(int32_t object_id, int32_t set);
const uint32_t* objset_get_object_buffer(int32_t object_id, int32_t set);
const MeshRecord* objset_get_mesh(int32_t object_id, const char* mesh_name);
VertexBuffer* objset_get_mesh_vertex_buffer(int32_t object_id, const char* mesh_name);
const void* objset_get_mesh_value_table(int32_t object_id);
int32_t objset_get_object_index(uint32_t id, int32_t object_number);
const uint32_t* objset_get_textures(uint32_t id);
int32_t objset_get_gl_texture(uint32_t id, int32_t texture_id);
int32_t objset_get_texture_count(uint32_t id);
TEXTURE** objset_get_texture_records(uint32_t id);
const ObjsetFileHeader* objset_get_data(uint32_t id);
uint32_t objset_get_object_count(uint32_t id);
uint32_t objset_get_max_object_number(uint32_t id);
const char* objset_get_name(uint32_t id);
// Kind 0 the object file, 1 the texture set, 2 the archive; null otherwise.
const char* objset_get_file_name(uint32_t id, int32_t kind);
uint32_t objset_db_get_count();
uint32_t objset_db_get_max_id();
int32_t objset_db_get_id(uint32_t n);
int32_t objset_db_get_object_number(uint32_t n, uint32_t i);
int32_t objset_db_get_texture_id(uint32_t n, uint32_t i);
const char* objset_get_object_name(int32_t object_id);
int32_t objset_get_object_id_by_name(const char* name);
uint32_t objset_get_file_bytes(uint32_t id);
uint32_t objset_get_texture_bytes(uint32_t id);
uint32_t objset_get_vertex_buffer_bytes(uint32_t id);
uint32_t objset_get_index_buffer_bytes(uint32_t id);
bool objset_is_waiting(uint32_t id);
bool objset_get_vector_buffers();
void objset_set_vector_buffers(bool on);

// --- The skin extension data of an object (relocated: every offset field is self-relative). ---

// The node record of one spring-bone chain ("OSG").
struct OsageNodeData {
    int32_t parent_name;
    float position[3];
    float rotation[3];  // radians
    float scale[3];
    uint32_t child_start;  // first entry of the chain in the child (joint) list
    uint32_t child_count;
    uint32_t root_id;  // bone ids: the low 15 bits index the skin's extension bones
    uint32_t tail_id;
    int32_t params;  // embedded parameter record, 0 none
};
static_assert(sizeof(OsageNodeData) == 60);
static_assert(offsetof(OsageNodeData, child_start) == 40);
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

// A skinned object's display state (skin_disp.h).
class SkinDisp;

struct VertexBuffer;
// Creates a dynamic vertex buffer from a mesh's vertex streams; false when it cannot.
bool objset_build_vertex_buffer(VertexBuffer* buffer, const MeshRecord* mesh);
