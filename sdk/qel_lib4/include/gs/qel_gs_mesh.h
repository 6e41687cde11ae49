// Meshes by path: creation (at once or through the asynchronous loader), the per-group
// registries keyed by the mesh's 32-byte name, mesh ids, release (queued to the release
// thread off the render thread) and the debug reload of a mesh and its textures.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstdint>

#include "gs/qel_gs_content.h"
#include "gs/qel_gs_gmd.h"
#include "sl/qel_sl_container.h"

namespace qel {

class cgs_vb;
class cgs_ib;

// Creation flags of a mesh.
enum : uint32_t {
    MESH_SKELETON = 1u << 0,
    MESH_FORCE_LIST = 1u << 1,
    MESH_NO_TEXTURES = 1u << 3,
    MESH_TEXTURES_IN_ARCHIVES = 1u << 4,
    MESH_NO_BONE_NAMES = 1u << 8,
    MESH_NO_BONE_BOUNDS = 1u << 9,
    MESH_STRIPS = 1u << 10,
    MESH_MATRIX_RECORDS = 1u << 11,
    MESH_BUCKET_FLAG26 = 1u << 12,
    MESH_BUCKET_VALUE_A = 1u << 13,
    MESH_BONE_BOXES = 1u << 14,
    MESH_MERGE = 1u << 16,
    MESH_CONVERT = 1u << 17,
    MESH_SHADER_VARIANTS = 1u << 18,
    MESH_MATRIX_RESOURCE = 1u << 19,
    MESH_ASYNC = 1u << 25,
};

namespace gs {

// The mesh of a path (found by the key of its base name, else loaded and built) with one
// reference for the caller, or null.
cgs_mesh* mesh_create(const char* path, const char* folder, uint32_t flags, uint32_t notify);
cgs_mesh* mesh_create_async(const uint8_t* key, const char* path, const char* folder, uint32_t flags, uint32_t notify);
// The registered mesh of a key in the flags' group, with one more reference, or null.
cgs_mesh* mesh_find(const uint8_t* key, uint32_t flags);
// Drops a reference: queued to the release thread off it (1), else at once under the
// registry lock (the references left).
int32_t mesh_release(cgs_mesh* mesh);
// Rebuilds the registered mesh of a path from the file, in place.
HRESULT dbg_mesh_reload(const char* path, const char* folder, uint32_t flags, isl_allocator* allocator);

bool mesh_registry_insert(uint64_t* tree, cgs_mesh* mesh);
cgs_mesh* mesh_registry_find(uint64_t tree, const uint8_t* key);
// The mesh of a key (or null), the path of the search recorded in `path`.
cgs_mesh* mesh_registry_trace(uint64_t tree, const uint8_t* key, t_static_vector<avl_trace_entry, 16>* path);
bool mesh_registry_erase(uint64_t* tree, cgs_mesh* mesh);
// An id from 1, 0 when the table is full; freeing an id out of range does nothing.
uint32_t mesh_instance_alloc(cgs_mesh* mesh);
void mesh_instance_free(uint32_t id, cgs_mesh* mesh);
// The byte width of a vertex or index buffer's device buffer.
uint32_t buffer_byte_size(const cgs_vb* buffer);
uint32_t buffer_byte_size(const cgs_ib* buffer);

}  // namespace gs
}  // namespace qel

#endif  // KOVRA_OPTIMIZED
