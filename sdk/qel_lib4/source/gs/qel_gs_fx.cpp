// Effects ("GSFX" containers) and the geometry/tessellation sets they share: an effect is a
// vertex shader, a pixel shader and a set under one name key and one program handle word.
#include <cstring>
#include <new>

#include "gs/qel_gs_shader.h"
#include "qel_gs_internal.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl.h"

namespace qel {

namespace {

constexpr const char* kGtsPath = "sdk/qel_lib4/source/gs/qel_gs_gts";
constexpr const char* kFxPath = "sdk/qel_lib4/source/gs/qel_gs_fx";

using fx_registry = gs::registry<cgs_fx, csl_hash, t_avl_tree_linker<cgs_fx, csl_hash, offsetof(cgs_fx, link)>>;
using gts_registry = gs::registry<cgs_gts, uint64_t,
                                  t_avl_tree_value_linker<cgs_gts, uint64_t, offsetof(cgs_gts, link), offsetof(cgs_gts, key)>>;

// Does no bounds check of its own, so an offset must have passed effect_container_check() before
// it is used here.
const uint8_t* at(const void* container, uint32_t offset) { return static_cast<const uint8_t*>(container) + offset; }

gs_fx_entry_t tess_entry(const void* container, const gs_fx_header_t* h, uint32_t offset)
{
    // The entry offset counts from the start of the tessellation block, not of the container.
    // Copying the bytes out means the blob needs no particular alignment.
    gs_fx_entry_t e;
    std::memcpy(&e, at(container, h->tessellation.offset + offset), sizeof e);
    return e;
}

// The header copy of an effect container that passes its checks and has the version.
const gs_fx_header_t* effect_of(const void* container, uint64_t size, gs_fx_header_t* copy)
{
    // The returned pointer is `copy` itself, so the caller's copy has to outlive it.
    return effect_container_check(container, size, copy) && copy->version >= kEffectVersion ? copy : nullptr;
}

cgs_vs* vs_record(gs::shared_state* s, uint64_t handle)
{
    // The slot sits in the low 16 bits both of a vertex shader handle and of a whole program
    // handle, so either can be passed. The three lookups below work the same way on their own
    // bits: for 0x0000000900050003 the vertex slot is 3, the pixel slot 5 and the effect slot 9.
    return static_cast<cgs_vs*>(gs::table_get(&s->handle_tables[gs::TABLE_VS], uint32_t(handle & 0xFFFF)));
}
cgs_ps* ps_record(gs::shared_state* s, uint64_t handle)
{
    return static_cast<cgs_ps*>(gs::table_get(&s->handle_tables[gs::TABLE_PS], uint32_t(handle >> 16) & 0xFFFF));
}
cgs_gts* set_record(gs::shared_state* s, uint64_t handle)
{
    // Only 14 bits are slot here. Bits 62 and 63 are the geometry and hull flags that
    // cgs_gts::initialize() adds, and the mask drops them.
    return static_cast<cgs_gts*>(gs::table_get(&s->handle_tables[gs::TABLE_GTS], uint32_t(handle >> 48) & 0x3FFF));
}
cgs_fx* fx_record(gs::shared_state* s, uint64_t handle)
{
    return static_cast<cgs_fx*>(gs::table_get(&s->handle_tables[gs::TABLE_FX], uint32_t(handle >> 32) & 0xFFFF));
}

// Drops one reference for each stage that is not 0. Each handle keeps its slot at its place in the
// program word, so `set` is read from bit 48 up. Both callers hold the shader lock.
void release_stages(gs::shared_state* s, uint64_t vs, uint64_t ps, uint64_t set)
{
    if (cgs_vs* r = vs ? vs_record(s, vs) : nullptr) cgs_vs::release(r);
    if (cgs_ps* r = ps ? ps_record(s, ps) : nullptr) cgs_ps::release(r);
    if (cgs_gts* r = set ? set_record(s, set) : nullptr) cgs_gts::release(r);
}

}  // namespace

bool effect_container_check(const void* container, uint64_t size, gs_fx_header_t* h)
{
    uint32_t m = 0;
    // The size test comes before the first read, so a blob shorter than the header is refused
    // without being touched.
    if (!container || size < sizeof(gs_fx_header_t)) return false;
    std::memcpy(&m, container, 4);
    if (m != kMagicFx) return false;
    std::memcpy(static_cast<void*>(h), container, sizeof *h);
    // An entry of size 0 means the stage is absent, and its offset is then ignored. The sum is
    // widened to 64 bits so that a large offset cannot wrap: 0xFFFFFFF0 + 0x20 gives 0x100000010,
    // which fails, and not 0x10.
    for (const gs_fx_entry_t& e : {h->vs, h->ps, h->gs, h->tessellation})
        if (e.size && uint64_t(e.offset) + e.size > size) return false;
    if (h->tessellation.size) {
        // The block holds the hull and domain entries at 0x10 and 0x18, each inside it.
        if (h->tessellation.size < 0x20) return false;
        // The loop above has already placed the whole block inside the container, which is what
        // makes it possible to read these entries. Their offsets are measured against the block's
        // size, not the container's.
        for (uint32_t off : {0x10u, 0x18u}) {
            const gs_fx_entry_t e = tess_entry(container, h, off);
            if (e.size && uint64_t(e.offset) + e.size > h->tessellation.size) return false;
        }
    }
    return true;
}

// ---- geometry/tessellation sets ----

uint64_t cgs_gts::create(const void* container, uint64_t size, const char* name)
{
    gs::shared_state* s = gs::current_state();
    gs_fx_header_t copy;
    const gs_fx_header_t* h = s ? effect_of(container, size, &copy) : nullptr;
    if (!h) return 0;
    // 0 stands for a stage that the container does not have; `failed` tells that apart from a
    // stage that could not be made.
    uint64_t g = 0, hull = 0, domain = 0;
    bool failed = false;
    if (h->gs.size) {
        g = cgs_gs::create(at(container, h->gs.offset), h->gs.size, name);
        failed = !g;
    }
    if (!failed && h->tessellation.size) {
        const gs_fx_entry_t he = tess_entry(container, h, 0x10), de = tess_entry(container, h, 0x18);
        // Tessellation needs the hull and the domain stage together, so a block with only one of
        // them trips the assert.
        if (!he.size || !de.size) sl::check_failed(sl::check_kind::ASSERT, kGtsPath, 34);
        const uint8_t* block = at(container, h->tessellation.offset);
        hull = cgs_hs::create(block + he.offset, he.size, name);
        domain = cgs_ds::create(block + de.offset, de.size, name);
        // A set whose stage could not be made is not made.
        failed = !hull || !domain;
    }
    // Each stage handle carries its slot in its own 16 bits, so the masks join them without
    // overlap: geometry slot 2, hull slot 5 and domain slot 7 give 0x000700050002. The same three
    // stages give the same key, which is how effects come to share one set.
    const uint64_t key = (g & 0xFFFF) | (hull & 0xFFFF0000ull) | (domain & 0xFFFF00000000ull);
    uint64_t result = 0;
    if (!failed) {
        if (cgs_gts* found = gts_registry::find(s->shader_trees[gs::TREE_GTS], key)) {
            gs::count_add(&found->ref_count);
            result = found->handle;
        } else if (auto* set = static_cast<cgs_gts*>(gs::alloc(sizeof(cgs_gts)))) {
            // Zeroing leaves handle at 0, which tells release() that the set has no slot, stages
            // or tree entry to give back if initialize() fails.
            std::memset(static_cast<void*>(set), 0, sizeof *set);
            set->ref_count = 1;
            result = initialize(set, key);
            if (!result) release(set);
        }
    }
    // The set holds its own references.
    if (auto* r = static_cast<cgs_gs*>(gs::stage_record(0, g))) cgs_gs::release(r);
    // The references from the create calls are dropped only now, after initialize() has added the
    // set's own. Dropping them earlier could take a new stage's count to zero while the set still
    // needs it.
    if (auto* r = static_cast<cgs_hs*>(gs::stage_record(1, hull))) cgs_hs::release(r);
    if (auto* r = static_cast<cgs_ds*>(gs::stage_record(2, domain))) cgs_ds::release(r);
    return result;
}

uint64_t cgs_gts::initialize(cgs_gts* set, uint64_t key)
{
    gs::shared_state* s = gs::current_state();
    // The slot is limited to 14 bits because the two bits above it in the handle hold flags. Slot
    // 0 means that none was taken.
    const uint32_t slot_handle = gs::table_take(&s->handle_tables[gs::TABLE_GTS], set, 0x3FFF);
    if (!slot_handle) return 0;
    // The whole key is passed each time and the first argument picks the stage. A zero field
    // leaves the pointer null, which the later null tests rely on.
    set->geometry = (key & 0xFFFF) ? static_cast<cgs_gs*>(gs::stage_record(0, key)) : nullptr;
    set->hull = (key & 0xFFFF0000ull) ? static_cast<cgs_hs*>(gs::stage_record(1, key)) : nullptr;
    set->domain = (key & 0xFFFF00000000ull) ? static_cast<cgs_ds*>(gs::stage_record(2, key)) : nullptr;
    if (set->geometry) cgs_gs::add_ref(set->geometry);
    if (set->hull) cgs_hs::add_ref(set->hull);
    if (set->domain) cgs_ds::add_ref(set->domain);
    set->key = key;
    // With key 0x000700050002 and slot 3, both flags are set and the handle is 0xC003000700050002.
    // The top 16 bits, 0xC003, are the part that an effect's program handle takes over.
    set->handle = key | uint64_t(slot_handle) << 48 | ((key & 0xFFFF) ? 1ull << 62 : 0) | ((key & 0xFFFF0000ull) ? 1ull << 63 : 0);
    gts_registry::insert(&s->shader_trees[gs::TREE_GTS], set, set->key);
    return set->handle;
}

int32_t cgs_gts::release(cgs_gts* set)
{
    // The count that is left goes back to the caller; only the call that brings it to 0 goes on to
    // tear the set down.
    const int32_t n = gs::count_drop(&set->ref_count);
    if (n) return n;
    gs::shared_state* s = gs::current_state();
    // A handle of 0 means initialize() stopped before it took a slot, so only the memory remains
    // to be freed.
    if (set->handle) {
        if (set->geometry) cgs_gs::release(set->geometry);
        if (set->hull) cgs_hs::release(set->hull);
        if (set->domain) cgs_ds::release(set->domain);
        gs::table_give_back(&s->handle_tables[gs::TABLE_GTS], uint32_t(set->handle >> 48) & 0x3FFF, set);
        gts_registry::erase(&s->shader_trees[gs::TREE_GTS], set, set->key);
    }
    gs::free(set);
    return 0;
}

HRESULT cgs_gts::dbg_reload(cgs_gts* set, const void* container, uint64_t size)
{
    gs_fx_header_t copy;
    const gs_fx_header_t* h = effect_of(container, size, &copy);
    if (!h) return E_FAIL;
    // Stays 1, a success code, when the container has neither a geometry nor a tessellation part.
    // The reload works on the set's existing stages, so its key and handle do not change, and each
    // effect sharing the set sees the result.
    HRESULT result = 1;
    if (h->gs.size) {
        // A reload cannot add a stage: if the container has one that the set lacks, the result is
        // E_FAIL.
        result = set->geometry ? cgs_gs::dbg_reload(set->geometry, at(container, h->gs.offset), h->gs.size) : E_FAIL;
        if (result < 0) return result;
    }
    if (h->tessellation.size) {
        const gs_fx_entry_t he = tess_entry(container, h, 0x10), de = tess_entry(container, h, 0x18);
        if (!he.size || !de.size) sl::check_failed(sl::check_kind::ASSERT, kGtsPath, 169);
        const uint8_t* block = at(container, h->tessellation.offset);
        result = set->hull ? cgs_hs::dbg_reload(set->hull, block + he.offset, he.size) : E_FAIL;
        if (result >= 0) result = set->domain ? cgs_ds::dbg_reload(set->domain, block + de.offset, de.size) : E_FAIL;
    }
    return result;
}

// ---- effects ----

uint64_t cgs_fx::initialize(cgs_fx* effect, const void* container, uint64_t size)
{
    gs::shared_state* s = gs::current_state();
    gs_fx_header_t copy;
    const gs_fx_header_t* h = effect_of(container, size, &copy);
    if (!h) return 0;
    // The effect table and tree are guarded by the effect lock, which find_or_make() already holds
    // exclusively, so the slot can be taken before the shader lock.
    const uint32_t slot_handle = gs::table_take(&s->handle_tables[gs::TABLE_FX], effect, 0xFFFF);
    if (!slot_handle) return 0;
    // Covers the stages and the shared sets. It is taken inside the effect lock, here as in
    // release() and dbg_reload(); the reverse order could deadlock against these paths.
    gs::shader_lock_guard lock(s);
    char name[31];
    // The name field is copied as 30 raw bytes, so the terminator is added by hand in the 31st.
    std::memcpy(name, effect->name.name, 30);
    name[30] = 0;
    uint64_t vs = 0, ps = 0, set = 0;
    bool failed = false;
    // An absent stage leaves its handle at 0 and is no failure. After the first real failure the
    // later stages are not tried.
    if (h->vs.size) failed = !(vs = cgs_vs::create(at(container, h->vs.offset), h->vs.size, name));
    if (!failed && h->ps.size) failed = !(ps = cgs_ps::create(at(container, h->ps.offset), h->ps.size, name));
    // The set gets the whole container, because it reads the header and the tessellation entries
    // itself.
    if (!failed && (h->gs.size || h->tessellation.size)) failed = !(set = cgs_gts::create(container, size, name));
    if (failed) {
        // Stages not reached are still 0 and are skipped. The effect's handle also stays 0, so the
        // release in find_or_make() only frees the record and does not give these back twice.
        release_stages(s, vs, ps, set);
        gs::table_give_back(&s->handle_tables[gs::TABLE_FX], slot_handle, effect);
        return 0;
    }
    // Vertex slot 3, pixel slot 5, effect slot 9 and a set handle starting with 0xC003 give
    // 0xC003000900050003. The set's low 48 bits are its stage key and must be masked off, or they
    // would mix with the other three slots.
    effect->handle = vs | ps | uint64_t(slot_handle) << 32 | (set & 0xFFFF000000000000ull);
    fx_registry::insert(&s->shader_trees[gs::TREE_FX], effect, effect->name);
    return effect->handle;
}

uint64_t cgs_fx::initialize_from_shaders(cgs_fx* effect, uint32_t vs_handle, uint32_t ps_handle)
{
    gs::shared_state* s = gs::current_state();
    const uint32_t slot_handle = gs::table_take(&s->handle_tables[gs::TABLE_FX], effect, 0xFFFF);
    if (!slot_handle) return 0;
    gs::shader_lock_guard lock(s);
    // The effect takes references of its own, which its release() drops later; the caller keeps
    // the ones it had.
    if (cgs_vs* r = vs_record(s, vs_handle)) cgs_vs::add_ref(r);
    if (cgs_ps* r = ps_record(s, ps_handle)) cgs_ps::add_ref(r);
    // There is no set on this path, so the top 16 bits stay 0 and release() and dbg_reload() skip
    // the set.
    effect->handle = (vs_handle & 0xFFFFu) | (ps_handle & 0xFFFF0000u) | uint64_t(slot_handle) << 32;
    fx_registry::insert(&s->shader_trees[gs::TREE_FX], effect, effect->name);
    // The lookup has to lead back to this effect, which would not hold if another one were
    // registered under the same name.
    if (fx_registry::find(s->shader_trees[gs::TREE_FX], effect->name) != effect)
        sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kFxPath, 413);
    return effect->handle;
}

int32_t cgs_fx::add_ref(cgs_fx* effect) { return gs::count_add(&effect->ref_count); }

int32_t cgs_fx::release(cgs_fx* effect)
{
    const int32_t n = gs::count_drop(&effect->ref_count);
    if (n) return n;
    gs::shared_state* s = gs::current_state();
    if (effect->handle) {
        {
            // The inner scope ends the shader lock once the stages are released; the table and
            // tree work after it relies on the effect lock that the caller holds.
            gs::shader_lock_guard lock(s);
            release_stages(s, effect->handle & 0xFFFF, effect->handle & 0xFFFF0000ull, effect->handle & 0xFFFF000000000000ull);
        }
        gs::table_give_back(&s->handle_tables[gs::TABLE_FX], uint32_t(effect->handle >> 32) & 0xFFFF, effect);
        // Erases only if the tree entry of that name is this very effect, so another effect's
        // entry is left alone.
        if (fx_registry::find(s->shader_trees[gs::TREE_FX], effect->name) == effect)
            fx_registry::erase(&s->shader_trees[gs::TREE_FX], effect, effect->name);
    }
    gs::free(effect);
    return 0;
}

HRESULT cgs_fx::dbg_reload(cgs_fx* effect, const void* container, uint64_t size)
{
    gs::shared_state* s = gs::current_state();
    gs_fx_header_t copy;
    const gs_fx_header_t* h = effect_of(container, size, &copy);
    if (!h) return E_FAIL;
    gs::shader_lock_guard lock(s);
    HRESULT result = 0;
    if (h->vs.size) {
        // The stages are found through the slots in the effect's own handle and reloaded in place,
        // so handles that callers hold keep their value.
        if (cgs_vs* r = vs_record(s, effect->handle)) {
            result = cgs_vs::dbg_reload(r, at(container, h->vs.offset), h->vs.size);
            if (result < 0) return result;
        }
    }
    if (h->ps.size)
        if (cgs_ps* r = ps_record(s, effect->handle)) result = cgs_ps::dbg_reload(r, at(container, h->ps.offset), h->ps.size);
    // A nonzero top part means that the effect has a set. Without one, geometry or tessellation
    // data in the container is passed over and the earlier result stands.
    if (result >= 0 && (h->gs.size || h->tessellation.size) && (effect->handle >> 48)) {
        cgs_gts* set = set_record(s, effect->handle);
        result = set ? cgs_gts::dbg_reload(set, container, size) : E_FAIL;
    }
    return result;
}

namespace gs {

namespace {

rwspinlock_t& effect_lock(shared_state* s) { return s->effect_lock.lock; }

// For work that may change the effect tree or free an effect; the lock is held until the end of
// the scope.
struct exclusive {
    rwspinlock_t& lock;
    explicit exclusive(shared_state* s) : lock(effect_lock(s)) { lock.lock(); }
    ~exclusive()
    {
        lock.unlock();
    }
};
// For lookups and for raising a count, which several threads may do at the same time.
struct shared {
    rwspinlock_t& lock;
    explicit shared(shared_state* s) : lock(effect_lock(s)) { lock.lock_read(); }
    ~shared() { lock.unlock_read(); }
};

cgs_fx* new_effect(const csl_hash& name)
{
    auto* effect = static_cast<cgs_fx*>(alloc(sizeof(cgs_fx)));
    if (!effect) return nullptr;
    std::memset(static_cast<void*>(effect), 0, sizeof *effect);
    // This first reference belongs to whoever asked for the effect.
    effect->ref_count = 1;
    effect->name = name;
    return effect;
}

// Under the exclusive lock: the registered effect of the name with one more reference, or a
// new one that `init` gives its program handle word (released again when that is 0).
template <class Init>
uint64_t find_or_make(shared_state* s, const csl_hash& name, Init init)
{
    // One lock spans the lookup and the insert, so two threads creating the same name cannot both
    // miss and register it twice.
    exclusive lock(s);
    // An effect that is already registered wins: `init` is not run, so the new container or shader
    // handles are not used.
    if (cgs_fx* found = fx_registry::find(s->shader_trees[TREE_FX], name)) {
        cgs_fx::add_ref(found);
        return found->handle;
    }
    cgs_fx* effect = new_effect(name);
    if (!effect) return 0;
    const uint64_t result = init(effect);
    if (!result) cgs_fx::release(effect);
    return result;
}

uint64_t create_from(shared_state* s, const void* container, uint64_t size)
{
    gs_fx_header_t copy;
    const gs_fx_header_t* h = effect_of(container, size, &copy);
    if (!h) return 0;
    // The key is the name stored in the container, even when the container was loaded from a file.
    return find_or_make(s, h->name, [&](cgs_fx* e) { return cgs_fx::initialize(e, container, size); });
}

// Runs `op` on the effect that `find` names, under the effect lock of kind Lock; `none`
// when there is no record or no effect.
template <class Lock, class R, class Find, class Op>
R on_effect(R none, Find find, Op op)
{
    shared_state* s = current_state();
    if (!s) return none;
    // Taken before the lookup and held until `op` has returned, so the effect cannot be released
    // between being found and being used.
    Lock lock(s);
    cgs_fx* effect = find(s);
    return effect ? op(effect) : none;
}

auto by_handle(uint64_t handle)
{
    return [handle](shared_state* s) { return fx_record(s, handle); };
}
auto by_name(const csl_hash& name)
{
    // Captures the name by reference, so the lambda must not outlive the caller's name. The
    // callers here use it within the same expression.
    return [&name](shared_state* s) { return fx_registry::find(s->shader_trees[TREE_FX], name); };
}

}  // namespace

uint64_t fx_create(const void* container, uint64_t size)
{
    shared_state* s = current_state();
    return s ? create_from(s, container, size) : 0;
}

uint64_t fx_create_from_file(const char* path)
{
    shared_state* s = current_state();
    if (!s || !path) return 0;
    csl_buffer* b = sl::buffer_load(path, 0x90000010, s->resource_allocator ? s->resource_allocator : s->active_allocator);
    if (!b) return 0;
    const uint64_t result = create_from(s, b->data, b->size);
    // The buffer goes whether or not the create worked, so no record may keep a pointer into the
    // container.
    sl::buffer_release(b);
    return result;
}

uint64_t fx_create_from_shaders(const csl_hash& name, uint32_t vs_handle, uint32_t ps_handle)
{
    shared_state* s = current_state();
    if (!s) return 0;
    return find_or_make(s, name, [&](cgs_fx* e) { return cgs_fx::initialize_from_shaders(e, vs_handle, ps_handle); });
}

// Returns the references left. 0 means either that the effect was freed or that none was found.
int32_t fx_release(uint64_t handle) { return on_effect<exclusive>(0, by_handle(handle), cgs_fx::release); }
int32_t fx_release_by_name(const csl_hash& name) { return on_effect<exclusive>(0, by_name(name), cgs_fx::release); }

int32_t fx_release_record(cgs_fx* effect)
{
    // The lookup step just hands back the given pointer; on_effect() adds the lock and the null
    // test.
    return on_effect<exclusive>(0, [effect](shared_state*) { return effect; }, cgs_fx::release);
}

// The shared lock is enough because a release, which could free the record, needs the exclusive
// one.
int32_t fx_add_ref(uint64_t handle) { return on_effect<shared>(0, by_handle(handle), cgs_fx::add_ref); }
int32_t fx_add_ref_by_name(const csl_hash& name) { return on_effect<shared>(0, by_name(name), cgs_fx::add_ref); }

uint64_t fx_find(const csl_hash& name)
{
    return on_effect<shared>(uint64_t(0), by_name(name), [](cgs_fx* e) {
        // The caller receives a reference with the handle and has to release it.
        cgs_fx::add_ref(e);
        return e->handle;
    });
}

cgs_fx* fx_get(const csl_hash& name)
{
    // Unlike fx_find() this adds no reference, so the pointer stays good only while something else
    // keeps the effect alive.
    return on_effect<shared>(static_cast<cgs_fx*>(nullptr), by_name(name), [](cgs_fx* e) { return e; });
}

const csl_hash* fx_get_name(uint64_t handle)
{
    // Compares the whole word and not just the slot, so a handle whose slot now belongs to another
    // effect gives null. The name returned lies inside the record and lives only as long as it
    // does.
    return on_effect<shared>(static_cast<const csl_hash*>(nullptr), by_handle(handle),
                             [handle](cgs_fx* e) { return e->handle == handle ? &e->name : nullptr; });
}

HRESULT dbg_fx_reload(const void* container, uint64_t size)
{
    shared_state* s = current_state();
    gs_fx_header_t copy;
    // Only the layout is checked here, enough to read the name; the version is tested in
    // cgs_fx::dbg_reload().
    if (!s || !effect_container_check(container, size, &copy)) return E_FAIL;
    const gs_fx_header_t* h = &copy;
    exclusive lock(s);
    cgs_fx* effect = fx_registry::find(s->shader_trees[TREE_FX], h->name);
    return effect ? cgs_fx::dbg_reload(effect, container, size) : E_FAIL;
}

HRESULT dbg_fx_reload_from_file(const char* path, isl_allocator* allocator)
{
    shared_state* s = current_state();
    if (!s || !path) return E_FAIL;
    char title[64];
    file_title(title, path);
    if (std::strlen(title) > 30) sl::print(QEL_SL_TAG "%s() too long name '%s'\n", "qel::csl_hash::set", title);
    // Here the effect is looked up by a key made from the path, whereas dbg_fx_reload() uses the
    // name stored in the container.
    csl_hash key(title);
    HRESULT r = E_FAIL;
    uint64_t handle = 0;
    {
        exclusive lock(s);
        // The file is loaded only if the effect exists, and under the lock, so the effect cannot
        // go away during the load.
        if (cgs_fx* effect = fx_registry::find(s->shader_trees[TREE_FX], key)) {
            isl_allocator* a = allocator ? allocator : (s->resource_allocator ? s->resource_allocator : s->active_allocator);
            if (csl_buffer* b = sl::buffer_load(path, 0x94000010, a)) {
                r = cgs_fx::dbg_reload(effect, b->data, b->size);
                sl::buffer_release(b);
            }
            // Copied while the lock is held, because the effect may be gone by the time the
            // message is printed.
            handle = effect->handle;
        }
    }
    char name[31];
    std::memcpy(name, key.name, 30);
    name[30] = 0;
    if (r >= 0)
        sl::print_direct(QEL_SL_TAG "gs::dbg_fx_reload_from_file success. %llx:<%s>\n-->'%s'\n",
                         static_cast<unsigned long long>(handle), name, path);
    else sl::print_direct(QEL_SL_TAG "gs::dbg_fx_reload_from_file failed.<%s>\n-->'%s'\n", name, path);
    return r;
}

HRESULT program_get_desc(program_desc_t* desc, uint64_t handle)
{
    // Zeroing first means that the fields of a missing stage read as 0.
    std::memset(static_cast<void*>(desc), 0, sizeof *desc);
    cgs_vs* vs = vs_get(handle);
    cgs_ps* ps = ps_get(handle);
    // One stage is enough for a description. With both, `present` ends up as 2 | 4 = 6.
    if (!vs && !ps) return E_FAIL;
    if (vs) {
        desc->present |= 2;
        desc->vs_flags = vs->flags;
        desc->vertex_format = vs->vertex_format;
    }
    if (ps) {
        desc->present |= 4;
        desc->ps_flags = ps->flags;
    }
    return S_OK;
}

}  // namespace gs
}  // namespace qel
