// Inside the graphics library: registry searches over the trees of the state record, the
// instance tables that turn shader handles into records, and the reference-count checks.
#pragma once

#include <cstdint>

#include "gs/qel_gs_state.h"
#include "sl/qel_sl_container.h"
#include "sl/qel_sl_log.h"

namespace qel {
struct gs_buffer_resource;
namespace gs {

constexpr const char* kImplementPath = "sdk/qel_lib4/include/sl/implement/qel_sl_implement";
constexpr const char* kInstanceTablePath = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_instance_tbl";

// Registry operations over a root word of the state record, with a trace of D steps.
template <class T, class K, class L, uint32_t D = 16>
struct registry {
    using trace_t = t_static_vector<avl_trace_entry, D>;
    // The element of the key or null; the path of the descent is left in `path`.
    static T* trace(uint64_t root, const K& key, trace_t* path)
    {
        avl_link* n = avl::find(root, &key, &L::compare, path->header());
        return n ? L::element(n) : nullptr;
    }
    static T* find(uint64_t root, const K& key)
    {
        trace_t path;
        return trace(root, key, &path);
    }
    // Rebalances along the path of an insertion.
    static void rebalance(uint64_t* root, trace_t* path) { avl::rebalance_insert(root, path->header()); }
    static bool insert(uint64_t* root, T* e, const K& key)
    {
        trace_t trace;
        return avl::insert(root, L::links(e), L::right_tag(), &key, &L::compare, trace.header());
    }
    static bool erase(uint64_t* root, T* e, const K& key)
    {
        trace_t trace;
        return avl::erase(root, L::links(e), &key, &L::compare, trace.header());
    }
    static T* top(uint64_t root)
    {
        avl_link* n = avl::ptr(root);
        return n ? L::element(n) : nullptr;
    }
};

// Reference counts: adding to or dropping from a count below 1 is reported, then done.
inline int32_t count_add(int32_t* count)
{
    if (__atomic_load_n(count, __ATOMIC_RELAXED) < 1) sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kImplementPath, 309);
    return __atomic_add_fetch(count, 1, __ATOMIC_ACQ_REL);
}
inline int32_t count_drop(int32_t* count)
{
    if (__atomic_load_n(count, __ATOMIC_RELAXED) < 1) sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kImplementPath, 315);
    return __atomic_sub_fetch(count, 1, __ATOMIC_ACQ_REL);
}

// Records shared by content: a lookup under the registry's shared lock; when absent, a second
// lookup under its exclusive lock (another thread may have made it meanwhile) and otherwise
// `make()`, which builds and registers the record (or answers null). One more reference on
// what is found.
template <class Registry, class T, class K, class Make>
T* shared_find_or_create(rwspinlock_t& lock, uint64_t* root, const K& key, int32_t T::*count, Make make)
{
    lock.lock_read();
    T* found = Registry::find(*root, key);
    if (found) count_add(&(found->*count));
    lock.unlock_read();
    if (found) return found;
    lock.lock();
    found = Registry::find(*root, key);
    if (found) count_add(&(found->*count));
    else found = make();
    lock.unlock();
    return found;
}
// Drops a reference under the registry's exclusive lock; `destroy()` unregisters and frees the
// record at 0. The references left.
template <class Destroy>
int32_t shared_release(rwspinlock_t& lock, int32_t* count, Destroy destroy)
{
    lock.lock();
    const int32_t left = count_drop(count);
    if (left == 0) destroy();
    lock.unlock();
    return left;
}

// Instance tables: slot 64i + j is free while bit 63 - j of bitmap word i is set. A slot is
// taken only when its handle (slot + 1) stays within `limit`; 0 when there is none.
uint32_t table_take(handle_table_t* table, void* record, uint32_t limit);
// Gives a slot back (handle = slot + 1); a slot that does not hold the record is reported.
void table_give_back(handle_table_t* table, uint32_t handle, void* record);
// The record of a handle (slot + 1), or null for 0, a slot beyond the capacity or an empty one.
void* table_get(const handle_table_t* table, uint32_t handle);
// In the sanitizer build a free slot of a table is poisoned: a new table closes all its slots,
// and a table opens them all before its storage goes back to its allocator.
void table_close_all(handle_table_t* table);
void table_open_all(const handle_table_t* table);

// Binding calls of one stage by its index in the binding order VS, PS, GS, HS, DS, CS.
inline void set_constant_buffers(ID3D11DeviceContext* d, uint32_t stage, UINT start, UINT n, ID3D11Buffer* const* v)
{
    switch (stage) {
    case 0: d->VSSetConstantBuffers(start, n, v); break;
    case 1: d->PSSetConstantBuffers(start, n, v); break;
    case 2: d->GSSetConstantBuffers(start, n, v); break;
    case 3: d->HSSetConstantBuffers(start, n, v); break;
    case 4: d->DSSetConstantBuffers(start, n, v); break;
    default: d->CSSetConstantBuffers(start, n, v); break;
    }
}
inline void set_shader_resources(ID3D11DeviceContext* d, uint32_t stage, UINT start, UINT n,
                                 ID3D11ShaderResourceView* const* v)
{
    switch (stage) {
    case 0: d->VSSetShaderResources(start, n, v); break;
    case 1: d->PSSetShaderResources(start, n, v); break;
    case 2: d->GSSetShaderResources(start, n, v); break;
    case 3: d->HSSetShaderResources(start, n, v); break;
    case 4: d->DSSetShaderResources(start, n, v); break;
    default: d->CSSetShaderResources(start, n, v); break;
    }
}
inline void set_samplers(ID3D11DeviceContext* d, uint32_t stage, UINT start, UINT n, ID3D11SamplerState* const* v)
{
    switch (stage) {
    case 0: d->VSSetSamplers(start, n, v); break;
    case 1: d->PSSetSamplers(start, n, v); break;
    case 2: d->GSSetSamplers(start, n, v); break;
    case 3: d->HSSetSamplers(start, n, v); break;
    case 4: d->DSSetSamplers(start, n, v); break;
    default: d->CSSetSamplers(start, n, v); break;
    }
}

// Indices of the shader kinds in the state record's registry roots and instance tables.
enum : uint32_t { TREE_VF = 0, TREE_VS, TREE_PS, TREE_GS, TREE_HS, TREE_DS, TREE_CS, TREE_GTS, TREE_FX };
enum : uint32_t { TABLE_VS = 2, TABLE_PS, TABLE_GS, TABLE_HS, TABLE_DS, TABLE_CS, TABLE_GTS, TABLE_FX };

// Holds the shader registry's critical section for a scope.
struct shader_lock_guard {
    CRITICAL_SECTION* section;
    explicit shader_lock_guard(shared_state* s) : section(&s->shader_lock) { EnterCriticalSection(section); }
    ~shader_lock_guard() { LeaveCriticalSection(section); }
    shader_lock_guard(const shader_lock_guard&) = delete;
    shader_lock_guard& operator=(const shader_lock_guard&) = delete;
};

// The geometry (kind 0), hull (1) or domain (2) record named by its lane of a handle word.
void* stage_record(uint32_t kind, uint64_t handle);

// Buffer statistics: one object of 32 record bytes and `width` device bytes added (sign 1) or
// taken out (-1) of kind `kind`, entry descriptor bits 28-31.
void buffer_stats_add(uint32_t kind, uint32_t descriptor, int32_t sign, uint32_t width);
// The byte width of a record's device buffer (0 without one).
uint32_t buffer_device_width(const gs_buffer_resource& r);

// The file name of a path without directories and extension, at most 63 characters.
void file_title(char (&out)[64], const char* path);

}  // namespace gs
}  // namespace qel
