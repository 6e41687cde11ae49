// Texture objects: records in the state record's instance table, addressed by handle, shared
// by key per category, with their device records, reference counts, read mappings, updates
// and memory accounting.
#include <cstring>
#include <new>

#include "gs/qel_gs.h"
#include "gs/qel_gs_texture.h"
#include "gs/qel_gs_loader.h"
#include "gs/vemo.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_thread.h"

namespace qel {
namespace {

// Keeps textures as reference-counted records that callers reach through 16-bit handles. A
// creation looks its key up in the tree of its category and, on a miss, builds a device record,
// takes a table slot as the handle and enters the tree; the last release undoes this. A re-entrant
// table lock guards slots and trees and must be held exclusively whenever a record may die, while
// a lock in each record covers its device record during maps and updates. Device memory is counted
// in when a device record is made and out just before it is freed, so the two must stay paired.
constexpr const char* kTexPath = "sdk/qel_lib4/source/gs/qel_gs_tex";
constexpr uint32_t kTableTextures = 1;
constexpr uint32_t kStatsTextures = 0;
constexpr uint32_t kHookTextureDestroy = 3;
// The flag word carries values as well as single bits: bits 20-22 hold the conversion code that
// initialize hands to the device creators, and bits 28-31 the category that picks the tree and the
// statistics bucket.
constexpr uint32_t kFlagDepth = 1u << 0, kFlagTarget = 1u << 1, kFlagUsage820 = 1u << 6, kFlagOverlap = 1u << 23;
constexpr uint32_t kFlagAsync = 1u << 25;
constexpr uint32_t kHandleLimit = 0xFFFF;  // handles live in 16 bits

using tex_registry = gs::registry<cgs_tex, csl_hash, t_avl_tree_linker<cgs_tex, csl_hash, offsetof(cgs_tex, link)>>;

// The texture code's own unnamed key, made when the module is loaded.
const csl_hash g_unnamed_key("<unique>");

// A record under the unnamed key never enters a tree, so it cannot be found or shared by key and
// lives by its handle alone.
bool named(const csl_hash& key) { return !(key == g_unnamed_key); }

gs::handle_table_t* texture_table()
{
    gs::shared_state* s = gs::current_state();
    return s ? &s->handle_tables[kTableTextures] : nullptr;
}

recursive_rwspinlock_t* table_lock()
{
    gs::shared_state* s = gs::current_state();
    return s ? &s->texture_lock.lock : nullptr;
}

// The re-entrant lookup lock: shared when possible, else exclusive (which the thread that
// holds the table for writing gets at once); true when the shared lock was taken.
bool lock_lookup(recursive_rwspinlock_t* lock)
{
    // Spins with a pause between attempts and gives up the time slice after 65536 failed rounds,
    // so a long exclusive hold does not burn a whole core.
    uint32_t rounds = 0;
    for (;;) {
        if (lock->try_lock_read()) return true;
        // Reached when a writer is inside. If that writer is this thread, the exclusive lock
        // nests, which lets a creator that already holds the table call tex_find without waiting
        // for itself.
        if (lock->try_lock()) return false;
        __builtin_ia32_pause();
        if (++rounds == 65536) {
            rounds = 0;
            sl::thread_yield();
        }
    }
}
// Must get the value lock_lookup returned, since that alone tells which of the two locks is held.
void unlock_lookup(recursive_rwspinlock_t* lock, bool shared)
{
    if (shared) lock->unlock_read();
    else lock->unlock();
}

// Needs the device record intact, because its size is read from it: call this before the views are
// released or the block is freed. Sign is 1 or -1, and a fixed 64 bytes per record goes with it.
void stats_add(uint32_t category, int32_t sign, const gs_texture_resource* r)
{
    gs::debug_table* d = gs::current_debug();
    if (!d) return;
    gs::stats_bucket_t& b = d->statistics[kStatsTextures][category & 15];
    // Relaxed order is enough because the three counters are plain totals; a reader may see one
    // updated before the others.
    __atomic_add_fetch(&b.objects, sign, __ATOMIC_RELAXED);
    __atomic_add_fetch(&b.record_bytes, sign * 64, __ATOMIC_RELAXED);
    __atomic_add_fetch(&b.device_bytes, int64_t(sign) * int64_t(gs_texture_resource::memory_size(r)), __ATOMIC_RELAXED);
}

// Accounts a device record out, releases its views and frees it.
void free_device_record(cgs_tex* tex)
{
    // Returning on null and clearing the pointer at the end make a second call harmless, which the
    // failure paths of initialize and the destructor rely on.
    if (!tex->resource) return;
    stats_add(tex->category(), -1, tex->resource);
    gs_texture_resource::release_views(tex->resource);
    gs::free(tex->resource);
    tex->resource = nullptr;
}

// The caller holds the table lock, shared or exclusive. No reference is added, so the result must
// be counted before that lock is let go.
cgs_tex* find_locked(const csl_hash& key, uint32_t category)
{
    gs::shared_state* s = gs::current_state();
    return s && named(key) ? tex_registry::find(s->texture_trees[category & 15], key) : nullptr;
}

void debugger_break()
{
    if (IsDebuggerPresent()) DebugBreak();
}

// Checks a map or unmap selector against a device record.
bool selector_inside(const gs_texture_resource* r, uint32_t selector)
{
    // A selector packs the level in bits 0-7, the slice in bits 8-23 and the face in bits 24-31:
    // 0x02000103 is level 3, slice 1, face 2. The face is checked for cubes alone.
    const uint32_t level = selector & 0xFF, slice = (selector >> 8) & 0xFFFF, face = selector >> 24;
    return r && r->resource && level < r->mips() && slice < r->array_size() && (!r->is_cube() || face <= 5);
}


// Kept apart from E_FAIL so that create_resource can tell a type without a creator from a creator
// that failed; it turns the value into E_FAIL before returning.
constexpr HRESULT kUnknownType = static_cast<HRESULT>(0x80004001u);

// The device layer's creator of a dimension type, staging or general; kUnknownType for a
// type without one.
HRESULT create_by_type(gs_texture_resource* device, uint32_t type, bool staging, const void* data, uint32_t width,
                       uint32_t height, uint32_t depth, uint32_t mips, uint32_t format, uint32_t bind, uint32_t extra)
{
    using r = gs_texture_resource;
    // The staging and general creators of a type take the same arguments, so the choice is made on
    // the function and the argument list is written once.
    switch (type) {
    case kTex1d: return (staging ? r::create_staging_1d : r::create_1d)(device, data, width, mips, format, bind, extra);
    case kTex2d:
        return (staging ? r::create_staging_2d : r::create_2d)(device, data, width, height, mips, format, bind, extra);
    case kTexCube:
        return (staging ? r::create_staging_cube : r::create_cube)(device, data, width, height, mips, format, bind,
                                                                   extra);
    case kTexVolume:
        return (staging ? r::create_staging_3d : r::create_3d)(device, data, width, height, depth, mips, format, bind,
                                                               extra);
    // For the array types the depth argument carries the element count, which is why it is passed
    // here although a one-dimensional texture has no depth.
    case kTex1dArray:
        return (staging ? r::create_staging_1d_array : r::create_1d_array)(device, data, width, depth, mips, format,
                                                                           bind, extra);
    case kTex2dArray:
        return (staging ? r::create_staging_2d_array : r::create_2d_array)(device, data, width, height, depth, mips,
                                                                           format, bind, extra);
    case kTexCubeArray:
        return (staging ? r::create_staging_cube_array : r::create_cube_array)(device, data, width, height, depth, mips,
                                                                               format, bind, extra);
    default: return kUnknownType;
    }
}
}  // namespace

// ---- records ----

cgs_tex::cgs_tex()
    : ref_count(1), handle(0), usage(0), format(0), flags(0), size_a(0), size_b(0), extension(nullptr),
      resource(nullptr), link{0, 0}, key(g_unnamed_key), reserved_minus_one(-1)
{
}

int cgs_tex::compare_key(const csl_hash& k) const { return qel::compare_key(k, key); }

// Runs with the table lock held exclusively by the caller once the record has a handle, since it
// edits the table and the tree and, for a loading texture, lets that lock go and takes it again.
cgs_tex::~cgs_tex()
{
    gs::shared_state* s = gs::current_state();
    if (handle == 0 || !s) {
        // A record whose initialisation failed gives back only its device record.
        lock.lock();
        free_device_record(this);
        lock.unlock();
        return;
    }
    // Called before anything is torn down, so the hook still sees the handle, the key and the
    // device record.
    if (gs::hook_t hook = s->hooks[kHookTextureDestroy]) hook(this, nullptr, 0);
    const gs::debug_table* d = gs::current_debug();
    // Handles below 50 belong to the system's own textures; letting one die is reported unless the
    // library is shutting down.
    if (handle < 50 && !(d && d->finalising)) {
#if !KOVRA_RETAIL
        char name[31];
        std::memcpy(name, key.name, 30);
        name[30] = 0;
        sl::print(QEL_SL_TAG "%s() release system reserved texture %d' %s'\n ", "qel::cgs_tex::~cgs_tex", int(handle),
                  name);
#endif
        sl::check_failed(sl::check_kind::NRETAIL_BREAK, kTexPath, 1305);
    }
    if ((flags & kFlagAsync) && extension) {
        // The loader goes first, with the table let go so that it may call back into it; the
        // record leaves its registry before that, so that nobody finds it meanwhile.
        auto* loader = static_cast<cgs_async_resource_tex*>(extension);
        extension = nullptr;
        // This also makes the key unnamed, which keeps the erase at the end of the destructor from
        // removing the record a second time.
        forget_key(this);
        recursive_rwspinlock_t* table = table_lock();
        table->unlock();
        delete loader;
        table->lock();
    }
    lock.lock();
    if (flags & kFlagAsync) {
        // A texture still loading shares the default texture's device record.
        cgs_tex* fallback = static_cast<cgs_tex*>(gs::table_get(texture_table(), 2));
        // The borrowed record was never counted for this texture and is still in use by the
        // default one, so freeing it here would break both. After a finished load the pointers
        // differ and the texture's own record is freed below.
        if (fallback && fallback->resource == resource) resource = nullptr;
        extension = nullptr;
    } else if ((flags & (kFlagDepth | kFlagTarget)) && extension) {
        // The extension of a depth or target texture goes while the device record still exists.
        gs::tex_extension_destroy(this);
        extension = nullptr;
    }
    free_device_record(this);
    lock.unlock();
    // The slot is given back only now, after the device record is gone; from here on the handle
    // may be given to another texture.
    gs::table_give_back(texture_table(), handle, this);
    if (named(key)) tex_registry::erase(&s->texture_trees[category()], this, key);
}

// Takes the record out of its tree but leaves its handle and references alone. Without the new key
// a later destructor would erase it again.
void cgs_tex::forget_key(cgs_tex* tex)
{
    gs::shared_state* s = gs::current_state();
    if (!s || !named(tex->key)) return;
    tex_registry::erase(&s->texture_trees[tex->category()], tex, tex->key);
    tex->key = g_unnamed_key;
}

int32_t cgs_tex::add_ref(cgs_tex* tex) { return gs::count_add(&tex->ref_count); }

// Returns the references left. A caller that may drop the last one must hold the table lock
// exclusively, because the destructor expects it.
int32_t cgs_tex::release(cgs_tex* tex)
{
    const int32_t n = gs::count_drop(&tex->ref_count);
    if (n == 0) {
        // The record was built by placement new in a block from the graphics allocator, so it is
        // destroyed in place and the block is freed separately.
        tex->~cgs_tex();
        gs::free(tex);
    }
    return n;
}

// On a failed device call the new record stays in tex->resource and stays counted; the caller must
// free it through free_device_record or discard_resource. The two early returns leave
// tex->resource as it was and count nothing.
HRESULT cgs_tex::create_resource(cgs_tex* tex, uint32_t type, uint32_t width, uint32_t height, uint32_t depth,
                                 uint32_t mips, uint32_t format, uint32_t usage, uint32_t extra, uint32_t flags,
                                 const void* data)
{
    using r = gs_texture_resource;
    // Bit 23 is set in block-compressed descriptors such as BC3, whose data comes in 4 x 4 blocks.
    // A 130 x 128 texture is refused because 130 % 4 is 2.
    if (type == kTex2d && (format >> 23) & 1 && (width % 4 || height % 4)) return E_FAIL;
    const bool rw = usage == kTexUsageReadWrite;
    // Picks the position reported by the assertion, so that a failed allocation names the branch
    // that would have run.
    const int alloc_line = usage == kTexUsageStaging ? 1413 : !rw ? 1515 : (flags & kFlagUsage820) ? 1493 : 1458;
    auto* device = static_cast<r*>(gs::alloc(sizeof(r)));
    if (!device) {
        sl::check_failed(sl::check_kind::ASSERT, kTexPath, alloc_line);
        return E_OUTOFMEMORY;
    }
    // A creator that fails part way then leaves null pointers behind instead of garbage, and the
    // later release of the views can run on them.
    std::memset(static_cast<void*>(device), 0, sizeof(r));
    tex->resource = device;
    HRESULT hr = E_FAIL;
    if (usage == kTexUsageStaging) {
        hr = create_by_type(device, type, true, data, width, height, depth, mips, format, kTexUsageStaging, extra);
        if (hr == kUnknownType) hr = E_FAIL;
    } else if (!rw || (flags & kFlagUsage820)) {
        if (rw && type != kTex1d && type != kTex2d) {
            sl::check_failed(sl::check_kind::DEBUG_BREAK, kTexPath, 1502);
        } else if ((hr = create_by_type(device, type, false, data, width, height, depth, mips, format, usage, extra)) ==
                   kUnknownType) {
            sl::call_host_break_callback();
            hr = E_FAIL;
        }
    } else if (mips != 1) {
        sl::check_failed(sl::check_kind::ASSERT, kTexPath, 1459);
    } else if (type == kTex1d) {
        hr = device->create_rw_1d(data, width, format, usage | extra);
    } else if (type == kTex2d) {
        hr = device->create_rw_2d(data, width, height, format, usage | extra);
    } else {
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kTexPath, 1477);
    }
    // Counts failed creations too, since the caller's clean-up subtracts the record again.
    stats_add(flags >> 28, 1, device);
    set_debug_name(tex);
    if (hr < 0) sl::break_to_debugger();
    return hr;
}

// Returns the handle, or 0 on failure with the record's handle still 0, so that the caller's
// release takes the destructor's short path.
uint32_t cgs_tex::initialize(cgs_tex* tex, uint32_t type, uint32_t width, uint32_t height, uint32_t depth,
                             uint32_t mips, uint32_t format, uint32_t usage, const csl_hash* key, uint32_t flags,
                             const void* data)
{
    gs::shared_state* s = gs::current_state();
    if (!s) return 0;
    tex->flags = flags;
    tex->size_b = type << 28;
    tex->key = key ? *key : g_unnamed_key;
    // Bits 20-22 of the flags move to bits 29-31, where the device record keeps its conversion
    // code. A code of 3 is 0x00300000 in the flags and 0x60000000 here.
    if (create_resource(tex, type, width, height, depth, mips, format, usage, ((flags >> 20) & 7) << 29, flags, data) < 0)
        return 0;
    // The slot is taken after the device record exists, so a failed creation never uses up a
    // handle.
    const uint32_t h = gs::table_take(texture_table(), tex, kHandleLimit);
    if (!h) {
        // The record keeps no device record: its accounting goes with it.
        free_device_record(tex);
        return 0;
    }
    tex->handle = h;
    // A read-write texture made by the general creators is recorded as sampled, and memory_size
    // then treats it as such.
    set_sizes(tex, type, width, height, depth, format,
              usage == kTexUsageReadWrite && (flags & kFlagUsage820) ? kTexUsageSampled : usage);
    // Lookups return the stored handle and treat 0 as a miss, so a record must have its handle
    // before it enters the tree.
    if (named(tex->key)) tex_registry::insert(&s->texture_trees[tex->category()], tex, tex->key);
    return h;
}

// For a device record that is being replaced or has failed: it is counted out under the texture's
// category, but tex->resource is not touched, so the caller must set that pointer itself.
void cgs_tex::discard_resource(cgs_tex* tex, gs_texture_resource* device)
{
    if (!device) return;
    stats_add(tex->category(), -1, device);
    gs_texture_resource::release_views(device);
    gs::free(device);
}

void cgs_tex::set_sizes(cgs_tex* tex, uint32_t type, uint32_t width, uint32_t height, uint32_t depth,
                        uint32_t format, uint32_t usage)
{
    tex->format = format;
    tex->usage = usage;
    // Bit 3 of the type marks an array, whose depth argument is really its element count.
    const bool array = (type & 8) != 0;
    const uint32_t levels = tex->resource ? tex->resource->mips() : 0;
    // Width takes bits 0-14, depth bits 15-27 and levels bits 28-31; size_b holds height, elements
    // and type in the same layout. A 256 x 128 array of 6 with 9 levels gives size_a 0x90008100
    // and size_b 0x00030080 plus the type bits.
    tex->size_a = (width & 0x7FFF) | ((array ? 1 : depth) & 0x1FFF) << 15 | (levels & 15) << 28;
    tex->size_b = type << 28 | (height & 0x7FFF) | ((array ? depth : 1) & 0x1FFF) << 15;
}

// Takes over the given device record in either outcome: it is freed here when no handle can be
// had, so the caller must not use or free it after a result of 0.
uint32_t cgs_tex::initialize_wrapped(cgs_tex* tex, gs_texture_resource* device, uint32_t type, uint32_t usage,
                                     const csl_hash* key, uint32_t flags)
{
    gs::shared_state* s = gs::current_state();
    tex->flags = flags;
    tex->size_b = type << 28;
    tex->key = key ? *key : g_unnamed_key;
    const uint32_t h = s ? gs::table_take(texture_table(), tex, kHandleLimit) : 0;
    if (!h) {
        // Nothing is counted out, because the record is counted in only after a handle was found.
        gs_texture_resource::release_views(device);
        gs::free(device);
        return 0;
    }
    tex->resource = device;
    tex->handle = h;
    tex->format = device->format;
    tex->usage = usage;
    // The device record stores each size less one in 14 bits: 1920 x 1080 is kept as 1919 and
    // 1079. The texture record stores the sizes themselves.
    const uint32_t w = (device->size_word & 0x3FFF) + 1, ht = ((device->size_word >> 14) & 0x3FFF) + 1;
    tex->size_a = w | 1u << 28;
    tex->size_b |= ht;
    if (named(tex->key)) tex_registry::insert(&s->texture_trees[tex->category()], tex, tex->key);
    stats_add(tex->category(), 1, device);
    set_debug_name(tex);
    return h;
}

// Textures that are neither staging nor read-write ask their extension first; an answer of 0 falls
// back to the size of the device record.
uint64_t cgs_tex::memory_size(const cgs_tex* tex)
{
    if (tex->usage != kTexUsageStaging && tex->usage != kTexUsageReadWrite)
        if (const uint64_t n = gs::tex_extension_memory_size(tex)) return n;
    return gs_texture_resource::memory_size(tex->resource);
}

// A nonzero subresource from the extension of an overlapping texture replaces the caller's
// selector; otherwise the selector passes through unchanged.
uint32_t cgs_tex::get_subresource(const cgs_tex* tex, uint32_t* out, uint32_t selector)
{
    uint32_t v = selector;
    if (tex->flags & kFlagOverlap)
        if (const uint32_t overlap = gs::tex_extension_subresource(tex)) v = overlap;
    if (out) *out = v;
    return v;
}

void cgs_tex::set_debug_name(cgs_tex* tex)
{
#if KOVRA_RETAIL
    (void)tex;
#else
    gs_texture_resource* r = tex->resource;
    if (!r) return;
    char name[31];
    // The key's name may fill all 30 bytes without a terminator, so it is copied and ended before
    // strlen reads it.
    std::memcpy(name, tex->key.name, 30);
    name[30] = 0;
    const UINT n = UINT(std::strlen(name));
    if (r->resource) r->resource->SetPrivateData(WKPDID_D3DDebugObjectName, n, name);
    if (r->srv) r->srv->SetPrivateData(WKPDID_D3DDebugObjectName, n, name);
    if (tex->usage == kTexUsageReadWrite && r->uav) r->uav->SetPrivateData(WKPDID_D3DDebugObjectName, n, name);
#endif
}

// ---- handles ----

namespace gs {

const csl_hash& tex_unnamed_key() { return g_unnamed_key; }

// Uses the low 16 bits of the handle and takes neither lock nor reference. The pointer stays good
// only while the caller holds the table lock or a reference of its own.
cgs_tex* tex_get(uint32_t handle) { return static_cast<cgs_tex*>(table_get(texture_table(), handle & 0xFFFF)); }

// The caller owns one reference to the returned handle, whether the texture was found or made. A
// texture found by key is returned as it is; its size and format are not compared with the
// arguments.
uint32_t tex_create(uint32_t type, uint32_t width, uint32_t height, uint32_t depth, uint32_t mips, uint32_t format,
                    uint32_t usage, const csl_hash* key, uint32_t flags, const void* data)
{
    recursive_rwspinlock_t* lock = table_lock();
    if (!lock) return 0;
    const csl_hash& k = key ? *key : g_unnamed_key;
    const uint32_t category = flags >> 28;
    if (named(k)) {
        // A first look under the lookup lock lets repeated requests for a known key avoid the
        // exclusive lock.
        const bool shared = lock_lookup(lock);
        uint32_t found = 0;
        if (cgs_tex* t = find_locked(k, category)) {
            // Counted before the lock is let go, because a release on another thread could
            // otherwise destroy the record in between.
            cgs_tex::add_ref(t);
            found = t->handle;
        }
        unlock_lookup(lock, shared);
        if (found) return found;
    }
    lock->lock();
    uint32_t h = 0;
    // Looked up again because another thread may have made the same texture between the two locks;
    // without this the key would enter the tree twice.
    if (cgs_tex* t = find_locked(k, category)) {
        cgs_tex::add_ref(t);
        h = t->handle;
    } else if (void* memory = alloc(sizeof(cgs_tex))) {
        auto* t = new (memory) cgs_tex();
        h = cgs_tex::initialize(t, type, width, height, depth, mips, format, usage, &k, flags, data);
        // Drops the constructor's single reference, which destroys the record and any device
        // record a failed creation left in it.
        if (!h) cgs_tex::release(t);
    } else {
        sl::check_failed(sl::check_kind::ASSERT, kTexPath, 69);
    }
    lock->unlock();
    return h;
}

int32_t tex_release(uint32_t handle)
{
    // A queued release returns 1 without touching the count, so that value does not mean that one
    // reference remains.
    if (deferred_release_push(reinterpret_cast<void*>(uintptr_t(handle)), 0)) return 1;
    recursive_rwspinlock_t* lock = table_lock();
    if (!lock) return 0;
    // Exclusive even when references remain, since only the drop itself shows whether the
    // destructor will run.
    lock->lock();
    cgs_tex* t = tex_get(handle);
    const int32_t n = t ? cgs_tex::release(t) : 0;
    lock->unlock();
    return n;
}

int32_t tex_add_ref(uint32_t handle)
{
    recursive_rwspinlock_t* lock = table_lock();
    if (!lock) return 0;
    const bool shared = lock_lookup(lock);
    cgs_tex* t = tex_get(handle);
    const int32_t n = t ? cgs_tex::add_ref(t) : 0;
    unlock_lookup(lock, shared);
    return n;
}

// For callers that already hold the table lock; an unknown handle gives 0.
int32_t tex_add_ref_nolock(uint32_t handle)
{
    cgs_tex* t = tex_get(handle);
    return t ? cgs_tex::add_ref(t) : 0;
}

// The caller holds the table lock and, on a hit, owns the added reference and must release it.
uint32_t tex_find_nolock(const csl_hash* key, uint32_t flags)
{
    cgs_tex* t = key ? find_locked(*key, flags >> 28) : nullptr;
    if (!t) return 0;
    cgs_tex::add_ref(t);
    return t->handle;
}

uint32_t tex_find(const csl_hash* key, uint32_t flags)
{
    recursive_rwspinlock_t* lock = table_lock();
    if (!lock) return 0;
    const bool shared = lock_lookup(lock);
    const uint32_t h = tex_find_nolock(key, flags);
    unlock_lookup(lock, shared);
    return h;
}

HRESULT tex_get_info(gs_tex_info_t* info, uint32_t handle)
{
    recursive_rwspinlock_t* lock = table_lock();
    if (!lock) return E_FAIL;
    const bool shared = lock_lookup(lock);
    const cgs_tex* t = tex_get(handle);
    if (t) {
        // While the loader is attached the device record is the default texture's, so the texture
        // is reported as not resident and with no memory of its own.
        const bool resident = !((t->flags & kFlagAsync) && t->extension);
        info->handle = handle;
        info->format = t->format;
        info->usage = t->usage;
        info->flags = t->flags;
        info->width = uint16_t(t->width());
        info->height = uint16_t(t->height());
        info->mips = uint16_t(t->mips());
        info->depth = uint16_t(t->depth());
        info->array_size = uint16_t(t->array_size());
        // Bit 0 is residency and bits 1-4 are the type, so a resident texture of type 3 gives 7.
        // Higher bits keep what the caller put there.
        info->state = uint16_t((info->state & ~0x1Fu) | (resident ? 1u : 0u) | (t->type() & 15) << 1);
        info->memory = resident ? uint32_t(cgs_tex::memory_size(t)) : 0;
        info->key = t->key;
    }
    unlock_lookup(lock, shared);
    // After the unlock the pointer is just tested for null, never followed. On a miss the info is
    // left untouched.
    return t ? 0 : E_FAIL;
}

}  // namespace gs

gs_texture_resource* cgs_tex::get_resource() const
{
    if (usage == kTexUsageStaging)
        sl::check_failed(sl::check_kind::ASSERT, "sdk/qel_lib4/include/gs/implement/qel_cgs_tex_implement", 116);
    return resource;
}

namespace gs {

gs_texture_resource* tex_get_resource(uint32_t handle)
{
    cgs_tex* t = tex_get(handle);
    return t ? t->resource : nullptr;
}

void tex_update_all(cgs_device_context* context, uint32_t handle, const void* data)
{
    const uint32_t all = gs_texture_resource::kWhole;
    cgs_device_context::tex_update_subresource(context, handle, data, &all);
}

}  // namespace gs

// ---- the device context's texture operations ----

void cgs_device_context::set_texture(cgs_device_context* c, uint32_t handle, uint32_t slot)
{
    // The context keeps the pixel slots 0-15.
    if (slot >= 16) {
        vemo::debug_break();
        return;
    }
    // Setting the same handle again returns before the statistics, the dirty bit and the device
    // call.
    if (c->texture_handle[1][slot] == handle) return;
    c->texture_handle[1][slot] = handle;
    cgs_tex* t = gs::tex_get(handle);
    gs_texture_resource* r = t ? t->get_resource() : nullptr;
    c->texture_record[1][slot] = r;
    ++c->stats.texture_binds[1];
    // Pixel slots own bits 16-31 of the first dirty word, so slot 3 sets bit 19.
    c->dirty[0] |= uint64_t(1) << (16 + slot);
    bind_texture_view(c, 1, slot, r ? r->srv : nullptr);
}

void cgs_device_context::unbind_resources(cgs_device_context* c)
{
    invalidate_shaders(c);
    reset_textures(c);
}

// A successful call returns with the texture's lock held; the same thread must end it with
// tex_unmap and the same selector. A null result holds nothing and needs no unmap.
void* cgs_device_context::tex_map_read(cgs_device_context* c, gs_tex_mapped_t* mapped, uint32_t handle,
                                       uint32_t map_flags, const uint32_t* selector)
{
    ++c->stats.read_maps;
    if (mapped) *mapped = gs_tex_mapped_t{};
    cgs_tex* t = gs::tex_get(handle);
    if (!t) return nullptr;
    t->lock.lock();
    const uint32_t sel = selector ? *selector : 0;
    uint32_t row = 0, depth = 0;
    void* p = t->resource ? gs_texture_resource::map(t->resource, c->d3d_context, sel, map_flags, &row, &depth) : nullptr;
    if (!p) {
        t->lock.unlock();
        return nullptr;
    }
    if (mapped) {
        const uint32_t level = sel & 0xFF;
        mapped->data = p;
        mapped->row_pitch = row;
        mapped->depth_pitch = depth;
        // Each level halves the size but never below one texel: 300 wide at level 9 gives 1. The
        // test against 16 keeps the shift count below the width of the type, as a selector's level
        // can reach 255.
        mapped->width = level < 16 && (t->resource->width >> level) ? t->resource->width >> level : 1;
        mapped->height = level < 16 && (t->resource->height >> level) ? t->resource->height >> level : 1;
    }
    return p;
}

// Pairs with a successful tex_map_read, whose lock it releases; calling it without that mapping
// would unlock a lock that is not held.
void cgs_device_context::tex_unmap(cgs_device_context* c, uint32_t handle, const uint32_t* selector)
{
    cgs_tex* t = gs::tex_get(handle);
    if (!t) return;
    const uint32_t sel = selector ? *selector : 0;
    if (!selector_inside(t->resource, sel)) {
        // No such subresource was mapped: only the lock the mapping took is given back.
        debugger_break();
    } else if (c->d3d_context) {
        c->d3d_context->Unmap(t->resource->resource, t->resource->subresource(sel));
    }
    t->lock.unlock();
    unbind_resources(c);
}

void cgs_device_context::tex_update_subresource(cgs_device_context* c, uint32_t handle, const void* data,
                                                const uint32_t* selector)
{
    cgs_tex* t = gs::tex_get(handle);
    if (!t) return;
    // Keeps the device record from being mapped or swapped while it is written; a null selector
    // means the first level, slice and face.
    t->lock.lock();
    if (!t->resource) debugger_break();
    else gs_texture_resource::update(t->resource, c->d3d_context, selector ? *selector : 0, data);
    unbind_resources(c);
    t->lock.unlock();
}

}  // namespace qel
