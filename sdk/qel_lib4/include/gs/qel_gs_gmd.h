// The "GSGM" mesh file: its header and records, the preparation of a loaded block for this
// machine (byte order, self-relative offsets, vertex byte order), the export back to the file
// form of any platform, the load buffer that reads and saves such files, and the subset
// helpers that choose between a subset's triangle list and strip.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl.h"

namespace qel {

namespace sl {
// Swaps the two bytes of each of `count` 16-bit values in place (at any address); returns
// values.
uint16_t* endian_swap16(uint16_t* values, uint32_t count);
}  // namespace sl

// A field of a file record, read and written with byte copies: the tables of a mesh file may
// lie at any offset, so their records have no alignment of their own.
template <class T>
struct gs_gmd_field {
    uint8_t bytes[sizeof(T)];
    operator T() const
    {
        T v;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    gs_gmd_field& operator=(T v)
    {
        std::memcpy(bytes, &v, sizeof v);
        return *this;
    }
};
using gs_gmd_u16 = gs_gmd_field<uint16_t>;
using gs_gmd_u32 = gs_gmd_field<uint32_t>;
static_assert(alignof(gs_gmd_u32) == 1 && sizeof(gs_gmd_field<uint64_t>) == 8);

// A table of the header: its offset (from the file start in the file form, from the field
// itself in the prepared form; 0 absent) and its count.
struct gs_gmd_table_t {
    int32_t offset;
    uint32_t count;
};
static_assert(sizeof(gs_gmd_table_t) == 8);

// A name record: a 16-bit value and 30 characters, terminated unless all 30 are used.
struct gs_gmd_name_t {
    gs_gmd_u16 value;
    char text[30];
    // The characters as a terminated text in `out`.
    const char* copy(char (&out)[31]) const;
};
static_assert(sizeof(gs_gmd_name_t) == 32 && alignof(gs_gmd_name_t) == 1);

class cgs_gmd_header;

using gs_gmd_f32 = gs_gmd_field<float>;

// A bone (128 bytes); bones are stored depth first, a bone's subtree running up to its next
// sibling.
struct gs_gmd_bone_t {
    gs_gmd_u32 index;
    gs_gmd_u32 child;    // low 16 bits; 0xFFFF none
    gs_gmd_u32 sibling;  // low 16 bits; 0xFFFF none
    gs_gmd_u32 value;    // low 16 bits kept
    gs_gmd_u32 unread_10;
    gs_gmd_u32 stack;    // bit 0 pushes a level after the bone, bit 1 pops one
    gs_gmd_u32 name;     // in the bone names
    gs_gmd_u32 kind;
    gs_gmd_f32 transform[12];
    gs_gmd_f32 bounds[8];
    gs_gmd_u32 values[4];  // from version 0x1000C
};
static_assert(sizeof(gs_gmd_bone_t) == 128 && alignof(gs_gmd_bone_t) == 1);
static_assert(offsetof(gs_gmd_bone_t, transform) == 0x20 && offsetof(gs_gmd_bone_t, values) == 0x70);

// A matrix table (64 bytes): its bone and the byte offset of its list in the matrix-table
// lists (a 16-bit count, 16 bits not read, then {value, subset} pairs of 16 bits).
struct gs_gmd_matrix_tbl_t {
    gs_gmd_u32 value;
    gs_gmd_u32 bone;  // low 16 bits
    gs_gmd_u32 unread_08;
    gs_gmd_u32 list;
    gs_gmd_f32 bounds[12];
};
static_assert(sizeof(gs_gmd_matrix_tbl_t) == 64 && alignof(gs_gmd_matrix_tbl_t) == 1);
static_assert(offsetof(gs_gmd_matrix_tbl_t, list) == 0x0C && offsetof(gs_gmd_matrix_tbl_t, bounds) == 0x10);

// A material (128 bytes); the four bytes at 0x1C keep their order in every byte order.
struct gs_gmd_material_t {
    gs_gmd_u32 value;
    gs_gmd_u32 attribute;
    gs_gmd_u32 shader;
    gs_gmd_u32 first_subset;
    gs_gmd_u32 subset_count;
    gs_gmd_u32 value14;
    gs_gmd_u32 flags;  // from version 0x10009; bits 3-5 flip-book channels 0-2
    uint8_t a, b, c, unread_1f;
    gs_gmd_u32 textures[7];  // low 16 bits; 0xFFFF none
    gs_gmd_u32 value3c;
    gs_gmd_f32 parameters[16];
};
static_assert(sizeof(gs_gmd_material_t) == 128 && alignof(gs_gmd_material_t) == 1);
static_assert(offsetof(gs_gmd_material_t, a) == 0x1C && offsetof(gs_gmd_material_t, parameters) == 0x40);

// A material attribute record (16 bytes), copied whole into a material's description; byte 15
// is scaled by 1/255.
struct gs_gmd_attr_t {
    gs_gmd_u16 value0;
    gs_gmd_u16 value2;
    uint8_t bytes[12];
};
static_assert(sizeof(gs_gmd_attr_t) == 16 && alignof(gs_gmd_attr_t) == 1);

// A material extension (128 bytes, one per material).
struct gs_gmd_material_ex_t {
    gs_gmd_f32 vectors[16];   // the first eight lanes: 0.0 becomes 1.0
    gs_gmd_u16 channels[24];  // three texture-channel blocks of eight 16-bit floats
    gs_gmd_u16 factors[4];    // 16-bit floats
    gs_gmd_f32 value78;       // from version 0x40002
    gs_gmd_u32 value7c;       // from version 0x3000C
};
static_assert(sizeof(gs_gmd_material_ex_t) == 128 && alignof(gs_gmd_material_ex_t) == 1);
static_assert(offsetof(gs_gmd_material_ex_t, channels) == 0x40 && offsetof(gs_gmd_material_ex_t, value7c) == 0x7C);

// A second material extension (128 bytes, from version 0x20004).
struct gs_gmd_material_ex2_t {
    gs_gmd_u16 values[8];  // 16-bit floats
    gs_gmd_u32 value10;
    uint8_t unread[108];
};
static_assert(sizeof(gs_gmd_material_ex2_t) == 128 && alignof(gs_gmd_material_ex2_t) == 1);

struct gs_gmd_subset_t {
    gs_gmd_u32 index;  // 0xFFFFFFFF: merged into an earlier subset
    gs_gmd_u32 material;
    gs_gmd_u32 vertex_buffer;
    gs_gmd_u32 vertex_count;
    gs_gmd_u32 list_count;
    gs_gmd_u32 list_first;
    gs_gmd_u32 third_count;
    gs_gmd_u32 third_first;
    gs_gmd_u32 strip_count;
    gs_gmd_u32 strip_first;
    gs_gmd_u32 has_palette;
    gs_gmd_u32 palette_offset;
    gs_gmd_u32 bone;
    gs_gmd_u32 value;
    gs_gmd_u32 base_vertex;
    gs_gmd_u32 lowest_vertex;

    // The index helpers answer addresses in the index data, which may lie at any offset: read
    // the indices there with byte copies.
    uint32_t get_topology() const;
    uint32_t get_index_count(bool force_list) const;
    const uint16_t* get_indices(const cgs_gmd_header* header, bool force_list) const;
    uint32_t get_strip_index_count() const;
    uint32_t get_strip_draw_count() const;
    const uint16_t* get_strip_indices(const cgs_gmd_header* header) const;
};
static_assert(sizeof(gs_gmd_subset_t) == 64 && alignof(gs_gmd_subset_t) == 1);
static_assert(offsetof(gs_gmd_subset_t, strip_count) == 0x20);
static_assert(offsetof(gs_gmd_subset_t, palette_offset) == 0x2C);
static_assert(offsetof(gs_gmd_subset_t, lowest_vertex) == 0x3C);

struct gs_gmd_vb_t {
    gs_gmd_u32 number;
    gs_gmd_u32 vertex_count;
    gs_gmd_field<uint64_t> fvf;
    gs_gmd_u32 offset;  // in the vertex data
    gs_gmd_u32 size;
    gs_gmd_u32 stride;
    gs_gmd_u32 unread;

    // Swaps the record when the header's swapped flag is set and converts its vertices from
    // the header's platform code to 32.
    void initialize(cgs_gmd_header* header);
    // Converts its vertices from the header's platform code to `code` and, for a big-endian
    // code, swaps the record.
    void export_for_platform(cgs_gmd_header* header, uint32_t code);
};
static_assert(sizeof(gs_gmd_vb_t) == 32 && alignof(gs_gmd_vb_t) == 1);
static_assert(offsetof(gs_gmd_vb_t, fvf) == 0x08);
static_assert(offsetof(gs_gmd_vb_t, stride) == 0x18);

class cgs_gmd_header {
public:
    char magic[4];          // "GSGM"
    uint8_t platform;       // 32 once prepared
    uint8_t swapped;        // 0 once prepared
    uint8_t unread_06;
    uint8_t prepared;       // 255 prepared, 0 file form
    uint32_t version;
    uint32_t file_size;
    gs_gmd_name_t name;
    gs_gmd_table_t bones;           // 128 bytes each
    gs_gmd_table_t matrix_tables;   // 64
    gs_gmd_table_t subsets;         // 64
    gs_gmd_table_t materials;       // 128
    gs_gmd_table_t attributes;      // 16
    gs_gmd_table_t bone_matrices;   // 64
    gs_gmd_table_t vertex_buffers;  // 32
    gs_gmd_table_t vertex_data;     // offset only
    gs_gmd_table_t texture_names;
    gs_gmd_table_t shader_names;
    gs_gmd_table_t bone_names;
    gs_gmd_table_t indices;         // count of 16-bit indices
    gs_gmd_table_t matrix_lists;    // size in bytes
    gs_gmd_table_t palettes;        // size in bytes
    float bounds[12];
    gs_gmd_table_t material_ex;     // 128 bytes each
    gs_gmd_table_t values16;        // count of 16-bit values
    int32_t material_ex2;           // offset; count of material_ex (from 0x20004)
    uint32_t unread_e4;
    float parameters[4];
    uint32_t unread_f8;
    uint32_t flags;                 // bit 31: 16-bit palettes

    // Prepares the block in place, whose size is the header's file size: 0, 1 when already
    // prepared, E_FAIL for a wrong magic, an old version or a file form that does not fit.
    HRESULT initialize();
    // The same for a block of `block_size` bytes (the file size must fit in it).
    HRESULT initialize(uint64_t block_size);
    // Turns a prepared block into the file form of the platform; 0 or E_FAIL.
    HRESULT export_for_platform(uint32_t code);
    // Graphics memory a mesh built from the block needs, in bytes.
    uint64_t estimate_gpu_size() const;

    // The bone-matrix layout of a mesh whose shaders index one table of bone matrices: the
    // block of final matrix tables, slot header and slot list, and the palettes widened to
    // 16-bit entries behind one offset per subset. Starts zeroed; release frees both blocks.
    struct matrix_resource_info_t {
        void* data;
        uint32_t size;
        uint32_t count;  // final matrix tables
        void* palette_block;
        void release();
    };
    // Joins runs of neighbouring subsets that draw the same material from the same vertex
    // range into one draw (8-bit palettes only); rewrites subsets, materials, matrix-table
    // lists, indices, palettes and blend indices in place.
    void merge_subsets();
    // Lays the palettes' bones out in one slot list with a window of at most 256 slots per
    // palette; rewrites subset palette references and blend indices. E_FAIL (the record
    // left zeroed) when a palette cannot be laid out or memory runs out.
    HRESULT create_matrix_resource_info(matrix_resource_info_t* result);
    // The registered mesh of the header's name record (one more reference), or a new mesh
    // built from the prepared header; null for a wrong magic or a failed build.
    class cgs_mesh* create_mesh(const char* folder, uint32_t flags);

    // The table at its self-relative offset (prepared form), or null when absent. A table may
    // lie at any offset: its records are read through alignment-free types (the subset,
    // vertex-buffer and name records) or with byte copies.
    template <class T = uint8_t>
    T* table(const int32_t& field) const
    {
        if (field == 0) return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(&field) + uintptr_t(intptr_t(field)));
    }
};
static_assert(sizeof(cgs_gmd_header) == 256);
static_assert(offsetof(cgs_gmd_header, version) == 0x08);
static_assert(offsetof(cgs_gmd_header, name) == 0x10);
static_assert(offsetof(cgs_gmd_header, bones) == 0x30);
static_assert(offsetof(cgs_gmd_header, vertex_data) == 0x68);
static_assert(offsetof(cgs_gmd_header, palettes) == 0x98);
static_assert(offsetof(cgs_gmd_header, bounds) == 0xA0);
static_assert(offsetof(cgs_gmd_header, material_ex) == 0xD0);
static_assert(offsetof(cgs_gmd_header, material_ex2) == 0xE0);
static_assert(offsetof(cgs_gmd_header, parameters) == 0xE8);
static_assert(offsetof(cgs_gmd_header, flags) == 0xFC);

// The load buffer of a mesh file.
class cgs_gmd_buffer : public csl_buffer {
public:
    using callback_t = void (*)(int32_t result, cgs_gmd_buffer* buffer, void* owner);

    cgs_gmd_buffer(uint32_t flags, isl_allocator* allocator, callback_t callback, void* owner);

    // Reads (asynchronously with BUFFER_ASYNC) and prepares a mesh file: 0 with the buffer in
    // the slot, or E_FAIL with null there.
    static HRESULT create_from_file(cgs_gmd_buffer** slot, const char* path, uint32_t flags,
                                    isl_allocator* allocator, callback_t callback, void* owner);
    static cgs_gmd_buffer* create_from_file(const char* path, uint32_t flags, isl_allocator* allocator);

    // Completion of an asynchronous read: prepares the block (-1 when that fails), then calls
    // the user's callback; the result.
    static int32_t on_loaded(int32_t result, cgs_gmd_buffer* buffer);
    // Prepares the block and records the result as the load result; initialize does not record.
    HRESULT prepare();
    HRESULT initialize();
    // Writes the file for a platform, padded to 128 bytes; the block is prepared again after.
    HRESULT save(const char* path, uint32_t code);

    cgs_gmd_header* header() const { return static_cast<cgs_gmd_header*>(data); }

    callback_t user_callback;
    void* owner;
};

namespace gs {

// A stretch of a file that preparing reads, and whether preparing rewrites it in place.
struct file_span_t {
    uint64_t begin, end;
    bool rewritten;
};
// Whether no rewritten stretch shares a byte with any other (the others may share among
// themselves); sorts the stretches.
bool rewritten_spans_apart(file_span_t* spans, size_t count);
// Whether a preprocessing pass may rewrite a prepared block in place: the tables it rewrites
// (with `merging` the subsets, materials, matrix-table lists, indices and palettes, else the
// subsets) and the vertices whose blend indices it rewrites (where there are palettes) share
// no byte with another table, so that nothing checked of the other tables changes.
bool gmd_rewrites_apart(cgs_gmd_header* prepared, bool merging);

}  // namespace gs

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
