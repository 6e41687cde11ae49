// The graphics library core: the state record and its debug table, the module's built-in
// pair, adoption of the host's pair, hooks, gamma, the allocator lent to the device layer,
// resource statistics and the constant names.
#include <cmath>
#include <cstring>
#include <new>

#include "gs/qel_gs_state.h"
#include "mm/qel_mm.h"
#include "qel_gs_internal.h"
#include "sl/qel_csl_pool_heap.h"
#include "sl/qel_sl.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"

namespace qel {

// A text longer than 30 characters is only reported; it still goes to `set`. The key comes back so
// that the call can stand inside another expression.
name_key32* name_key32::set_const(name_key32* key, const char* text)
{
    if (std::strlen(text) > 30) sl::print("[!qel_lib         !]%s() too long name '%s'\n", "qel::csl_hash::set_const", text);
    key->set(text);
    return key;
}

// Keys are ordered by their stored sum first and not by their text, so a walk over a tree of names
// is not alphabetical.
int compare_key(const csl_hash& a, const csl_hash& b)
{
    if (a.sum != b.sum) return a.sum < b.sum ? -1 : 1;
    // Equal sums do not prove equal names. The whole record decides, including the bytes behind a
    // short text, so two keys match only when these bytes agree too.
    return std::memcmp(&a, &b, sizeof a);
}

int compare_key(const csl_uuid& a, const csl_uuid& b) { return std::memcmp(a.bytes, b.bytes, sizeof a.bytes); }

// The first differing word decides. The words are compared and not subtracted, because an unsigned
// difference could wrap and give the wrong sign.
int compare_elements(const uint32_t* a, const uint32_t* b)
{
    for (int i = 0; i < 32; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

namespace gs {

namespace {

// The attached pair: `attach` sets both pointers and `detach` clears both. A null state means that
// nothing is attached, which the entry points below test for.
shared_state* g_state = nullptr;
debug_table* g_debug = nullptr;
// The Direct3D debug interface; only a device-owning initialisation obtains one.
ID3D11Debug* g_d3d_debug = nullptr;

// The statistics of the built-in debug table are zeroed again when the module is loaded.
debug_table g_builtin_debug = {0, 0, 0, 1, 0, 0, 0, 0, nullptr, 1, 0, 0, {nullptr, nullptr, nullptr}, {}};
struct zero_builtin_statistics {
    zero_builtin_statistics() { std::memset(g_builtin_debug.statistics, 0, sizeof g_builtin_debug.statistics); }
} g_zero_builtin_statistics;

// The allocator was built by placement new inside a byte array of the record, hence the launder
// before it is used as an object.
csl_allocator* builtin_allocator_of(shared_state* s)
{
    return std::launder(reinterpret_cast<csl_allocator*>(s->builtin_allocator));
}
csl_allocator_with_pool* pool_allocator_of(shared_state* s)
{
    return std::launder(reinterpret_cast<csl_allocator_with_pool*>(s->pool_allocator));
}

// Ored onto the slot number for lists 1 to 4. The low four bits of each value are clear, so slots
// 0 to 15 fit in without a clash: slot 5 of list 1 becomes 0x16D85.
const uint32_t kSamplerListBits[4] = {0x16D80, 0x12480, 0x16DF0, 0x124F0};

}  // namespace

// The list is written out byte by byte, low byte first, so neither padding nor the byte order of
// the machine enters the hash. Unused entries are left out: a list of 2 hashes 12 bytes, an empty
// one only the 4 header bytes.
uint32_t sampler_list_hash(const sampler_list_t& list)
{
    uint8_t bytes[4 + 4 * 16];
    const uint32_t head = uint32_t(list.count) | uint32_t(list.mask) << 16;
    const uint32_t count = list.count > 16 ? 16 : list.count;
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(head >> (8 * i));
    for (uint32_t n = 0; n < count; ++n)
        for (int i = 0; i < 4; ++i) bytes[4 + 4 * n + i] = uint8_t(list.entries[n] >> (8 * i));
    return ~mm::crc32c(0xFFFFFFFFu, bytes, 4 + 4 * count);
}

// Grows the storage to exactly `n` entries and never shrinks it; the count stays as it is. The new
// block is obtained before the old one is freed, so a failed allocation leaves the list intact. A
// state must be attached.
bool sampler_list_reserve(array_t* list, uint32_t n)
{
    if (list->capacity >= n) return true;
    isl_allocator* a = g_state->active_allocator;
    void* entries = a->allocate(uint32_t(uint64_t(n) * sizeof(sampler_entry_t)), 8);
    if (!entries) return false;
    if (list->count) std::memcpy(entries, list->entries, sizeof(sampler_entry_t) * list->count);
    if (list->entries) a->free(list->entries);
    list->entries = entries;
    list->capacity = n;
    return true;
}

shared_state::shared_state()
{
    // Everything not named below starts zero: the header, the device flags, the embedded
    // attach block, the trees, free lists, hooks, tables, locks, statistics and the ring.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    tag = kStateTag;
    version = kStateVersion;
    size = kStateSize;
    frame_counter = 1;

    // The allocators, and the device object below, are constructed after the memset, which would
    // otherwise wipe them. Both allocator pointers start at the built-in one.
    csl_allocator* builtin = new (builtin_allocator) csl_allocator();
    new (pool_allocator) csl_allocator_with_pool(nullptr, nullptr);
    base_allocator = builtin;
    active_allocator = builtin;

    present_interval = 1;
    new (&device) vemo::cdevice();

    reserved_byte = 1;
    reserved_f = 12.0f;
    reserved_ffffffff = 0xFFFFFFFFu;
    reserved_one = 1;

    // The first sampler list is empty; the other four set all 16 slots.
    sampler_lists[0].hash = sampler_list_hash(sampler_lists[0]);
    for (int l = 1; l < 5; ++l) {
        sampler_list_t& list = sampler_lists[l];
        list.count = 16;
        list.mask = 0xFFFF;
        for (uint32_t n = 0; n < 16; ++n) list.entries[n] = n | kSamplerListBits[l - 1];
        // The hash covers count, mask and entries, so it is taken only once these are filled in.
        list.hash = sampler_list_hash(list);
    }

    name_key32::set_const(&no_name_key, "-no name-");
    sl::critical_section_initialize(&shader_lock);
    name_key32::set_const(&mesh_shader_names[0], "<simple_rigid>");
    name_key32::set_const(&mesh_shader_names[1], "<simple_skin>");
    name_key32::set_const(&mesh_shader_names[2], "<simple_stitch>");

    // The ring uses an array of the record itself. The record therefore holds pointers into itself
    // and cannot be moved by copying its bytes.
    release.batches = release_batches;
    release.batch_capacity = 16;
}

namespace {

// The descriptor is left empty, so a second call on it frees nothing.
void free_array(isl_allocator* a, array_t* array)
{
    if (array->entries) a->free(array->entries);
    array->entries = nullptr;
    array->capacity = 0;
    array->count = 0;
}

}  // namespace

shared_state::~shared_state()
{
    release.batch_count = release.batch_head = release.batch_tail = 0;

    // Each lock's own destructor (run after this body, last constructed first) reports a
    // lock still held.
    sl::critical_section_finalize(&shader_lock);

    // Tables and arrays go back to the allocator active at this moment, which must therefore be
    // able to take their blocks.
    isl_allocator* a = active_allocator;
    for (int t = 9; t >= 0; --t) {
        handle_table_t& table = handle_tables[t];
        table_open_all(&table);
        // Flag bit 0 marks a table whose slots and bitmap are not freed here; its descriptor is
        // cleared like the others.
        if (!(table.flags & 1)) {
            if (table.slots) a->free(table.slots);
            if (table.free_bitmap) a->free(table.free_bitmap);
        }
        table = handle_table_t{};
    }
    free_array(a, &occlusion_query_list);
    free_array(a, &spare_arrays[1]);
    free_array(a, &spare_arrays[0]);

    // The registries are emptied; their objects belong to their owners.
    for (int t = 5; t >= 0; --t) avl::clear(&loader_trees[t]);
    for (int t = 15; t >= 0; --t) avl::clear(&mesh_trees[t]);
    for (int t = 15; t >= 0; --t) avl::clear(&texture_trees[t]);
    for (int t = 8; t >= 0; --t) avl::clear(&shader_trees[t]);

    free_array(a, &sampler_registry);
    avl::clear(&signature_tree);
    avl::clear(&depth_stencil_tree);
    avl::clear(&blend_tree);
    avl::clear(&rasterizer_tree);

    // The allocators go last, as the frees above may still run through them, and in the reverse
    // order of their construction.
    pool_allocator_of(this)->~csl_allocator_with_pool();
    builtin_allocator_of(this)->~csl_allocator();
}

namespace {

// The module's own pair, made when the module is loaded and destroyed when it is unloaded.
alignas(64) unsigned char g_builtin_storage[sizeof(shared_state)];
// The record lives in static storage, so it is built by placement new and needs the explicit
// destructor call.
struct builtin_owner {
    shared_state* state = new (g_builtin_storage) shared_state();
    ~builtin_owner()
    {
        state->~shared_state();
        state = nullptr;
    }
} g_builtin_owner;

}  // namespace

shared_state* builtin_state() { return g_builtin_owner.state; }
debug_table* builtin_debug() { return &g_builtin_debug; }
shared_state* current_state() { return g_state; }
debug_table* current_debug() { return g_debug; }

// Null selects the module's own pair and answers 1, a success code that differs from S_OK. A
// refused block leaves the pair attached before in place.
HRESULT attach(const void* graphics_block)
{
    if (!graphics_block) {
        g_state = builtin_state();
        g_debug = builtin_debug();
        return 1;
    }
    const auto* block = static_cast<const attach_block_t*>(graphics_block);
    // The block's size is tested before its other fields are read.
    if (block->size != kAttachBlockSize) return E_FAIL;
    // A block without a record is refused like one whose record has the wrong size.
    if (!block->state || block->state->size != kStateSize) return E_FAIL;
    g_state = block->state;
    vemo::set_globals(&block->binding);
    g_debug = block->debug;
    return S_OK;
}

// Only drops the two pointers and destroys nothing. A second call in a row answers E_FAIL.
HRESULT detach()
{
    if (!g_state) return E_FAIL;
    g_state = nullptr;
    g_debug = nullptr;
    return S_OK;
}

// The block is embedded in the state record and refilled by each call, so the pointer stays the
// same for one state and is valid no longer than that record.
attach_block_t* get_attach_block()
{
    if (!g_state) return nullptr;
    attach_block_t* block = &g_state->attach_block;
    block->size = kAttachBlockSize;
    block->state = g_state;
    block->debug = g_debug;
    vemo::get_globals(&block->binding);
    return block;
}

uint32_t get_frame_count() { return g_state ? __atomic_load_n(&g_state->frame_counter, __ATOMIC_RELAXED) : 0; }

// A null function switches the hook off, since the mesh code tests a hook before calling it.
bool set_hook(uint32_t index, hook_t function)
{
    if (!g_state || index >= kHookCount) return false;
    g_state->hooks[index] = function;
    return true;
}

// An unchanged value does not reach the device layer. A NaN never counts as unchanged and is
// passed on each time.
void set_gamma(float gamma)
{
    if (!g_state) return;
    const float old = g_state->gamma;
    if (gamma == old && !std::isnan(gamma) && !std::isnan(old)) return;
    g_state->gamma = gamma;
    vemo::set_gamma(gamma);
}

void report_live_objects()
{
    if (g_d3d_debug) g_d3d_debug->ReportLiveDeviceObjects(2);
}

// The allocator takes a 32-bit size: a larger request is refused, not cut to its low half.
void* alloc(uint64_t size)
{
    if (!g_state || size > 0xFFFFFFFFu) return nullptr;
    return g_state->active_allocator->allocate(uint32_t(size), 16);
}

// The block goes to the allocator active now, not to a remembered one. Without a state nothing is
// freed.
void free(void* block)
{
    if (block && g_state) g_state->active_allocator->free(block);
}

// Bit k of the mask selects kind k: 0x8001 adds up kinds 0 and 15. The result is zeroed before the
// checks, so it is defined even when false comes back. Each counter is read atomically, but
// together they are no snapshot.
bool stats_sum(stats_bucket_t* out, uint32_t category, uint32_t kind_mask)
{
    *out = stats_bucket_t{};
    if (category >= kStatsKinds || !g_debug) return false;
    for (uint32_t k = 0; k < 16; ++k) {
        if (!(kind_mask & (1u << k))) continue;
        const stats_bucket_t& b = g_debug->statistics[category][k];
        out->objects += __atomic_load_n(&b.objects, __ATOMIC_RELAXED);
        out->record_bytes += __atomic_load_n(&b.record_bytes, __ATOMIC_RELAXED);
        out->device_bytes += __atomic_load_n(&b.device_bytes, __ATOMIC_RELAXED);
    }
    return true;
}

// Clears the whole table, not just its statistics, then restores the two fields that do not start
// at zero. The memset is not atomic towards threads that are counting.
void stats_reset(debug_table* table)
{
    std::memset(static_cast<void*>(table), 0, sizeof *table);
    table->validate_bindings = 1;
    table->timer_frequency = 1;
}

}  // namespace gs

// Lends the active allocator to the device layer. Sizes and alignments beyond 32 bits are refused,
// as the allocator below takes only 32-bit values.
void* cqel_vemo_allocator::allocate(uint64_t size, uint64_t alignment, uint64_t)
{
    gs::shared_state* s = gs::current_state();
    if (!s || size > 0xFFFFFFFFu || alignment > 0xFFFFFFFFu) return nullptr;
    return s->active_allocator->allocate(uint32_t(size), uint32_t(alignment));
}

void cqel_vemo_allocator::free(void* block, uint64_t, uint64_t)
{
    gs::shared_state* s = gs::current_state();
    if (block && s) s->active_allocator->free(block);
}

// Built on the first call; the language makes that initialisation thread-safe.
cqel_vemo_allocator* cqel_vemo_allocator::instance()
{
    static cqel_vemo_allocator allocator;
    return &allocator;
}

}  // namespace qel
