// Device records of buffers, vertex, index and constant buffers, and the tagged free lists.
#include <cstring>
#include <new>

#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_context.h"
#include "gs/qel_gs_vertex.h"
#include "gs/vemo.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl_log.h"

namespace qel {
namespace {

// Creates, counts and destroys Direct3D 11 buffers for vertices, indices and constants, and keeps
// lock-free lists of reusable elements. The typed create functions check size and descriptor bits,
// then end in gs_buffer_resource::create, which unpacks the descriptor word into a
// D3D11_BUFFER_DESC. The owning objects embed that record, start with one reference and may enter
// the statistics once a device buffer exists. Release undoes this under a lock from the shared
// state: statistics first, then the device objects, then the storage. Constant buffers can also be
// taken from the context's pool and refilled by mapping.
constexpr const char* kCbPath = "sdk/qel_lib4/source/gs/qel_gs_cb";
constexpr uint32_t kStatsVertex = 2, kStatsIndex = 3, kStatsConstant = 4;

HRESULT refuse()
{
    vemo::debug_break();
    return E_INVALIDARG;
}

void name_object(ID3D11DeviceChild* object, const char* name)
{
    if (object && name) object->SetPrivateData(WKPDID_D3DDebugObjectName, UINT(std::strlen(name)), name);
}

uint64_t self_word(const void* p) { return reinterpret_cast<uint64_t>(p) & 0xFFFFFFFFFFFFull; }

}  // namespace

namespace gs {

// The top four descriptor bits pick the bucket, so a buffer has to be taken out with the same kind
// and descriptor it was entered with, or the totals of two buckets drift apart. Without a debug
// table nothing is counted.
void buffer_stats_add(uint32_t kind, uint32_t descriptor, int32_t sign, uint32_t width)
{
    debug_table* d = current_debug();
    if (!d) return;
    stats_bucket_t& b = d->statistics[kind][descriptor >> 28];
    __atomic_add_fetch(&b.objects, sign, __ATOMIC_RELAXED);
    __atomic_add_fetch(&b.record_bytes, sign * 32, __ATOMIC_RELAXED);
    // The sign is widened first: in 32-bit unsigned arithmetic -1 times a width of 256 would wrap
    // to 4294967040 and be added instead of taken off.
    __atomic_add_fetch(&b.device_bytes, int64_t(sign) * width, __ATOMIC_RELAXED);
}

// Asks the device itself, so the result includes the rounding to four bytes and can exceed the
// owner's byte_size. A record without a buffer gives 0.
uint32_t buffer_device_width(const gs_buffer_resource& r)
{
    if (!r.buffer) return 0;
    D3D11_BUFFER_DESC desc{};
    r.buffer->GetDesc(&desc);
    return desc.ByteWidth;
}

}  // namespace gs

// ---- device records ----

HRESULT gs_buffer_resource::create(gs_buffer_resource* r, const void* data, uint64_t count, uint32_t stride,
                                   uint32_t descriptor)
{
    // Descriptor bits 0-2 are the D3D11 usage, bits 3-4 CPU write and read access, bits 8-15 the
    // bind flags and bits 27-30 the view kind. 0x40A, for example, is a dynamic constant buffer
    // that the CPU may write.
    const uint32_t usage = descriptor & 7;
    // An immutable buffer (usage 1) cannot be filled after creation, so it has to come with its
    // data.
    if (count == 0 || (usage == 1 && !data)) return refuse();
    if (reinterpret_cast<uintptr_t>(data) & 3) {
        vemo::debug_break();
        return E_POINTER;
    }
    // A record holds one device buffer at a time; release_views has to empty it before it can be
    // used again.
    if (r->buffer) {
        vemo::debug_break();
        return CO_E_ALREADYINITIALIZED;
    }
    const uint64_t bytes = count * (stride ? stride : 1);
    // Rounds up to four bytes, so 10 becomes 12. The limit is tested on the rounded value because
    // 0xFFFFFFFD still fits 32 bits but rounds to 0x100000000.
    const uint64_t width = (bytes + 3) & ~uint64_t(3);
    if (width > 0xFFFFFFFFull) return refuse();
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = uint32_t(width);
    desc.Usage = D3D11_USAGE(usage);
    desc.CPUAccessFlags = ((descriptor >> 3) & 3) << 16;
    // D3D11 does not let a staging buffer (usage 3) be bound to the pipeline, so its bind flags,
    // misc flags and stride stay zero.
    if (usage != 3) {
        desc.BindFlags = (descriptor >> 8) & 0xFF;
        if (desc.BindFlags & (D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS)) {
            const uint32_t view = (descriptor >> 27) & 15;
            // View kind 1 allows raw views, and indirect arguments too when bit 31 is set. Kind 8
            // adds no misc flag, and the other kinds become structured buffers, which need the
            // stride below.
            if (view == 1) desc.MiscFlags = 0x20 | ((descriptor >> 31) ? 0x10 : 0);
            else if (view != 8) desc.MiscFlags = 0x40;
            desc.StructureByteStride = stride;
        }
    }
    ID3D11Device* device = vemo::device_binding().device;
    if (!device) return refuse();
    // The device reads the whole rounded width: the caller's bytes go into a zeroed block of
    // that width when they end short of it.
    void* padded = nullptr;
    if (data && width != bytes) {
        padded = gs::alloc(width);
        if (!padded) {
            vemo::debug_break();
            return E_OUTOFMEMORY;
        }
        std::memcpy(padded, data, bytes);
        std::memset(static_cast<uint8_t*>(padded) + bytes, 0, width - bytes);
    }
    D3D11_SUBRESOURCE_DATA initial{padded ? padded : data, 0, 0};
    const HRESULT hr = device->CreateBuffer(&desc, data ? &initial : nullptr, &r->buffer);
    // CreateBuffer has copied the initial data by the time it returns, so the padded block can go
    // before the result is looked at.
    gs::free(padded);
    if (hr < 0) {
        vemo::debug_break();
        return hr;
    }
    // Width and descriptor are written after success only, so a failed call leaves them as they
    // were.
    r->byte_width = uint32_t(width);
    r->descriptor = descriptor;
    return hr;
}

// The vertex bind bit 0x100 may come from the descriptor or from the extra bits, since they are
// merged before the test. The stride passed on is 1 because the size is already in bytes.
HRESULT gs_buffer_resource::create_vertex(gs_buffer_resource* r, const void* data, uint64_t size,
                                          uint32_t descriptor, uint32_t extra)
{
    descriptor |= extra;
    if (size < 4 || size > 0xFFFFFFFFull || !(descriptor & 0x100)) return refuse();
    return create(r, data, size, 1, descriptor);
}

HRESULT gs_buffer_resource::create_index(gs_buffer_resource* r, const void* data, uint64_t size,
                                         uint32_t descriptor, uint32_t extra)
{
    descriptor |= extra;
    if (size < 2 || size > 0xFFFFFFFFull || !(descriptor & 0x200)) return refuse();
    return create(r, data, size, 1, descriptor);
}

// Both bind bits, 0x100 and 0x200, have to be present, so one buffer can serve as vertex and index
// source.
HRESULT gs_buffer_resource::create_vertex_index(gs_buffer_resource* r, const void* data, uint64_t size,
                                                uint32_t descriptor, uint32_t extra)
{
    descriptor |= extra;
    if (size < 2 || size > 0xFFFFFFFFull || (descriptor & 0x300) != 0x300) return refuse();
    return create(r, data, size, 1, descriptor);
}

// Constant buffers consist of 16-byte rows, from one row up to 4096 (65536 bytes). A size of 20 is
// refused, not rounded up.
HRESULT gs_buffer_resource::create_constant(gs_buffer_resource* r, const void* data, uint64_t size,
                                            uint32_t descriptor, uint32_t extra)
{
    descriptor |= extra;
    if (size == 0 || (size & 15) || size > 65536 || !(descriptor & 0x400)) return refuse();
    return create(r, data, size, 1, descriptor);
}

HRESULT gs_buffer_resource::create_staging(gs_buffer_resource* r, const void* data, uint64_t size,
                                           uint32_t descriptor)
{
    if (size == 0 || (size & 3) || size > 0xFFFFFFFFull || (descriptor & 7) != 3) return refuse();
    return create(r, data, size, 1, descriptor);
}

// Empties the record so that create can fill it again. Each device object is released until its
// count reads zero, so it ends here whatever other references were taken. The descriptor decides
// which views are released and is therefore cleared last; a view without its bind bit is just
// forgotten.
void gs_buffer_resource::release_views(gs_buffer_resource* r)
{
    if ((r->descriptor & 0x800) && r->srv) {
        while (r->srv->Release() != 0) {
        }
    }
    r->srv = nullptr;
    if ((r->descriptor & 0x8000) && r->uav) {
        while (r->uav->Release() != 0) {
        }
    }
    r->uav = nullptr;
    if (r->buffer) {
        while (r->buffer->Release() != 0) {
        }
    }
    r->buffer = nullptr;
    r->byte_width = 0;
    r->descriptor = 0;
}

// ---- vertex and index buffers ----

namespace gs {

cgs_vb* vb_create(uint64_t fvf, uint64_t count, uint32_t kind, uint32_t extra, const void* data, const char* name)
{
    void* memory = alloc(sizeof(cgs_vb));
    if (!memory) return nullptr;
    std::memset(memory, 0, sizeof(cgs_vb));
    auto* vb = new (memory) cgs_vb();
    vb->ref_count = 1;
    vb->self = self_word(vb);
    vb->reserved_minus_one = -1;
    vb->fvf = fvf;
    // With an fvf of 0 the stride is 1, and count is then a number of bytes.
    vb->stride = fvf ? fvf_get_stride(fvf) : 1;
    const uint64_t size = count * vb->stride;
    vb->count = uint32_t(count);
    vb->kind = kind;
    vb->byte_size = uint32_t(size);
    vb->resource = &vb->record;
    HRESULT hr;
    // The count is tested beside the product, because a huge count could wrap the 64-bit product
    // to a small size. For kind 59 the mask keeps the top four extra bits and clears bit 2, so the
    // usage bits read exactly 3, as create_staging demands.
    if (count > 0xFFFFFFFFull || size > 0xFFFFFFFFull) hr = refuse();
    else if (kind == 59) hr = gs_buffer_resource::create_staging(&vb->record, data, size, (extra & 0xF000003B) | 0x3B);
    else hr = gs_buffer_resource::create_vertex(&vb->record, data, size, kind, extra);
    cgs_vb::set_debug_name(vb, name);
    if (vb->record.buffer)
        gs::buffer_stats_add(kStatsVertex, vb->record.descriptor, 1, gs::buffer_device_width(vb->record));
    // A failed object takes the normal release path. Its record has no device buffer, so nothing
    // was counted above and nothing is taken off.
    if (hr < 0) {
        cgs_vb::release(vb);
        return nullptr;
    }
    return vb;
}

cgs_ib* ib_create(uint64_t count, uint32_t kind, uint32_t extra, const void* data, const char* name)
{
    void* memory = alloc(sizeof(cgs_ib));
    if (!memory) return nullptr;
    std::memset(memory, 0, sizeof(cgs_ib));
    auto* ib = new (memory) cgs_ib();
    ib->ref_count = 1;
    ib->self = self_word(ib);
    ib->reserved_minus_one = -1;
    // Indices are 16 bits wide. Three of them give a byte_size of 6, while the device buffer is
    // rounded to 8 with two zero bytes after the data.
    const uint64_t size = count * 2;
    ib->count = uint32_t(count);
    ib->kind = kind;
    ib->byte_size = uint32_t(size);
    ib->resource = &ib->record;
    HRESULT hr;
    if (count > 0xFFFFFFFFull || size > 0xFFFFFFFFull) hr = refuse();
    else if (kind == 59) hr = gs_buffer_resource::create_staging(&ib->record, data, size, (extra & 0xF000003B) | 0x3B);
    else hr = gs_buffer_resource::create_index(&ib->record, data, size, kind, extra);
    cgs_ib::set_debug_name(ib, name);
    if (ib->record.buffer) gs::buffer_stats_add(kStatsIndex, ib->record.descriptor, 1, gs::buffer_device_width(ib->record));
    if (hr < 0) {
        cgs_ib::release(ib);
        return nullptr;
    }
    return ib;
}

cgs_cb* cb_create(uint64_t size, uint32_t kind, uint32_t extra, const void* data, const char* name)
{
    void* memory = alloc(sizeof(cgs_cb));
    if (!memory) return nullptr;
    std::memset(memory, 0, sizeof(cgs_cb));
    auto* cb = new (memory) cgs_cb();
    cb->ref_count = 1;
    cb->self = self_word(cb);
    if (cgs_cb::initialize(cb, size, kind, extra, data, name) < 0) {
        cgs_cb::release(cb);
        return nullptr;
    }
    return cb;
}

}  // namespace gs

namespace {

// The end of a buffer object: statistics out, device objects given back, storage freed.
template <class B>
int32_t release_buffer(B* b, uint32_t release_kind, uint32_t stats_kind, recursive_spinlock_t* lock,
                       bool counted)
{
    // If the push takes the object, its count is not touched here and the 1 returned is not the
    // real count.
    if (gs::deferred_release_push(b, release_kind)) return 1;
    // The lock covers both the drop to zero and the destruction. It belongs to the shared state
    // and not to the object, so it can still be unlocked once the storage is freed.
    if (lock) lock->lock();
    const int32_t n = gs::count_drop(&b->ref_count);
    if (n == 0) {
        if (b->resource) {
            // The statistics have to come before release_views, which clears the descriptor and
            // the buffer they are read from.
            if (counted && b->resource->buffer)
                gs::buffer_stats_add(stats_kind, b->resource->descriptor, -1, gs::buffer_device_width(*b->resource));
            gs_buffer_resource::release_views(b->resource);
            b->resource = nullptr;
        }
        b->~B();
        gs::free(b);
    }
    if (lock) lock->unlock();
    return n;
}

}  // namespace

int32_t cgs_vb::release(cgs_vb* vb)
{
    gs::shared_state* s = gs::current_state();
    return release_buffer(vb, 2, kStatsVertex, s ? &s->vb_ref_lock.lock : nullptr, true);
}

int32_t cgs_vb::add_ref(cgs_vb* vb) { return gs::count_add(&vb->ref_count); }

void cgs_vb::set_debug_name(cgs_vb* vb, const char* name)
{
    if (vb->kind == 59) return;
    name_object(vb->record.srv, name);
    name_object(vb->record.buffer, name);
}

int32_t cgs_ib::release(cgs_ib* ib)
{
    gs::shared_state* s = gs::current_state();
    return release_buffer(ib, 3, kStatsIndex, s ? &s->ib_ref_lock.lock : nullptr, true);
}

int32_t cgs_ib::add_ref(cgs_ib* ib) { return gs::count_add(&ib->ref_count); }

void cgs_ib::set_debug_name(cgs_ib* ib, const char* name)
{
    if (ib->kind == 59) return;
    name_object(ib->record.srv, name);
    name_object(ib->record.buffer, name);
}

// ---- constant buffers ----

HRESULT cgs_cb::initialize(cgs_cb* cb, uint64_t size, uint32_t kind, uint32_t extra, const void* data,
                           const char* name)
{
    cb->extra = extra;
    cb->byte_size = uint32_t(size);
    cb->kind = kind;
    cb->resource = &cb->record;
    HRESULT hr;
    // Bit 0x20000 of extra is stripped before the device sees the descriptor; it keeps the buffer
    // out of the statistics, here and in release. The pool creates its buffers with it.
    if (kind == 59) hr = gs_buffer_resource::create_staging(&cb->record, data, size, 59);
    else hr = gs_buffer_resource::create_constant(&cb->record, data, size, kind, extra & ~0x20000u);
    if (kind != 59 && name) {
        name_object(cb->record.srv, name);
        name_object(cb->record.buffer, name);
    }
    if (!(extra & 0x20000) && cb->record.buffer)
        gs::buffer_stats_add(kStatsConstant, extra, 1, gs::buffer_device_width(cb->record));
    return hr;
}

int32_t cgs_cb::release(cgs_cb* cb)
{
    if (gs::deferred_release_push(cb, 5)) return 1;
    gs::shared_state* s = gs::current_state();
    recursive_spinlock_t* lock = s ? &s->cb_ref_lock.lock : nullptr;
    if (lock) lock->lock();
    const int32_t n = gs::count_drop(&cb->ref_count);
    if (n == 0) {
        if (cb->resource) {
            // Keyed by extra, as in initialize, and not by the record's descriptor, so that entry
            // and removal meet in the same bucket.
            if (!(cb->extra & 0x20000) && cb->resource->buffer)
                gs::buffer_stats_add(kStatsConstant, cb->extra, -1, gs::buffer_device_width(*cb->resource));
            gs_buffer_resource::release_views(cb->resource);
            cb->resource = nullptr;
        }
        cb->~cgs_cb();
        gs::free(cb);
    }
    if (lock) lock->unlock();
    return n;
}

gs_buffer_resource* cgs_cb::get_buffer(cgs_cb* cb)
{
    if (cb->kind == 59) sl::check_failed(sl::check_kind::ASSERT, "sdk/qel_lib4/include/gs/implement/qel_cgs_cb_implement", 41);
    return cb->resource;
}

// Fills the pool's buffer for this key and size and returns it without adding a reference; the
// pool still owns it. Calls with the same key and bucket share one buffer: 41 and 48 rows both
// land in the 48-row one, so a later call replaces the earlier contents. With 41 rows, 656 of its
// 768 bytes are written.
cgs_cb* cgs_device_context::cb_create_from_rows(cgs_device_context* context, uint32_t key, uint32_t rows,
                                                const void* data)
{
    if (!data) {
        sl::check_failed(sl::check_kind::ASSERT, kCbPath, 29);
        return nullptr;
    }
    cgs_cb* cb = cgs_cb_pool::get(context->cb_pool, key, rows);
    if (!cb) {
        sl::check_failed(sl::check_kind::ASSERT, kCbPath, 36);
        return nullptr;
    }
    cb->lock.lock();
    cb->touch();
    ++context->stats.upload_discards;
    if (void* p = vemo::map_buffer(cb->record.buffer, context->d3d_context, 0x34)) {
        std::memcpy(p, data, size_t(rows) * 16);
        context->d3d_context->Unmap(cb->record.buffer, 0);
    }
    cb->lock.unlock();
    return cb;
}

// ---- free lists ----

namespace gs {

namespace {
// The link word of an element; read and written atomically, as another thread may be popping
// the same element while it is pushed again.
uint64_t* link_of(void* element, uint32_t offset)
{
    return reinterpret_cast<uint64_t*>(static_cast<char*>(element) + offset);
}
}  // namespace

// The list word holds a 48-bit address below a 16-bit tag that grows with each push and pop. The
// tag makes an exchange fail when the same element has left and come back in between, as its
// address alone would look unchanged. It wraps from 0xFFFF to 0.
void free_list_push(uint64_t* list, void* element, uint32_t link_offset)
{
    uint64_t old = __atomic_load_n(list, __ATOMIC_ACQUIRE);
    for (;;) {
        // The link holds the next element's sign-extended address.
        __atomic_store_n(link_of(element, link_offset), uint64_t(int64_t(old << 16) >> 16), __ATOMIC_RELAXED);
        const uint64_t next = (reinterpret_cast<uint64_t>(element) & 0xFFFFFFFFFFFFull) | ((old >> 48) + 1) << 48;
        // A failed exchange reloads old, so the link has to be stored again on the next round. The
        // release half of a successful one publishes the link written before it.
        if (__atomic_compare_exchange_n(list, &old, next, true, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return;
        __builtin_ia32_pause();
    }
}

void* free_list_pop(uint64_t* list, uint32_t link_offset)
{
    uint64_t old = __atomic_load_n(list, __ATOMIC_ACQUIRE);
    for (;;) {
        void* top = reinterpret_cast<void*>(int64_t(old << 16) >> 16);
        // Emptiness is judged by the address and not by the whole word: after one push and one pop
        // a zeroed list reads 0x0002000000000000.
        if (!top) return nullptr;
        // Another thread may already have taken top, so this can read the link of an element in
        // use. Elements therefore have to stay in readable memory while the list is used; a stale
        // link is thrown away because the exchange then fails on the tag.
        const uint64_t after = __atomic_load_n(link_of(top, link_offset), __ATOMIC_RELAXED) & 0xFFFFFFFFFFFFull;
        const uint64_t next = after | ((old >> 48) + 1) << 48;
        if (__atomic_compare_exchange_n(list, &old, next, true, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return top;
        __builtin_ia32_pause();
    }
}

}  // namespace gs
}  // namespace qel
