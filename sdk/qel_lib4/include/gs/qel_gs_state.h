// The graphics library's state record, its debug table and the attach block through which a
// device-owning host hands both to its modules. The record is a wire format shared with the
// host: every field stays at its offset and width.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gs/vemo.h"
#include "gs/vemo_query.h"
#include "sl/qel_sl_container.h"
#include "sl/qel_sl_lock.h"
#include "sl/qel_sl_shared_state.h"

namespace qel {

class isl_allocator;
class cgs_device_context;

// An occlusion query object of the library: a ring of eight device occlusion queries, each
// begin on the next; the device's frame end polls every live one for the counts that are
// old enough. Objects are kept in the state record's list while they live.
class alignas(32) cgs_occlusion_query {
public:
    static constexpr uint32_t kRingSize = 8;

    uint32_t current_slot;
    int32_t latency;  // newest slots besides the current one a poll leaves alone
    int64_t result;   // the newest count collected
    vemo::cquery_pool ring;

    // Constructs (no ring) and lists the object.
    cgs_occlusion_query();
    // Releases the ring and unlists the object; the caller frees the storage.
    ~cgs_occlusion_query();
    cgs_occlusion_query(const cgs_occlusion_query&) = delete;
    cgs_occlusion_query& operator=(const cgs_occlusion_query&) = delete;

    // Makes the ring and sets the latency from the device's maximum frame latency.
    HRESULT initialize();
    HRESULT begin(cgs_device_context* context);
    void end(cgs_device_context* context);
    void poll();
};

// 16-byte identity key of shaders.
struct csl_uuid {
    uint8_t bytes[16];
};

// Registry key orders (< 0, 0, > 0 as a orders before, equal to or after b). Name keys order
// by their sums, then by their 32 bytes; identities and element tables byte-wise and
// word-wise (32 unsigned words).
int compare_key(const csl_hash& a, const csl_hash& b);
int compare_key(const csl_uuid& a, const csl_uuid& b);
int compare_elements(const uint32_t* a, const uint32_t* b);

namespace gs {

constexpr uint32_t kStateTag = 0x7367424C;  // "LBgs"
constexpr uint32_t kStateVersion = 0x40602;
constexpr uint32_t kStateSize = 0x202240;
constexpr uint64_t kAttachBlockSize = 96;
constexpr uint32_t kReleaseRingSize = 262144;
constexpr uint32_t kHookCount = 4;

struct shared_state;
struct debug_table;

// The graphics block of the host record.
struct attach_block_t {
    uint64_t size;  // 96
    shared_state* state;
    vemo::device_binding_t binding;
    uint8_t reserved[24];
    debug_table* debug;
};
static_assert(sizeof(attach_block_t) == 96);
static_assert(offsetof(attach_block_t, state) == 8);
static_assert(offsetof(attach_block_t, binding) == 16);
static_assert(offsetof(attach_block_t, debug) == 88);

// A default sampler list of the device contexts: CRC-32C of count, mask and entries.
struct sampler_list_t {
    uint32_t hash;
    uint16_t count;
    uint16_t mask;
    uint32_t entries[16];
};
static_assert(sizeof(sampler_list_t) == 72);
// The hash of a list's count, mask and first `count` entries.
uint32_t sampler_list_hash(const sampler_list_t& list);

// A growable array {entries, capacity, count}.
struct array_t {
    void* entries;
    uint32_t capacity;
    uint32_t count;
};
static_assert(sizeof(array_t) == 16);

// The sampler-state list: 16-byte entries sorted by descriptor.
struct sampler_entry_t {
    uint64_t descriptor;
    void* state;
};
// Grows the list's storage to n entries from the active allocator (nothing when it holds n).
bool sampler_list_reserve(array_t* list, uint32_t n);

// An instance table: slot i holds the object of handle i + 1.
struct handle_table_t {
    void** slots;
    uint64_t* free_bitmap;
    uint32_t flags;  // bit 0: the storage is not the table's
    uint32_t capacity;
    uint32_t first_free_word;
    uint32_t bitmap_words;
};
static_assert(sizeof(handle_table_t) == 32);

// One range of the release ring handed to the release thread.
struct deferred_release_entry_t {
    uint32_t start;
    uint32_t end;
};

struct deferred_release_state_t {
    uint32_t release_thread;        // the release thread's SDK id while deferred release is on, else 0
    uint32_t release_flushed;       // ring counter up to which entries were handed to batches
    uint32_t release_written;       // ring write counter, advanced atomically by every push
    uint32_t release_thread_saved;  // the thread's id, kept while deferred release is off
    spinlock_t release_lock;        // of the batch queue
    uint32_t release_in_work;       // entries of the batch the thread works on
    uint32_t release_semaphore;     // wakes the thread
    uint32_t release_thread_handle; // 0 when not started
    deferred_release_entry_t* batches;
    uint32_t batch_capacity;  // 16
    uint32_t batch_count;
    uint32_t batch_head;
    uint32_t batch_tail;
};
static_assert(sizeof(deferred_release_state_t) == 56);

// Written by the present of a device-owning process.
struct frame_statistics_t {
    uint64_t last_present;
    uint64_t window_start;
    uint32_t window_frames;
    uint32_t reserved_0;
    uint64_t context_counter;
    uint32_t last_window_frames;
    uint32_t gpu_frame_us;
    uint64_t last_window_counter;
    uint64_t last_frame_counter;
    float context_values[7];
    uint32_t context_counts[13];
    float context_times[5];
    uint32_t release_pending_max;
};
static_assert(sizeof(frame_statistics_t) == 160);
static_assert(offsetof(frame_statistics_t, release_pending_max) == 156);

using hook_t = void (*)(void* object, const void* header, uint64_t flags);

template <class L>
using lock_line = sl::lock_line_t<L>;

struct alignas(64) shared_state {
    shared_state();
    ~shared_state();
    shared_state(const shared_state&) = delete;
    shared_state& operator=(const shared_state&) = delete;

    uint32_t tag;
    uint32_t version;
    uint32_t size;
    uint32_t device_flags;
    attach_block_t attach_block;
    uint32_t frame_counter;
    uint32_t frames_in_flight;
    uint32_t configured_count;
    uint32_t reserved_7c;
    alignas(8) uint8_t builtin_allocator[8];  // qel::csl_allocator, built in place
    uint8_t pool_allocator[32];               // qel::csl_allocator_with_pool, built in place
    void* pool_heap;
    isl_allocator* base_allocator;
    isl_allocator* active_allocator;
    isl_allocator* resource_allocator;
    void* immediate_context;
    uint32_t present_interval;
    uint32_t reserved_d4;
    vemo::cdevice device;
    uint32_t adapter_vendor;
    uint32_t external_option;
    uint32_t back_buffer_width;
    uint32_t back_buffer_height;
    uint32_t back_buffer_format;
    uint32_t back_buffer_mode;
    float gamma;
    uint32_t resize_word;
    uint8_t reserved_byte;
    uint8_t file_loader_switch;
    void* primitive_vertex_buffers[6];
    void* primitive_index_buffers[3];  // quad, fan, rectangle
    void* default_constant_buffer;
    float reserved_f;
    uint32_t reserved_ffffffff;
    uint32_t reserved_one;
    // The debug text (laid out by its owner, 36 bytes).
    uint32_t debug_text_font;
    void* debug_text_buffer;
    void* debug_text_newest;
    uint32_t debug_text_capacity;
    uint32_t debug_text_used;
    uint32_t debug_text_enabled;
    uint32_t debug_text_count;
    uint64_t rasterizer_tree;
    uint64_t blend_tree;
    uint64_t depth_stencil_tree;
    array_t sampler_registry;
    uint64_t signature_tree;
    uint64_t command_block_free;
    uint64_t upload_pool_free;
    uint64_t context_state_free;
    uint32_t reserved_1560;
    uint32_t vertex_shader_serial;
    uint32_t context_word;
    sampler_list_t sampler_lists[5];
    uint64_t shader_trees[9];  // vertex formats, vs, ps, gs, hs, ds, cs, gts, fx
    uint64_t texture_trees[16];
    uint64_t mesh_trees[16];
    uint64_t loader_trees[6];  // name lists, attribute resources, attribute animations, motion packs, linkers, camera packs
    hook_t hooks[kHookCount];
    array_t spare_arrays[2];
    array_t occlusion_query_list;
    handle_table_t handle_tables[10];  // meshes, textures, vs, ps, gs, hs, ds, cs, gts, fx
    csl_hash no_name_key;
    CRITICAL_SECTION shader_lock;
    lock_line<rwspinlock_t> rasterizer_lock;
    lock_line<rwspinlock_t> blend_lock;
    lock_line<rwspinlock_t> depth_stencil_lock;
    lock_line<rwspinlock_t> sampler_lock;
    lock_line<rwspinlock_t> vertex_format_lock;
    lock_line<rwspinlock_t> signature_lock;
    lock_line<recursive_rwspinlock_t> texture_lock;
    lock_line<recursive_rwspinlock_t> mesh_lock;
    lock_line<rwspinlock_t> effect_lock;
    lock_line<spinlock_t> debug_text_lock;
    lock_line<rwspinlock_t> name_list_lock;
    lock_line<rwspinlock_t> attribute_resource_lock;
    lock_line<rwspinlock_t> attribute_anim_lock;
    lock_line<recursive_rwspinlock_t> motion_pack_lock;
    lock_line<recursive_rwspinlock_t> motion_lock;
    lock_line<recursive_rwspinlock_t> motion_linker_lock;
    lock_line<recursive_rwspinlock_t> motion_set_lock;
    lock_line<recursive_rwspinlock_t> loader_lock_18;
    lock_line<recursive_spinlock_t> cb_ref_lock;
    lock_line<recursive_spinlock_t> vb_ref_lock;
    lock_line<recursive_spinlock_t> ib_ref_lock;
    lock_line<recursive_spinlock_t> spare_ref_lock;
    lock_line<spinlock_t> spare_spin_lock;
    recursive_spinlock_t occlusion_query_lock;
    uint32_t reserved_occlusion_lock;
    uint64_t effect_sets[12];
    uint64_t mesh_shader_sets[3];
    csl_hash mesh_shader_names[3];
    frame_statistics_t frame_statistics;
    void* estimator;
    void* external_library;
    void* estimator_3;
    deferred_release_state_t release;
    deferred_release_entry_t release_batches[17];
    uint64_t release_ring[kReleaseRingSize];
    DXGI_SWAP_CHAIN_DESC swap_chain_desc;
};

// The layout the host shares (byte offsets of the record).
static_assert(offsetof(shared_state, attach_block) == 16);
static_assert(offsetof(shared_state, attach_block.binding) == 32);
static_assert(offsetof(shared_state, frame_counter) == 112);
static_assert(offsetof(shared_state, builtin_allocator) == 128);
static_assert(offsetof(shared_state, pool_allocator) == 136);
static_assert(offsetof(shared_state, base_allocator) == 176);
static_assert(offsetof(shared_state, active_allocator) == 184);
static_assert(offsetof(shared_state, present_interval) == 208);
static_assert(offsetof(shared_state, device) == 224);
static_assert(offsetof(shared_state, adapter_vendor) == 5104);
static_assert(offsetof(shared_state, back_buffer_width) == 5112);
static_assert(offsetof(shared_state, gamma) == 5128);
static_assert(offsetof(shared_state, primitive_vertex_buffers[0]) == 5144);
static_assert(offsetof(shared_state, primitive_vertex_buffers[1]) == 5152);
static_assert(offsetof(shared_state, primitive_vertex_buffers[2]) == 5160);
static_assert(offsetof(shared_state, primitive_vertex_buffers[3]) == 5168);
static_assert(offsetof(shared_state, primitive_vertex_buffers[4]) == 5176);
static_assert(offsetof(shared_state, primitive_vertex_buffers[5]) == 5184);
static_assert(offsetof(shared_state, primitive_index_buffers) == 5192);
static_assert(offsetof(shared_state, primitive_index_buffers[1]) == 5200);
static_assert(offsetof(shared_state, primitive_index_buffers[2]) == 5208);
static_assert(offsetof(shared_state, debug_text_font) == 5236);
static_assert(offsetof(shared_state, rasterizer_tree) == 5272);
static_assert(offsetof(shared_state, blend_tree) == 5280);
static_assert(offsetof(shared_state, depth_stencil_tree) == 5288);
static_assert(offsetof(shared_state, signature_tree) == 5312);
static_assert(offsetof(shared_state, sampler_lists) == 5356);
static_assert(offsetof(shared_state, shader_trees[0]) == 5720);
static_assert(offsetof(shared_state, shader_trees[1]) == 5728);
static_assert(offsetof(shared_state, shader_trees[2]) == 5736);
static_assert(offsetof(shared_state, shader_trees[3]) == 5744);
static_assert(offsetof(shared_state, shader_trees[4]) == 5752);
static_assert(offsetof(shared_state, shader_trees[5]) == 5760);
static_assert(offsetof(shared_state, shader_trees[6]) == 5768);
static_assert(offsetof(shared_state, shader_trees[7]) == 5776);
static_assert(offsetof(shared_state, shader_trees[8]) == 5784);
static_assert(offsetof(shared_state, texture_trees) == 5792);
static_assert(offsetof(shared_state, mesh_trees) == 5920);
static_assert(offsetof(shared_state, loader_trees[0]) == 6048);
static_assert(offsetof(shared_state, loader_trees[1]) == 6056);
static_assert(offsetof(shared_state, loader_trees[2]) == 6064);
static_assert(offsetof(shared_state, loader_trees[3]) == 6072);
static_assert(offsetof(shared_state, loader_trees[4]) == 6080);
static_assert(offsetof(shared_state, loader_trees[5]) == 6088);
static_assert(offsetof(shared_state, hooks) == 6096);
static_assert(offsetof(shared_state, handle_tables) == 6176);
static_assert(offsetof(shared_state, shader_lock) == 6528);
static_assert(offsetof(shared_state, rasterizer_lock) == 6592);
static_assert(offsetof(shared_state, blend_lock) == 6656);
static_assert(offsetof(shared_state, depth_stencil_lock) == 6720);
static_assert(offsetof(shared_state, sampler_lock) == 6784);
static_assert(offsetof(shared_state, vertex_format_lock) == 6848);
static_assert(offsetof(shared_state, signature_lock) == 6912);
static_assert(offsetof(shared_state, texture_lock) == 6976);
static_assert(offsetof(shared_state, mesh_lock) == 7040);
static_assert(offsetof(shared_state, effect_lock) == 7104);
static_assert(offsetof(shared_state, debug_text_lock) == 7168);
static_assert(offsetof(shared_state, name_list_lock) == 7232);
static_assert(offsetof(shared_state, attribute_resource_lock) == 7296);
static_assert(offsetof(shared_state, attribute_anim_lock) == 7360);
static_assert(offsetof(shared_state, motion_pack_lock) == 7424);
static_assert(offsetof(shared_state, motion_lock) == 7488);
static_assert(offsetof(shared_state, motion_linker_lock) == 7552);
static_assert(offsetof(shared_state, motion_set_lock) == 7616);
static_assert(offsetof(shared_state, loader_lock_18) == 7680);
static_assert(offsetof(shared_state, cb_ref_lock) == 7744);
static_assert(offsetof(shared_state, vb_ref_lock) == 7808);
static_assert(offsetof(shared_state, ib_ref_lock) == 7872);
static_assert(offsetof(shared_state, spare_ref_lock) == 7936);
static_assert(offsetof(shared_state, spare_spin_lock) == 8000);
static_assert(offsetof(shared_state, occlusion_query_lock) == 8064);
static_assert(offsetof(shared_state, effect_sets) == 8072);
static_assert(offsetof(shared_state, effect_sets[11]) == 8160);
static_assert(offsetof(shared_state, mesh_shader_sets) == 8168);
static_assert(offsetof(shared_state, mesh_shader_sets[2]) == 8184);
static_assert(offsetof(shared_state, frame_statistics) == 8288);
static_assert(offsetof(shared_state, frame_statistics.release_pending_max) == 8444);
static_assert(offsetof(shared_state, release) == 8472);
static_assert(offsetof(shared_state, release.release_flushed) == 8476);
static_assert(offsetof(shared_state, release.release_written) == 8480);
static_assert(offsetof(shared_state, release.release_thread_saved) == 8484);
static_assert(offsetof(shared_state, release.release_lock) == 8488);
static_assert(offsetof(shared_state, release.release_in_work) == 8492);
static_assert(offsetof(shared_state, release.release_semaphore) == 8496);
static_assert(offsetof(shared_state, release.release_thread_handle) == 8500);
static_assert(offsetof(shared_state, release.batches) == 8504);
static_assert(offsetof(shared_state, release.batch_capacity) == 8512);
static_assert(offsetof(shared_state, release.batch_count) == 8516);
static_assert(offsetof(shared_state, release.batch_head) == 8520);
static_assert(offsetof(shared_state, release.batch_tail) == 8524);
static_assert(offsetof(shared_state, release_batches) == 8528);
static_assert(offsetof(shared_state, release_ring) == 8664);
static_assert(offsetof(shared_state, swap_chain_desc) == 8664 + 8 * kReleaseRingSize);
static_assert(sizeof(shared_state) == kStateSize);

// Per object kind and category: live objects, bytes of records, bytes of device memory.
struct stats_bucket_t {
    int32_t objects;
    int32_t record_bytes;
    int64_t device_bytes;
};
static_assert(sizeof(stats_bucket_t) == 16);
constexpr uint32_t kStatsKinds = 6;  // textures, meshes, vertex, index, constant, read-write buffers

struct debug_table {
    uint64_t render_thread;
    uint32_t render_sid;
    uint8_t skip_thread_check;
    uint8_t validate_bindings;
    uint8_t finalising;
    uint8_t reserved_0f;
    uint32_t timer_index;
    uint32_t reserved_14;
    void* timer_queries;
    uint64_t timer_frequency;
    uint32_t latency;
    uint32_t loader_lock;
    void* loader_list[3];
    stats_bucket_t statistics[kStatsKinds][16];
};
static_assert(offsetof(debug_table, render_sid) == 8);
static_assert(offsetof(debug_table, skip_thread_check) == 12);
static_assert(offsetof(debug_table, timer_queries) == 24);
static_assert(offsetof(debug_table, timer_frequency) == 32);
static_assert(offsetof(debug_table, latency) == 40);
static_assert(offsetof(debug_table, loader_list) == 48);
static_assert(offsetof(debug_table, statistics) == 72);

// The active records: null before attach and after detach.
shared_state* current_state();
debug_table* current_debug();
// The module's built-in pair (used when started without a block).
shared_state* builtin_state();
debug_table* builtin_debug();

// Null block: the built-in records become active, result 1. Otherwise the block must be 96
// bytes and name a record whose size word is 0x202240 (else E_FAIL, nothing changes); the
// host's record and debug table become active and the device globals are copied in.
HRESULT attach(const void* graphics_block);
// Forgets the active records; E_FAIL when none is active.
HRESULT detach();
// The active record's embedded attach block, filled; null when no record is active.
attach_block_t* get_attach_block();
// The frame counter of the active record (0 without one).
uint32_t get_frame_count();
// Stores a hook in slot 0-3 of the active record; a higher index is refused (false).
bool set_hook(uint32_t index, hook_t function);
// The display gamma: stored and applied when it changes.
void set_gamma(float gamma);
// The Direct3D live-object report, when a debug interface is held.
void report_live_objects();

// Hands the releases pushed since the last flush to the release thread (frame end).
void deferred_release_flush();
// Queues an object of a kind (0 texture handle, 2 vertex, 3 index, 4 read-write, 5 constant
// buffer) for the release thread; false when the caller must release it at once (deferred
// release off, the caller is the release thread, or the ring is full).
bool deferred_release_push(void* object, uint32_t kind);
// Resets the ring counters and, when enable is set, starts the release thread.
void deferred_release_start(bool enable);
// Switches queuing on or off while the thread runs.
void deferred_release_enable(bool on);
// Switches queuing off, carries out everything queued and ends the thread.
void deferred_release_stop();

// A new occlusion query object with its ring, listed; null when the ring cannot be made.
cgs_occlusion_query* occlusion_query_create();
// Destroys and frees an object of occlusion_query_create (null is ignored).
void occlusion_query_release(cgs_occlusion_query* query);

// Allocation through the active record's allocator (16-byte aligned); a null block is ignored.
void* alloc(uint64_t size);
void free(void* block);

// Sums the statistics of the kinds in the 16-bit mask for one category 0-5 into out (the
// count, record bytes and device bytes); a category above 5 is refused (false, out zero).
bool stats_sum(stats_bucket_t* out, uint32_t category, uint32_t kind_mask);
// Resets a debug table to its initial header and zero statistics.
void stats_reset(debug_table* table);

}  // namespace gs

// The allocator the graphics library lends the device layer: it forwards to the active
// record's active allocator at the time of each call.
class cqel_vemo_allocator : public vemo::cdevice_common, public vemo::ccommon, public vemo::allocator_t {
public:
    void* allocate(uint64_t size, uint64_t alignment, uint64_t owner) override;
    void free(void* block, uint64_t reserved_1, uint64_t reserved_2) override;
    static cqel_vemo_allocator* instance();
};

}  // namespace qel
