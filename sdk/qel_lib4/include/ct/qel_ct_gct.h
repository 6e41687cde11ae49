// SDK collision library: the collision data file ("GCTD"). A 256-byte header, then tables at
// the offsets it gives: tree nodes (16 bytes), their bounds (32), shape records (32, 16-byte
// aligned), shape bounds (32), shared vertices (12), group matrices (64) and, last in the file,
// one 32-byte key per group. `relocate` converts a big-endian file and upgrades older versions
// in place; `make_shape` builds one record's shape. Nothing of a file is used before
// `gct_check` has checked it against the bytes actually loaded.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ct/qel_ct_records.h"
#include "platform/kovra_platform.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl_container.h"

namespace qel {

class ct_shape;

struct gct_tree_node_t {
    uint32_t shape_count;  // the node's own run of shapes
    uint32_t first_shape;
    uint32_t child[2];  // 0: none (node 0 is the root and never a child)
};
static_assert(sizeof(gct_tree_node_t) == 16);

// The bounds of a tree node or a shape: centre (w: bounding radius; not read for tree nodes),
// half extents and the mask of what lies beneath.
struct gct_bounds_t {
    float center[3];
    float radius;
    float extent[3];
    uint32_t mask;
};
static_assert(sizeof(gct_bounds_t) == 32);

// Word 0: bits 0-3 kind (1 triangle, 2 quadrangle, 3 aabox, 4 orbox), 4-21 index, 22-27 group.
struct gct_shape_record_t {
    uint32_t word;
    uint32_t attribute;
    uint32_t data[6];
};
static_assert(sizeof(gct_shape_record_t) == 32);

class alignas(16) cct_gct_header {
public:
    static constexpr uint32_t kMagic = 0x44544347;  // "GCTD"
    static constexpr uint32_t kMaxShapes = 0x40000;

    // 0 converted, 1 already relocated (nothing touched), E_FAIL a wrong magic. The data must
    // have passed gct_check first.
    HRESULT relocate();
    // The shape of a record of this file built into `out` (128 bytes, 16-aligned), its owner 0;
    // null for a kind outside 1 to 4.
    ct_shape* make_shape(void* out, const gct_shape_record_t* record) const;

    const char* bytes() const { return reinterpret_cast<const char*>(this); }
    // The shape records, 16-byte aligned as the format requires.
    const gct_shape_record_t* shapes() const { return reinterpret_cast<const gct_shape_record_t*>(bytes() + shape_offset); }
    // The other tables may lie at any byte offset: each entry is copied out.
    gct_tree_node_t tree_node(uint32_t i) const { return entry<gct_tree_node_t>(tree_offset, i); }
    gct_bounds_t tree_bound(uint32_t i) const { return entry<gct_bounds_t>(tree_bounds_offset, i); }
    gct_bounds_t shape_bound(uint32_t i) const { return entry<gct_bounds_t>(shape_bounds_offset, i); }
    mm::float4x4 group_matrix(uint32_t i) const { return entry<mm::float4x4>(group_matrix_offset, i); }
    // 16 bytes at vertex i, the fourth lane replaced by 0.
    mm::float4 vertex(uint32_t i) const;

    uint32_t magic;                // 0
    uint8_t reserved4;             // 4
    uint8_t byte_order;            // 5 non-zero: big-endian
    uint8_t reserved6;             // 6
    uint8_t relocated;             // 7 0xff once relocated
    uint32_t version;              // 8
    uint32_t file_size;            // 12
    uint32_t tree_offset;          // 16
    uint32_t reserved20;           // 20
    uint32_t shape_offset;         // 24
    uint32_t shape_count;          // 28
    uint32_t tree_bounds_offset;   // 32
    uint32_t shape_bounds_offset;  // 36
    uint32_t vertex_offset;        // 40
    uint32_t reserved44;           // 44
    uint32_t mask;                 // 48
    uint32_t stack_size;           // 52 the walk's stack as the file states it (not trusted)
    uint32_t reserved56[2];        // 56
    mm::float4 bounds_center;      // 64
    mm::float4 bounds_extent;      // 80
    uint32_t group_count;          // 96
    uint32_t reserved100;          // 100
    uint32_t group_matrix_offset;  // 104
    uint32_t reserved108[13];      // 108
    uint8_t group_roots[64];       // 160
    csl_hash key;                  // 224

private:
    template <class T>
    T entry(uint32_t offset, uint32_t i) const
    {
        T out;
        std::memcpy(&out, bytes() + offset + uint64_t{sizeof(T)} * i, sizeof(T));
        return out;
    }
};
static_assert(sizeof(cct_gct_header) == 256);
static_assert(offsetof(cct_gct_header, byte_order) == 5 && offsetof(cct_gct_header, relocated) == 7);
static_assert(offsetof(cct_gct_header, version) == 8 && offsetof(cct_gct_header, file_size) == 12);
static_assert(offsetof(cct_gct_header, tree_offset) == 16 && offsetof(cct_gct_header, shape_offset) == 24);
static_assert(offsetof(cct_gct_header, shape_count) == 28 && offsetof(cct_gct_header, tree_bounds_offset) == 32);
static_assert(offsetof(cct_gct_header, shape_bounds_offset) == 36 && offsetof(cct_gct_header, vertex_offset) == 40);
static_assert(offsetof(cct_gct_header, mask) == 48 && offsetof(cct_gct_header, stack_size) == 52);
static_assert(offsetof(cct_gct_header, bounds_center) == 64 && offsetof(cct_gct_header, bounds_extent) == 80);
static_assert(offsetof(cct_gct_header, group_count) == 96 && offsetof(cct_gct_header, group_matrix_offset) == 104);
static_assert(offsetof(cct_gct_header, group_roots) == 160 && offsetof(cct_gct_header, key) == 224);

namespace ct {

// The deepest stack a query's walk may need (entries, the bottom sentinel included); a file
// whose tree needs more is refused. Written files need about twice their depth.
constexpr uint32_t kGctMaxWalk = 256;

// Whether `size` loaded bytes hold a usable file, read in the header's own byte order (before
// relocation, or after it): magic and a 256-byte header; a size word from 256 + groups x 32 up
// to `size`; every table from byte 256 on and before the group keys, the shape records on a
// multiple of 16, the others at any byte; kinds 1 to 4; every vertex a record names before the
// group keys with 4 bytes of the file after it (its 16-byte load); at most 64 groups; group roots, child indices and shape runs inside their tables; no
// walk from node 0 or a group root meeting a node twice, none needing more than kGctMaxWalk.
// The walk's need goes to `walk_need` when the file passes.
bool gct_check(const void* data, uint64_t size, uint32_t* walk_need);

// The key a loader looks the file up by: offset 224, its sum swapped for a big-endian file.
csl_hash gct_key(const cct_gct_header* header);

}  // namespace ct

// A load buffer whose data is a checked and relocated collision file.
class cct_gct_buffer : public csl_buffer {
public:
    cct_gct_buffer(uint32_t flags, isl_allocator* allocator, sl::buffer_callback_t callback, uint64_t value);

    // Loads `path` (asynchronously with BUFFER_ASYNC: the user callback gets 1, or -1 for a
    // failed read or a refused file); null when the read fails or the file is refused.
    static cct_gct_buffer* create_from_file(const char* path, uint32_t flags, isl_allocator* allocator,
                                            sl::buffer_callback_t callback, uint64_t value);
    // Completion of an asynchronous read: the check and relocation, then the user callback.
    static void on_read_complete(int32_t result, csl_buffer* buffer, uint64_t value);
    // Checks and relocates the data: relocate's result, or E_FAIL for a refused file (whose
    // data are then released). The walk's need is kept.
    int32_t finish();

    sl::buffer_callback_t user_callback;
    uint64_t user_value;
    uint32_t walk_need;
};

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
