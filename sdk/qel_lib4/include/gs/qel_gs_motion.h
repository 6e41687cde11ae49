// Motions of "GSGT" files: the runtime form of one motion record (its own block of key-frame
// tables, channels and keys), key cursors, and the evaluation of a node into a pose record
// from 32 key formats with normalised-linear or spherical rotation interpolation.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/kovra_platform.h"
#include "sl/qel_sl_container.h"
#include "sl/qel_sl_notify.h"

namespace qel {

class cgs_name_list;
class cgs_gmt_header;
class cgs_gmt_buffer;
class cgs_mesh;
class isl_allocator;

class alignas(16) cgs_motion {
public:
    // A channel: descriptor (bits 0-7 pose slot in floats, 8-12 format, 13-15 kind), its
    // key-frame table and a self-relative pointer to its first key.
    struct channel_t {
        uint16_t descriptor;
        uint16_t table;
        int32_t keys;
    };
    static_assert(sizeof(channel_t) == 8);
    // A node's channel list: its index and channel count, then the channels.
    struct node_t {
        uint32_t index;
        uint32_t count;
        channel_t channels[1];
    };
    struct cursor_t {
        uint32_t key;
        float fraction;
    };
    struct data_t {
        uint32_t attribute;
        uint32_t table_count;
        uint32_t node_count;
        uint32_t frames;
        uint32_t attribute_2;
        cgs_name_list* names;
        void* block;  // starts with the key-frame table pointers
        node_t** nodes;
    };
    // The caller's cache of one evaluation time: cursors computed once per table.
    struct player_t {
        cgs_motion* motion;
        float time;
        uint32_t frame;
        uint64_t* computed;   // one bit per key-frame table, cleared when the time changes
        cursor_t* cursors;    // one per key-frame table
    };
    // The pose record: 128 bytes cleared per node, then 64 extra scalar slots.
    struct pose_t {
        uint32_t kind_mask;
        uint32_t unused_04;
        uint64_t extra_mask;
        float vector[3];
        uint32_t unused_1c;
        float rotation[4];
        uint8_t unused_30[16];
        struct {
            int16_t values[2];
            float weight;
        } pairs[4];
        float scalars[8];
        float extra[64];
    };
    static_assert(sizeof(pose_t) == 384);
    static_assert(offsetof(pose_t, rotation) == 32);
    static_assert(offsetof(pose_t, pairs) == 64);
    static_assert(offsetof(pose_t, scalars) == 96);

    int32_t reference_count;
    data_t data;

    // Bytes of one key of a format (16 for format 8, whose records lie 20 bytes apart).
    static uint32_t get_key_size(uint32_t format);

    static HRESULT create_motion_data(data_t* out, const cgs_gmt_header* header, uint32_t index);
    static cgs_motion* create(const cgs_gmt_header* header, uint32_t index);
    static void construct(cgs_motion* motion);
    static void clear_data(data_t* data);
    static int32_t add_ref(cgs_motion* motion);
    static int32_t release(cgs_motion* motion);
    static HRESULT reload_from_file(cgs_motion* motion, const char* path, uint32_t index, isl_allocator* allocator);
    static HRESULT reload(cgs_motion* motion, const cgs_gmt_header* header, uint64_t size, uint32_t index);
    static HRESULT replace_data(cgs_motion* motion, const cgs_gmt_header* header, uint32_t index);
    static void adopt_data(cgs_motion* motion, data_t* data);
    static void release_data(data_t* data);
    static void rebase(cgs_motion* motion, void* new_block);

    static void calc_cursor(const uint16_t* table, cursor_t* cursor, uint32_t frame, float time);
    static void calc_cursors(const cgs_motion* motion, cursor_t* cursors, float time);
    static void eval_channels(const node_t* node, pose_t* pose, const cursor_t* cursors, uint32_t kind_mask);
    static void eval_node(const cgs_motion* motion, pose_t* pose, uint32_t node, player_t* player, uint32_t kind_mask);
    static void eval_node_at(const cgs_motion* motion, pose_t* pose, uint32_t node, float time, uint32_t kind_mask);
    // The whole frame of a time of at least 0 (times past 32 bits give the last frame).
    static uint32_t frame_of(float time) { return time < 4294967040.0f ? uint32_t(time) : 0xFFFFFFFFu; }
    // 0 normalised-linear, 1 spherical rotation interpolation (the start); others ignored.
    static void set_interpolation_mode(uint32_t mode);

    // The key-frame table pointers (table_count + 1).
    const uint16_t* const* tables() const { return static_cast<const uint16_t* const*>(data.block); }
};

// The map from a mesh's bones to a motion's nodes by name, one per pair of name lists.
class alignas(16) cgs_motion_linker {
public:
    struct key_t {
        uint64_t mesh;    // identity of the mesh's bone name list
        uint64_t motion;  // identity of the motion's node name list
    };
    int32_t reference_count;
    key_t key;
    avl_link node;
    cgs_name_list* mesh_names;
    cgs_name_list* motion_names;
    uint16_t bone_count;
    uint16_t map[1];  // bone_count entries: the node of each bone, 0xFFFF none

    // Bytes of a linker for n bones.
    static uint64_t size_of(uint32_t n) { return n <= 3 ? 64 : 58 + 2ull * n; }
    static void construct(cgs_motion_linker* linker);
    static HRESULT initialize(cgs_motion_linker* linker, cgs_name_list* mesh_names, cgs_name_list* motion_names);
    static int32_t add_ref(cgs_motion_linker* linker);
    static int32_t add_ref_locked(cgs_motion_linker* linker);
    static int32_t release(cgs_motion_linker* linker);
    static void finalize(cgs_motion_linker* linker);
    // Key order: mesh words, then motion words, as unsigned numbers.
    int compare_key(const key_t& other) const;
};
static_assert(offsetof(cgs_motion_linker, bone_count) == 56);
static_assert(offsetof(cgs_motion_linker, map) == 58);

namespace gs {
// The linker of the two name lists with one more reference, made and registered when new;
// null without memory or without a list.
cgs_motion_linker* motion_linker_create(cgs_name_list* mesh_names, cgs_name_list* motion_names);
cgs_motion_linker* motion_linker_registry_find(const cgs_motion_linker::key_t& key);
// The linker of a key (or null), the path of the search recorded in `path`; rebalancing along
// the path of an insertion.
cgs_motion_linker* motion_linker_registry_trace(const cgs_motion_linker::key_t& key,
                                                t_static_vector<avl_trace_entry, 16>* path);
void motion_linker_registry_rebalance(t_static_vector<avl_trace_entry, 16>* path);
bool motion_linker_registry_insert(cgs_motion_linker* linker);
}  // namespace gs

// The motions of one motion file, shared by the key of the file's name. A pack made from a
// file in memory holds its motion array inline (72 + 8M bytes); a pack loading in the
// background holds its pending buffer and the notify list of its waiters instead.
class alignas(16) cgs_motion_pack {
public:
    int32_t reference_count;
    uint32_t count;
    cgs_name_list* names;  // the motions' names; null until the motions exist
    avl_link node;
    uint8_t key[32];
    cgs_motion** motions;
    cgs_gmt_buffer* pending;    // asynchronous form: the load in flight, null once done
    sl::notify_list_t notify;   // asynchronous form: the waiters

    static void construct(cgs_motion_pack* pack);
    static HRESULT initialize(cgs_motion_pack* pack, const cgs_gmt_header* header, const uint8_t* key);
    static int32_t add_ref(cgs_motion_pack* pack);
    static int32_t add_ref_locked(cgs_motion_pack* pack);
    static int32_t release(cgs_motion_pack* pack);
    static void finalize(cgs_motion_pack* pack);
    // Completion of a background load (result, buffer, pack).
    static void on_loaded(int32_t result, cgs_gmt_buffer* buffer, void* pack);
    // The motion array, the motions and their name list from a loaded file: 0, or E_FAIL with
    // what was made left for finalize.
    static HRESULT initialize_from_buffer(cgs_motion_pack* pack, cgs_gmt_buffer* buffer);
    // Takes the key, attaches the waiter and starts the background read into the pending slot.
    static HRESULT load_async(cgs_motion_pack* pack, const uint8_t* key, const char* path, uint32_t flags,
                              isl_allocator* allocator, sl::handle_t notify);
    static HRESULT reload(cgs_motion_pack* pack, const char* path, isl_allocator* allocator);
    static HRESULT dbg_reload(const char* path, isl_allocator* allocator);
    // Read atomically: a background completion sets the array while others ask.
    // Sizes: the pack record with its array and name list; the motions' distinct name lists;
    // the motions' blocks as the allocator counts them; all of it.
    uint64_t get_header_size() const;
    uint64_t get_name_list_size() const;
    uint64_t get_motion_data_size() const;
    uint64_t get_size() const;
    bool is_inline() const
    {
        return __atomic_load_n(&motions, __ATOMIC_ACQUIRE) == reinterpret_cast<cgs_motion* const*>(&pending);
    }
    bool is_completed() const;
    bool is_valid() const { return names != nullptr; }
    bool is_failed() const { return is_completed() && !names; }
    int compare_key(const csl_hash& other) const;
};
static_assert(offsetof(cgs_motion_pack, motions) == 64);
static_assert(offsetof(cgs_motion_pack, pending) == 72);

// Motions bound to one mesh, each with the linker of the mesh's bones to its nodes.
class cgs_motion_set {
public:
    struct entry_t {
        cgs_motion* motion;
        cgs_motion_linker* linker;
    };
    int32_t reference_count;
    uint32_t count;
    cgs_mesh* mesh;
    entry_t entries[1];

    static void construct(cgs_motion_set* set);
    static HRESULT initialize(cgs_motion_set* set, cgs_mesh* mesh, uint32_t count);
    // Binds a motion to an empty entry below the count; E_FAIL otherwise.
    static HRESULT set_motion(cgs_motion_set* set, uint32_t index, cgs_motion* motion);
    static HRESULT set_motions(cgs_motion_set* set, uint32_t first, const cgs_motion_pack* pack);
    static HRESULT clear(cgs_motion_set* set, uint32_t index);
    // The entry's linker for its motion's current node names (replaced when they changed);
    // null for an index at or past the count or an empty entry.
    static cgs_motion_linker* get_linker(cgs_motion_set* set, uint32_t index);
    static int32_t add_ref(cgs_motion_set* set);
    static int32_t release(cgs_motion_set* set);
    static void finalize(cgs_motion_set* set);
};
static_assert(sizeof(cgs_motion_set) == 32);

namespace gs {
// Packs by path: found by the key of the path's base name, else loaded (at once, or in the
// background with the notification attached, flag 0x10000); 0 or E_FAIL.
HRESULT motion_pack_create(cgs_motion_pack** out, const char* path, uint32_t flags, isl_allocator* allocator,
                           sl::handle_t notify);
cgs_motion_pack* motion_pack_load(const char* path, uint32_t flags, isl_allocator* allocator);
HRESULT motion_pack_create_async(cgs_motion_pack** out, const uint8_t* key, const char* path, uint32_t flags,
                                 isl_allocator* allocator, sl::handle_t notify);
cgs_motion_pack* motion_pack_create_from_gmt(cgs_gmt_header* header, uint64_t size);
cgs_motion_pack* motion_pack_find(const uint8_t* key);
// The pack registry: a search that records its path, the rebalancing along the path of an
// insertion, and an insertion that leaves a registered key alone (false).
using motion_pack_trace_t = t_static_vector<avl_trace_entry, 16>;
cgs_motion_pack* motion_pack_registry_trace(const uint8_t* key, motion_pack_trace_t* trace);
cgs_motion_pack* motion_pack_registry_find(const uint8_t* key);
void motion_pack_registry_rebalance(motion_pack_trace_t* trace);
bool motion_pack_registry_insert(cgs_motion_pack* pack);
// Queued to the release thread off it (1), else released at once under the pack lock.
int32_t motion_pack_release(cgs_motion_pack* pack);

cgs_motion_set* motion_set_create(cgs_mesh* mesh, uint32_t count);
cgs_motion_set* motion_set_create_from_pack(cgs_mesh* mesh, const cgs_motion_pack* pack);
}  // namespace gs

// A motion player sized from its motion: one cursor and one computed bit per key-frame table.
class cgs_motion_player {
public:
    explicit cgs_motion_player(cgs_motion* motion)
        : computed_((motion->data.table_count + 63) / 64 + 1, 0), cursors_(motion->data.table_count + 1)
    {
        player_ = {motion, 0.0f, 0, computed_.data(), cursors_.data()};
    }
    // A new time: the cursors are computed again as channels need them.
    void set_time(float time)
    {
        player_.time = time >= 0.0f ? time : 0.0f;
        player_.frame = cgs_motion::frame_of(player_.time);
        for (uint64_t& w : computed_) w = 0;
    }
    cgs_motion::player_t* get() { return &player_; }

private:
    std::vector<uint64_t> computed_;
    std::vector<cgs_motion::cursor_t> cursors_;
    cgs_motion::player_t player_;
};

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
