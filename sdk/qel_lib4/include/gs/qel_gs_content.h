// Utilities of the SDK's content objects and of the device source that the content loaders
// lean on: the run-time block size of a mesh, the 4-byte self-relative pointer, subtree
// sizes of depth-first node arrays and the byte order of vertex arrays.
#pragma once

#include <cstdint>

#include "platform/kovra_platform.h"
#include "sl/qel_sl_lock.h"

namespace qel {

class cgs_vb;
class cgs_ib;
class cgs_vf;
class cgs_name_list;
class cgs_mesh_attribute_resource;
class cgs_mesh_attribute_anim;
class cgs_async_resource_mesh;
class cgs_gmd_header;
class isl_allocator;
struct gs_gmd_name_t;

// The SDK's drawable mesh: the graphics resources of a mesh file (vertex buffers, one index
// buffer, bone matrices in a constant buffer), references to its shader sets and textures,
// and its runtime tables in one 64-aligned block. Shared by name through the graphics
// state's registries and reference-counted.
class alignas(64) cgs_mesh {
public:
    // The listed fields of a runtime bone fill 66 bytes; the record keeps its 64 (the block
    // size counts them so) without the reference back to the mesh.
    struct bone_t {
        uint16_t index;
        uint16_t child;
        uint16_t sibling;  // 0xFFFF none
        uint16_t value;
        uint16_t kind;     // bits 0-9 stack depth, 10-11 stack kind
        uint16_t parent;   // 0xFFFF for roots
        uint16_t depth;
        uint16_t reserved;
        float transform[12];
    };
    struct matrix_tbl_t {
        uint16_t value;
        uint16_t bone;
        int32_t mesh;
        int32_t list;    // self-relative, in the matrix-table list copy
        int32_t record;  // self-relative to the 16-byte record with flag 11, else the bone's first value
        float sphere[4];
        float half_extents[4];
        float orientation[4];
    };
    struct subset_t {
        uint16_t index;
        uint16_t bone;
        uint16_t vertex_buffer;
        uint16_t material;
        uint32_t base_vertex;
        uint32_t first_index;
        uint16_t vertex_count;
        uint16_t value;
        uint32_t count_topology;  // index count in bits 0-23, topology in 24-31
        int32_t mesh;
        int32_t palette;          // self-relative, in the palette copy; 0 without
    };
    struct material_t {
        uint16_t value;
        uint16_t shader;
        uint16_t zero;
        uint16_t first_subset;
        cgs_mesh* mesh;
        uint16_t subset_count;
        uint16_t value14;
        uint32_t flags;
        uint32_t a;
        uint8_t b;
        uint8_t c;
        uint16_t textures[7];
        uint16_t value3c;
        void* reserved[2];
        uint32_t ex_value;
        float c_scaled;
        float ex2[4];
        cgs_mesh_attribute_resource* attribute;
        cgs_mesh_attribute_anim* animation;
        uint8_t pad[24];
    };
    struct info_t {
        uint32_t id;
        uint32_t flags;
        uint16_t bones, values, matrix_tables, bone_matrices, materials, subsets;
        uint32_t counts;  // kind-2 bones 0-9, textures 10-19, shaders 20-29, 30 built, 31 the caller's
        uint32_t memory;  // vertex buffers in the low byte, the memory word's low 24 bits above
        uint32_t gpu_memory;
        uint8_t key[32];
    };
    using release_callback_t = void (*)(cgs_mesh* mesh);

    int32_t reference_count;
    recursive_rwspinlock_t lock;
    material_t* materials;
    matrix_tbl_t* matrix_tables;
    bone_t* bones;
    float* bone_bounds;       // 32 bytes per bone matrix; null with flag 9
    subset_t* subsets;
    uint64_t* shaders;        // shader set handles
    uint32_t* textures;       // texture handles
    cgs_vb** vertex_buffers;
    float* bone_matrices;     // 64 bytes per bone matrix
    uint8_t* bone_kinds;
    uint16_t bone_count;
    uint16_t bone_matrix_count;
    uint16_t matrix_table_count;
    uint16_t material_count;
    uint16_t shader_count;
    uint16_t palette_size;
    uint16_t texture_count;
    uint16_t subset_count;
    uint16_t vertex_buffer_count;
    uint32_t index_count;
    cgs_ib* index_buffer;
    cgs_name_list* bone_names;
    gs_gmd_name_t* texture_names;
    gs_gmd_name_t* shader_names;
    uint16_t* palettes;       // palette copy, or the matrix-resource block with flag 19
    uint8_t* matrix_lists;
    uint16_t kind2_count;
    uint16_t value_count;
    uint32_t id;
    uint64_t node[2];         // registry links
    uint8_t key[32];
    uint32_t flags;
    uint32_t gpu_memory;
    uint16_t* values;
    float sphere[4];
    float half_extents[4];
    float orientation[4];
    cgs_name_list* matrix_names;
    uint8_t* shader_objects;  // a cgs_vf pointer per shader, packed (read with shader_object)
    uint8_t* buckets;
    release_callback_t release_callback;
    uint32_t memory;          // low 24 bits: bytes of the block and buffer records; high 8 kept
    float parameters[4];
    uint32_t async_pending;
    void* palette_block;
    float* bone_boxes;        // 32 bytes per bone matrix, flag 14
    void* block;
    cgs_async_resource_mesh* async_resource;
    void* cb_slot;            // slot header of the matrix-resource block (its constant buffer)

    // Bytes of a mesh's run-time block from its "GSGM" header (at least 256 bytes), the
    // matrix-resource result (or null) and the creation flags; 0 when the size does not fit
    // 32 bits.
    static uint64_t compute_size(const void* header, const void* second_header, uint32_t flags);
    // The initial state of a freshly allocated mesh (the memory word's high byte kept).
    static void construct(cgs_mesh* mesh);
    // Tears a mesh down: its resources, id and registry entry when it was registered, then
    // its block and its storage.
    static void destroy(cgs_mesh* mesh);
    // One more reference (the count must be at least 1); the new count.
    static int32_t add_ref(cgs_mesh* mesh);

#if KOVRA_OPTIMIZED
    const char* name(char (&out)[31]) const;
    // The vertex-input description of shader i (the packed table need not be 8-aligned).
    cgs_vf* shader_object(uint32_t i) const;

    // Builds an allocated mesh from a loaded mesh file after the creation flag adjustments.
    static HRESULT initialize_from_buffer(cgs_mesh* mesh, class cgs_gmd_buffer* buffer, uint32_t flags);
    static HRESULT build(cgs_mesh* mesh, cgs_gmd_header* header, const void* resource, uint32_t flags,
                         const char* folder);
    static void finalize(cgs_mesh* mesh);

    static void get_info(const cgs_mesh* mesh, info_t* out);
    static HRESULT make_bone_mask(const cgs_mesh* mesh, uint32_t* mask, uint32_t mask_bytes, const char* const* names,
                                  uint32_t name_count, bool invert);
    static HRESULT get_bone_range(const cgs_mesh* mesh, uint32_t* first, uint32_t* count, const char* name);
    static const uint16_t* get_subset_palette(const cgs_mesh* mesh, uint32_t subset);
    static void set_release_callback(cgs_mesh* mesh, release_callback_t function);
    static void reset_textures(cgs_mesh* mesh, int32_t slot);
    static void set_texture(cgs_mesh* mesh, uint32_t slot, uint32_t handle);
    static void attach_texture(cgs_mesh* mesh, uint32_t slot, uint32_t handle);

    // Creation, registry, release and reload.
    static cgs_mesh* create_from_gmd(cgs_gmd_header* header, const char* folder, uint32_t flags);
    static cgs_mesh* create_async(const uint8_t* key, const char* path, const char* folder, uint32_t flags,
                                  uint32_t notify);
    static HRESULT initialize(cgs_mesh* mesh, cgs_gmd_header* header, const void* resource, const char* folder,
                              uint32_t flags);
    static HRESULT initialize_async(cgs_mesh* mesh, const uint8_t* key, const char* path, const char* folder,
                                    uint32_t flags, uint32_t notify);
    static int32_t release(cgs_mesh* mesh);
    static HRESULT reload_from_gmd(cgs_mesh* mesh, cgs_gmd_header* header, const char* folder, isl_allocator* allocator);
    static HRESULT reload(cgs_mesh* mesh, cgs_gmd_header* header, const void* resource, const char* folder,
                          isl_allocator* allocator);
    static HRESULT dbg_tex_reload(cgs_mesh* mesh, const char* folder, isl_allocator* allocator);
    // The linker of the mesh's bone names and a motion's node names, one more reference.
    static class cgs_motion_linker* get_motion_linker(const cgs_mesh* mesh, cgs_name_list* motion_names);
#endif
};
static_assert(sizeof(cgs_mesh::bone_t) == 64);
static_assert(sizeof(cgs_mesh::matrix_tbl_t) == 64);
static_assert(sizeof(cgs_mesh::subset_t) == 32);
static_assert(sizeof(cgs_mesh::material_t) == 128);
static_assert(sizeof(cgs_mesh::info_t) == 64);

// A self-relative pointer: the distance from the field to its target in units of 4 bytes.
struct t_relative_ptr {
    int32_t offset;
    // Reports a target that is not 4-byte aligned or lies in another memory class (stack or
    // not); a distance that does not fit 32 bits is reported and nothing is stored.
    void set(const void* target);
};

namespace gs {

// A node of a depth-first node array (64 bytes).
struct node_t {
    uint16_t index;
    uint16_t sibling;  // 0xFFFF none
    uint16_t child;    // 0xFFFF none
    uint16_t block;
    uint8_t data[56];
};
static_assert(sizeof(node_t) == 64);

// The number of nodes in the subtree of node `index` of an array of `count` nodes, following
// only links to higher indices inside the array; 0 for an index outside it.
uint32_t node_subtree_size(const node_t* nodes, uint32_t count, uint32_t index);

// The bytes of one vertex that the byte-order conversion below walks for the FVF word.
uint32_t fvf_swap_bytes(uint64_t fvf);

// Swaps the byte order of `count` vertices of the given FVF word in place when the two
// platforms differ in endianness (1, 2, 3 and 6 are big-endian).
void fvf_swap_vertices(void* vertices, uint64_t fvf, uint32_t count, uint32_t source_platform,
                       uint32_t destination_platform);

}  // namespace gs
}  // namespace qel
