// The "GSGT" motion file: its header and records, the preparation of a loaded block for this
// machine (byte order, self-relative offsets, keys) after every count, offset and index is
// checked against the block, and the load buffer that reads such files.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl.h"

namespace qel {

struct gs_gmt_motion_t {
    uint32_t attribute;
    uint32_t frames;
    uint32_t reserved_08;
    uint32_t attribute_2;
    uint32_t name;          // name record index
    uint32_t name_group;
    uint32_t track_group;   // first
    uint32_t nodes;
    uint32_t tracks;
    uint32_t table;         // first key-frame table
    uint32_t tables;
    uint32_t key_size;
    int32_t key_offset;     // the motion's part of the key data
    uint32_t frame_size;
    int32_t frame_offset;   // the motion's part of the key-frame data
    uint32_t reserved_3c;
};
static_assert(sizeof(gs_gmt_motion_t) == 64);
static_assert(offsetof(gs_gmt_motion_t, key_offset) == 0x30);
static_assert(offsetof(gs_gmt_motion_t, frame_offset) == 0x38);

struct gs_gmt_track_t {
    uint32_t table;   // from the motion's first key-frame table
    int32_t keys;     // key data (formats 30 and 31 of kind 0: the range header before them)
    uint32_t format;
    uint32_t kind;
};
static_assert(sizeof(gs_gmt_track_t) == 16);

// {first, count} of the name and track groups.
struct gs_gmt_group_t {
    uint16_t first;
    uint16_t count;
};

class cgs_gmt_header {
public:
    uint32_t magic;  // "GSGT"
    uint8_t platform;
    uint8_t big_endian;
    uint8_t unread_06;
    uint8_t prepared;  // 255 prepared
    uint32_t version;
    uint32_t file_size;
    uint8_t name[32];
    uint32_t motion_count;
    int32_t motions;
    uint32_t table_count;
    int32_t tables;       // one offset per key-frame table
    uint32_t frame_size;
    int32_t frames;       // key-frame data
    uint32_t name_count;
    int32_t names;
    uint32_t name_group_count;
    int32_t name_groups;
    uint32_t track_group_count;
    int32_t track_groups;
    uint32_t track_count;
    int32_t tracks;
    uint32_t key_size;
    int32_t keys;         // key data
    uint32_t reserved[4];

    // Prepares the block in place: 0, 1 when already prepared, E_FAIL for a wrong magic or a
    // block whose tables, tracks and keys do not check out against its `block_size` bytes
    // (nothing converted then).
    HRESULT initialize(uint64_t block_size);
    // Bytes of the runtime block of one motion.
    uint64_t compute_motion_size(uint32_t motion) const;
    // Byte-swaps the keys of every track of one motion (its record, or a copy of it).
    void swap_motion_keys(const gs_gmt_motion_t* motion);

    // Cuts motion `index` to frames [start, end] and writes it as a motion file of its own at
    // the path: boundary keys are interpolated in each track's format. 0, or E_FAIL with a
    // line when the index or range is refused or the file could not be written.
    HRESULT create_gmt_file(const char* path, uint32_t index, uint32_t start, uint32_t end) const;
    // One key of a format between keys a and b at fraction t (nothing for unsupported pairs).
    static void interpolate_key(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t kind, uint32_t format,
                                float t);
    static void interpolate_range_key(uint8_t* out, const uint8_t* a, const uint8_t* b, uint32_t format, float t,
                                      const float (&offsets)[4], const float (&extents)[4]);
    // Bytes of one key by kind and format in a written clip, the range header in front of the
    // keys and the unit byte swapping treats.
    static uint32_t get_key_size(uint32_t kind, uint32_t format);
    static uint32_t get_track_header_size(uint32_t kind, uint32_t format);
    static uint32_t get_key_unit(uint32_t kind, uint32_t format);

    // A table at its self-relative offset (prepared form), or null.
    template <class T = uint8_t>
    T* table(const int32_t& field) const
    {
        if (field == 0) return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(&field) + uintptr_t(intptr_t(field)));
    }

    // Reads of a prepared file. Its tables may lie at any offset, so every record is copied
    // out; the offsets inside records are followed from the records where they lie.
    gs_gmt_motion_t motion_record(uint32_t index) const;
    gs_gmt_track_t track_record(uint32_t index) const;
    gs_gmt_group_t name_group_record(uint32_t index) const;
    gs_gmt_group_t track_group_record(uint32_t index) const;
    // The name records [first, first + count) copied to `out` (32 bytes each: csl_hash
    // values), and one name record's bytes.
    void copy_names(void* out, uint32_t first, uint32_t count) const;
    const uint8_t* name_record(uint32_t index) const;
    // A motion's parts of the key and key-frame data, a track's keys (formats 30 and 31 of
    // kind 0: their range header) and key-frame table `index` of the offset array; null for 0.
    const uint8_t* motion_keys(uint32_t motion) const;
    const uint8_t* motion_frames(uint32_t motion) const;
    const uint8_t* track_keys(uint32_t track) const;
    const uint8_t* key_frame_table(uint32_t index) const;
    // Value i of a key-frame table (0 the key count, then the frames, then the terminator).
    static uint16_t frame_value(const uint8_t* table, uint32_t i);
    // The target of a self-relative offset stored at any address, or null for 0.
    static const uint8_t* follow(const uint8_t* field);
};
static_assert(sizeof(cgs_gmt_header) == 128);
static_assert(offsetof(cgs_gmt_header, name) == 0x10);
static_assert(offsetof(cgs_gmt_header, motions) == 0x34);
static_assert(offsetof(cgs_gmt_header, keys) == 0x6C);

// The load buffer of a motion file.
class cgs_gmt_buffer : public csl_buffer {
public:
    using callback_t = void (*)(int32_t result, cgs_gmt_buffer* buffer, void* context);

    cgs_gmt_buffer(uint32_t flags, isl_allocator* allocator, callback_t callback, void* context);

    static HRESULT create_from_file(cgs_gmt_buffer** slot, const char* path, uint32_t flags, isl_allocator* allocator,
                                    callback_t callback, void* context);
    static cgs_gmt_buffer* create_from_file(const char* path, uint32_t flags, isl_allocator* allocator);
    static int32_t on_loaded(int32_t result, cgs_gmt_buffer* buffer);
    HRESULT prepare();
    HRESULT initialize();

    cgs_gmt_header* header() const { return static_cast<cgs_gmt_header*>(data); }

    callback_t user_callback;
    void* user_context;
};

namespace gs {
// A value of a motion file at any address: its tables and keys may lie at any offset.
template <class T>
T gmt_load(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// 32-bit quaternion keys of formats 3 and 11, and of formats 30 and 31 against a range header
// (offsets and extents already times 2^-15).
uint32_t gmt_encode_quat32(const float (&q)[4]);
void gmt_decode_quat32(float (&q)[4], uint32_t word);
uint32_t gmt_encode_quat_range(const float (&q)[4], const float (&offsets)[4], const float (&extents)[4]);
void gmt_decode_quat_range(float (&q)[4], uint32_t word, const float (&offsets)[4], const float (&extents)[4]);
void gmt_range_header(const uint8_t* header, float (&offsets)[4], float (&extents)[4]);
// Quaternion interpolation of the motions: normalised-linear (shorter arc) or spherical, then
// normalised; a zero-length result is the identity.
void quat_interpolate(float (&out)[4], const float (&a)[4], const float (&b)[4], float t, bool spherical);
void quat_normalise(float (&q)[4]);
}  // namespace gs

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
