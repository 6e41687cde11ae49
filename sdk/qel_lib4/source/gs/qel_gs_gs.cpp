// Geometry, hull and domain shaders: shared records made from "GSGS", "GSHS" and "GSDS"
// containers, each kind in its own lane of a 64-bit handle word.
#include <cstring>
#include <new>

#include "gs/qel_gs_shader.h"
#include "qel_gs_internal.h"
#include "sl/qel_csl_buffer.h"
#include "sl/qel_sl.h"

namespace qel {

namespace {

// Creates, shares and destroys geometry, hull and domain shaders through one template, with
// kind_of supplying each kind's tree, handle table and log names. The entry points at the end take
// the shader lock, turn a handle into a record with lookup and call the class methods, which take
// no lock themselves. Creation looks for the container's id in the kind's tree and adds a
// reference on a match; otherwise it builds a record, takes a table slot and inserts it. The last
// release undoes this and frees the record.
template <class T>
struct kind_of;
// The primary template has no body, so using a shader type without a specialisation fails to
// compile. The tree and table must belong to the same kind, since one record is entered in both.
template <>
struct kind_of<cgs_gs> {
    static constexpr uint32_t tree = gs::TREE_GS, table = gs::TABLE_GS;
    static constexpr const char* path = "sdk/qel_lib4/source/gs/qel_gs_gs";
    static constexpr const char* create_name = "qel::cgs_gs::create";
    static constexpr const char* init_name = "qel::cgs_gs::initialize";
};
template <>
struct kind_of<cgs_hs> {
    static constexpr uint32_t tree = gs::TREE_HS, table = gs::TABLE_HS;
    static constexpr const char* path = "sdk/qel_lib4/source/gs/qel_gs_hs";
    static constexpr const char* create_name = "qel::cgs_hs::create";
    static constexpr const char* init_name = "qel::cgs_hs::initialize";
};
template <>
struct kind_of<cgs_ds> {
    static constexpr uint32_t tree = gs::TREE_DS, table = gs::TABLE_DS;
    static constexpr const char* path = "sdk/qel_lib4/source/gs/qel_gs_ds";
    static constexpr const char* create_name = "qel::cgs_ds::create";
    static constexpr const char* init_name = "qel::cgs_ds::initialize";
};

// Tree links live inside the records, found by offsetof. A record must therefore leave the tree
// before its memory is freed.
template <class T>
using stage_registry = gs::registry<T, csl_uuid, t_avl_tree_linker<T, csl_uuid, offsetof(T, link)>>;

}  // namespace

namespace gs {

// Prepares raw memory, so every field is set here by clearing. The single reference belongs to the
// creator, and the zero handle means the record is in no table or tree yet.
template <class Shader>
void shader_object_init(Shader* shader)
{
    std::memset(static_cast<void*>(shader), 0, sizeof *shader);
    shader->ref_count = 1;
    shader->spare = 0xFFFFFFFFu;
}

template <class Shader>
void shader_object_finalize(Shader* shader)
{
    using K = kind_of<Shader>;
    // A zero handle marks a record whose initialize failed: it holds no slot and was never
    // inserted, so there is nothing to undo.
    if (!shader->handle) return;
    shared_state* s = current_state();
    shader->object.reset();
    table_give_back(&s->handle_tables[K::table], uint32_t(shader->handle >> Shader::lane) & 0xFFFF, shader);
    // The erase searches by the record's id, so the id must stay intact until here.
    stage_registry<Shader>::erase(&s->shader_trees[K::tree], shader, shader->id);
}

// The template bodies are visible only in this source, so each kind is instantiated explicitly for
// other sources to link against.
template void shader_object_init(cgs_gs*);
template void shader_object_init(cgs_hs*);
template void shader_object_init(cgs_ds*);
template void shader_object_finalize(cgs_gs*);
template void shader_object_finalize(cgs_hs*);
template void shader_object_finalize(cgs_ds*);

}  // namespace gs

template <class O, uint32_t L, uint32_t M>
void cgs_stage_shader<O, L, M>::construct(cgs_stage_shader* shader)
{
    gs::shader_object_init(shader);
}

// Returns a handle carrying one reference for the caller, or 0 on failure. The search and the
// later insert must happen under one hold of the shader lock, which create_locked provides.
template <class O, uint32_t L, uint32_t M>
uint64_t cgs_stage_shader<O, L, M>::create(const void* container, uint64_t size, const char* name)
{
    using K = kind_of<cgs_stage_shader>;
    gs::shared_state* s = gs::current_state();
    gs_shader_header_t copy;
    if (!s || !shader_container_check(container, size, M, &copy)) return 0;
    const gs_shader_header_t* h = &copy;
    // Only older containers are refused; an equal or higher version goes on.
    if (h->version < kShaderVersion) {
        sl::print(QEL_SL_TAG "%s() version error %08x\n", K::create_name, h->version);
        return 0;
    }
    csl_uuid id;
    std::memcpy(id.bytes, h->id, 16);
    if (cgs_stage_shader* found = stage_registry<cgs_stage_shader>::find(s->shader_trees[K::tree], id)) {
        // The id alone decides sharing. A differing code checksum raises the check, but the
        // existing record is still the one returned, and the new name is not applied.
        if (found->code_crc != h->code_crc) sl::check_failed(sl::check_kind::ASSERT, K::path, 40);
        add_ref(found);
        return found->handle;
    }
    auto* shader = static_cast<cgs_stage_shader*>(gs::alloc(sizeof(cgs_stage_shader)));
    if (!shader) return 0;
    construct(shader);
    const uint64_t handle = initialize(shader, container, size, name);
    // Dropping the only reference runs finalize, which sees the zero handle and returns, and then
    // frees the memory. This relies on initialize leaving the handle at 0 whenever it fails.
    if (!handle) release(shader);
    return handle;
}

// Takes the slot first, creates the shader object next and enters the tree last, so a failed
// object creation has only the slot to give back and no search can meet a half-built record.
template <class O, uint32_t L, uint32_t M>
uint64_t cgs_stage_shader<O, L, M>::initialize(cgs_stage_shader* shader, const void* container, uint64_t size,
                                               const char* name)
{
    using K = kind_of<cgs_stage_shader>;
    gs::shared_state* s = gs::current_state();
    gs_shader_header_t copy;
    if (!shader_container_check(container, size, M, &copy)) return 0;
    const gs_shader_header_t* h = &copy;
    const uint32_t slot_handle = gs::table_take(&s->handle_tables[K::table], shader, 0xFFFF);
    if (!slot_handle) return 0;
    // Moves the slot number into the kind's own lane: slot 5 is 0x5 for geometry, 0x50000 for hull
    // and 0x500000000 for domain. One word can thus carry one shader of each kind.
    shader->handle = uint64_t(slot_handle) << L;
    shader->flags = h->flags;
    std::memcpy(shader->id.bytes, h->id, 16);
    shader->code_crc = h->code_crc;
    // Bits 32-35 of the flags hold the number of 4-byte sampler entries, at most 15. A count of 3
    // copies 12 bytes, and the rest stay zero from construct.
    std::memcpy(shader->samplers, h->samplers, 4 * (uint32_t(h->flags >> 32) & 15));
    const HRESULT r = shader->object.create(static_cast<const uint8_t*>(container) + h->code_offset, h->code_size, 0);
    if (r < 0) {
        sl::print(QEL_SL_TAG "%s() '%s' create failed = %08x \n", K::init_name, name ? name : "(nullptr)", uint32_t(r));
        gs::table_give_back(&s->handle_tables[K::table], slot_handle, shader);
        // Clearing the handle keeps the release in create from returning the slot a second time.
        shader->handle = 0;
        return 0;
    }
    set_name(shader, name);
    stage_registry<cgs_stage_shader>::insert(&s->shader_trees[K::tree], shader, shader->id);
    return shader->handle;
}

template <class O, uint32_t L, uint32_t M>
void cgs_stage_shader<O, L, M>::set_name(cgs_stage_shader* shader, const char* name)
{
    gs::shader_set_name(shader->object.shader, shader->name, name);
}

template <class O, uint32_t L, uint32_t M>
int32_t cgs_stage_shader<O, L, M>::add_ref(cgs_stage_shader* shader)
{
    return gs::count_add(&shader->ref_count);
}

template <class O, uint32_t L, uint32_t M>
void cgs_stage_shader<O, L, M>::finalize(cgs_stage_shader* shader)
{
    gs::shader_object_finalize(shader);
}

// Returns the references left. At 0 the record has been finalized and freed, so the pointer must
// not be used again.
template <class O, uint32_t L, uint32_t M>
int32_t cgs_stage_shader<O, L, M>::release(cgs_stage_shader* shader)
{
    const int32_t n = gs::count_drop(&shader->ref_count);
    if (n) return n;
    finalize(shader);
    gs::free(shader);
    return 0;
}

// Swaps the code inside a live record. Its handle, reference count, id and tree position stay as
// they are, so holders of the handle reach the new code without being told.
template <class O, uint32_t L, uint32_t M>
HRESULT cgs_stage_shader<O, L, M>::dbg_reload(cgs_stage_shader* shader, const void* container, uint64_t size)
{
    gs_shader_header_t copy;
    // Checked before anything is changed, so a refused container leaves the current shader in
    // place.
    if (!shader_container_check(container, size, M, &copy)) return E_FAIL;
    const gs_shader_header_t* h = &copy;
    shader->flags = h->flags;
    // The new container may list fewer samplers than the old one, so stale entries are cleared
    // before the copy.
    std::memset(shader->samplers, 0, sizeof shader->samplers);
    std::memcpy(shader->samplers, h->samplers, 4 * (uint32_t(h->flags >> 32) & 15));
    shader->object.reset();
    return shader->object.create(static_cast<const uint8_t*>(container) + h->code_offset, h->code_size, 0);
}

// The lanes 0, 16 and 32 must stay 16 bits apart, because lookup cuts 16 bits from each.
template class cgs_stage_shader<gs_gs_object, 0, kMagicGs>;
template class cgs_stage_shader<gs_hs_object, 16, kMagicHs>;
template class cgs_stage_shader<gs_ds_object, 32, kMagicDs>;

namespace gs {

namespace {

// Shifts the kind's lane down and masks off the others, so a combined word works as well as a
// single handle. From 0x500030007 geometry reads slot 7, hull 3 and domain 5.
template <class T>
T* lookup(shared_state* s, uint64_t handle)
{
    return static_cast<T*>(table_get(&s->handle_tables[kind_of<T>::table], uint32_t(handle >> T::lane) & 0xFFFF));
}

template <class T>
uint64_t create_locked(const void* container, uint64_t size, const char* name)
{
    shared_state* s = current_state();
    if (!s) return 0;
    // Without the lock around the whole create, two threads could both miss the same id and each
    // insert a record for it.
    shader_lock_guard lock(s);
    return T::create(container, size, name);
}

template <class T>
uint64_t create_from_file(const char* path)
{
    shared_state* s = current_state();
    if (!s || !path) return 0;
    // The file is read before the lock is taken, so slow loading does not hold up other shader
    // calls. The resource allocator is preferred, with the active one as fallback.
    csl_buffer* b = sl::buffer_load(path, 0x90000010, s->resource_allocator ? s->resource_allocator : s->active_allocator);
    if (!b) return 0;
    char name[64];
    file_title(name, path);
    const uint64_t handle = create_locked<T>(b->data, b->size, name);
    // Released whether or not creation succeeded; the handle does not depend on the buffer.
    sl::buffer_release(b);
    return handle;
}

template <class T>
int32_t add_ref_of(uint64_t handle)
{
    shared_state* s = current_state();
    if (!s) return 0;
    shader_lock_guard lock(s);
    T* r = lookup<T>(s, handle);
    return r ? T::add_ref(r) : 0;
}

// The lock spans both the count drop and the removal from the tree, so a concurrent create cannot
// find a record that is being destroyed. A handle without a record gives 0, the same value as a
// final release.
template <class T>
int32_t release_of(uint64_t handle)
{
    shared_state* s = current_state();
    if (!s) return 0;
    shader_lock_guard lock(s);
    T* r = lookup<T>(s, handle);
    return r ? T::release(r) : 0;
}

template <class T>
HRESULT reload_of(uint64_t handle, const void* container, uint64_t size)
{
    shared_state* s = current_state();
    if (!s) return E_FAIL;
    shader_lock_guard lock(s);
    T* r = lookup<T>(s, handle);
    // A handle that finds no record gives E_FAIL, where the counting calls give 0.
    return r ? T::dbg_reload(r, container, size) : E_FAIL;
}

}  // namespace


// The handles returned are already in their lanes, so callers can combine the three kinds with a
// bitwise or and pass the combined word to any of these calls.
uint64_t gs_create(const void* c, uint64_t size, const char* name) { return create_locked<cgs_gs>(c, size, name); }
uint64_t gs_create_from_file(const char* path) { return create_from_file<cgs_gs>(path); }
int32_t gs_add_ref(uint64_t handle) { return add_ref_of<cgs_gs>(handle); }
int32_t gs_release(uint64_t handle) { return release_of<cgs_gs>(handle); }
HRESULT dbg_gs_reload(uint64_t handle, const void* c, uint64_t size) { return reload_of<cgs_gs>(handle, c, size); }
uint64_t hs_create(const void* c, uint64_t size, const char* name) { return create_locked<cgs_hs>(c, size, name); }
uint64_t hs_create_from_file(const char* path) { return create_from_file<cgs_hs>(path); }
int32_t hs_add_ref(uint64_t handle) { return add_ref_of<cgs_hs>(handle); }
int32_t hs_release(uint64_t handle) { return release_of<cgs_hs>(handle); }
HRESULT dbg_hs_reload(uint64_t handle, const void* c, uint64_t size) { return reload_of<cgs_hs>(handle, c, size); }
uint64_t ds_create(const void* c, uint64_t size, const char* name) { return create_locked<cgs_ds>(c, size, name); }
uint64_t ds_create_from_file(const char* path) { return create_from_file<cgs_ds>(path); }
int32_t ds_add_ref(uint64_t handle) { return add_ref_of<cgs_ds>(handle); }
int32_t ds_release(uint64_t handle) { return release_of<cgs_ds>(handle); }
HRESULT dbg_ds_reload(uint64_t handle, const void* c, uint64_t size) { return reload_of<cgs_ds>(handle, c, size); }

// The records of the three kinds behind a handle word's lanes (no reference), for the sets.
void* stage_record(uint32_t kind, uint64_t handle)
{
    // Takes no lock, so the caller must keep the record alive while using the pointer.
    shared_state* s = current_state();
    if (!s) return nullptr;
    if (kind == 0) return lookup<cgs_gs>(s, handle);
    if (kind == 1) return lookup<cgs_hs>(s, handle);
    // Any kind other than 0 or 1 is treated as domain.
    return lookup<cgs_ds>(s, handle);
}

}  // namespace gs
}  // namespace qel
