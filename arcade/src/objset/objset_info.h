// The load record of one object set and the steps of its load: the object file's check,
// relocation and shrink, its buffers and boxes, its textures and material binding.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "arcade/src/objset/objset.h"
#include "port/file.h"

// One object's buffers: one vertex buffer and one element buffer name per mesh.
struct VertexBufferSet {
    int32_t mesh_count;
    VertexBuffer* buffers;
};
struct IndexBufferSet {
    int32_t mesh_count;
    uint32_t* names;  // 0 for a mesh without 16-bit indices
};

struct ObjsetInfo {
    File object_file;
    bool object_ready = false;
    File texture_file;
    bool textures_ready = false;
    ObjsetFileHeader* object_data = nullptr;
    uint64_t object_size = 0;  // bytes of object_data
    bool compact = false;
    // Streamed texture set: the header block (signature, count, info word, entry offsets),
    // the block of the entry being read and its index.
    uint8_t* texture_header = nullptr;
    uint8_t* texture_chunk = nullptr;
    int32_t texture_current = 0;
    std::vector<std::pair<int32_t, int32_t>> object_index;  // (object number, object index)
    int32_t texture_count = 0;
    std::vector<uint32_t> gl_textures;
    std::vector<std::pair<int32_t, int32_t>> texture_index;  // (texture id, texture index)
    TEXTURE** texture_records = nullptr;
    uint32_t objset_id = 0xFFFFFFFFu;
    int32_t vertex_buffer_set_count = 0;
    VertexBufferSet* vertex_buffer_sets = nullptr;
    int32_t index_buffer_set_count = 0;
    IndexBufferSet* index_buffer_sets = nullptr;
    VertexBufferSet* vector_vertex_buffer_sets = nullptr;
    IndexBufferSet* vector_index_buffer_sets = nullptr;
    int32_t ref_count = 0;
    bool patch_pending = false;
    // The object phase gave up on this request: it is not tried again on the same data.
    bool object_failed = false;
    // The pending file loads of this request were closed (objset_cancel_load): the set counts
    // as given up until it is freed and requested again.
    bool load_cancelled = false;
    // A streamed texture header came before the object data: the set is read again whole.
    bool texture_reread = false;
};

// The ObjsetInfo of an objset id; null for an unknown id.
ObjsetInfo* find_objset_info(uint32_t id);
bool objset_is_unknown(uint32_t id);
int32_t objset_get_db_index(uint32_t id);
// Takes a finished database image in: checked, relocated and indexed; false leaves the
// database unloaded.
bool objset_db_take(void* data, uint64_t size);
// A set's object file or texture set refused by its reader: the fatal data error naming it.
void objset_file_refused(const File& file, const char* reason);
// The set's object file as its lines name it (once a compacted set has given its request back,
// the file the database names, "rom/objset/<archive>:<member>" for a member of an archive).
std::string objset_file_name(const ObjsetInfo* info);

// ---- object file: check, relocation and shrink ----

// Checks a loaded object file whole, relocates it in place (registering its vertex streams)
// and, with `out` given, compacts it into a new "OBJDATA_SHRINK" block stored in *out. False,
// with the data left as loaded, when the file is not an object file of this version or does
// not hold together. A compaction that cannot be made keeps the relocated file (*out = data).
// `out_size`, when given, receives the bytes of the data kept.
bool objdata_shrink(ObjsetFileHeader** out, void* data, uint64_t size, uint64_t* out_size = nullptr);
// Turns the skin-table entry and the skin record behind it into self-relative pointers; base
// is what the stored offsets count from.
void skin_relocate(int32_t* entry, uint8_t* base);

// ---- buffers ----

bool objset_build_vertex_buffers(ObjsetInfo* info);
bool objset_build_index_buffers(ObjsetInfo* info);
void objset_build_boxes(ObjsetInfo* info);
bool object_build_vertex_buffers(VertexBufferSet* set, const ObjectRecord* object, bool vector);
bool object_build_index_buffers(IndexBufferSet* set, ObjectRecord* object, bool vector);
bool mesh_build_vector_vertex_buffer(VertexBuffer* buffer, const MeshRecord* mesh);
bool mesh_build_vector_index_buffer(uint32_t* name, const MeshRecord* mesh);
// Re-encodes the stored strip or copies the indices, and sets min_index and max_index.
void submesh_prepare_indices(SubmeshRecord* submesh);
// The strip in[0..n) with its degenerate joins turned into restart indices; the new count.
uint32_t strip_to_restart(uint16_t* out, uint32_t n, const uint16_t* in);
uint16_t objset_float_to_half(float value);
// Releases every buffer and box of the set.
void objset_free_buffers(ObjsetInfo* info);

// ---- textures and materials ----

void texset_on_header(void* info, void* chunk);
void texset_on_offsets(ObjsetInfo* info);
void texset_on_texture(void* info, void* chunk);
void texset_on_finish(void* info, void* data);
// 0 when the textures and indexes are done (or the set has none), 1 when an input is missing.
int32_t objset_create_textures(ObjsetInfo* info);
void object_bind_materials(ObjsetInfo* info, ObjectRecord* object);
// Whether a texture-set entry of `bytes` bytes holds its offset table and every level.
bool txhd_entry_fits(const uint8_t* entry, uint64_t bytes);

// The vector-buffer switch of the manager.
bool objset_vector_buffers_on();
