// Read-write buffers and the unordered-access creation variants of the buffer records.
#include <cstring>
#include <new>

#include "gs/qel_gs_rwb.h"
#include "gs/qel_gs_state.h"
#include "gs/vemo.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl_log.h"

namespace qel {
namespace {

// Builds buffers that shaders can write to, plus the reference-counted object that owns one.
// rwb_create allocates the object and rwb_initialize picks a creation function by kind; the ones
// defined here check their arguments and pack bind bits, element size and view kind into one flags
// word. create_with_views passes that word to the buffer creation and then to create_views, which
// decodes it to choose the views, so flags_word and create_views must agree on the bit layout.
// References are counted under the shared state's shader_lock, and dropping the last one runs
// rwb_destroy.
constexpr const char* kRwbPath = "sdk/qel_lib4/source/gs/qel_gs_rwb";
constexpr uint32_t kStatsRwb = 5;
constexpr uint32_t kBindUnordered = 0x8000, kBindShaderResource = 0x800;
// Buffer kinds in bits 27-30 of a flags word.
constexpr uint32_t kViewStructured = 0, kViewRaw = 1, kViewAppend = 2, kViewCounter = 4, kViewTyped = 8;

HRESULT rwb_refuse()
{
    vemo::debug_break();
    return E_INVALIDARG;
}

// A null object is skipped, so rwb_create can name both views without asking which ones the kind
// has.
void rwb_name(ID3D11DeviceChild* object, const char* name)
{
    if (object) object->SetPrivateData(WKPDID_D3DDebugObjectName, UINT(std::strlen(name)), name);
}

// The flags word of a buffer record.
uint32_t flags_word(uint32_t bind, uint32_t size, uint32_t view, uint32_t extra)
{
    // The size is stored minus one so that 2048 still fits the 11 bits from bit 16. Of extra only
    // bit 31 survives. Bind 0x8820, size 16 and the append view give 0x8820 | 0xF0000 | 0x10000000
    // = 0x100F8820.
    return (bind & 0xFFFF) | ((size - 1) & 0x7FF) << 16 | view << 27 | (extra & 0x80000000u);
}

// Buffer and views of count elements of size bytes; what was made is given back on failure.
HRESULT create_with_views(gs_buffer_resource* r, const void* data, uint32_t count, uint32_t size, uint32_t word,
                          uint32_t view_format)
{
    HRESULT hr = gs_buffer_resource::create(r, data, count, size, word);
    // The views refer to r->buffer, so they are attempted only once the buffer exists.
    if (hr >= 0) hr = gs_buffer_resource::create_views(r, 0, count, view_format, word);
    if (hr < 0) gs_buffer_resource::release_views(r);
    return hr;
}

HRESULT create_elements(gs_buffer_resource* r, const void* data, uint32_t count, uint32_t size, uint32_t bind,
                        uint32_t extra, uint32_t view)
{
    // The 2048 limit matches the 11-bit size field of flags_word; a larger size would be cut there
    // without notice. Sizes must also be multiples of 4, as Direct3D requires of structured
    // elements.
    if (count == 0 || size == 0 || (size & 3) || size > 2048 || !(bind & kBindUnordered)) return rwb_refuse();
    // View format 0 is DXGI_FORMAT_UNKNOWN, which Direct3D demands for views of structured
    // buffers.
    return create_with_views(r, data, count, size, flags_word(bind, size, view, extra), 0);
}

}  // namespace

namespace gs {

// Gives the element size in bytes for the listed formats and 0 for any other, which rwb_initialize
// treats as a failure. The size sits in bits 18-22: 0x81208790 >> 18 is 0x2048, and its low five
// bits give 8.
uint32_t rwb_format_size(uint32_t format)
{
    static constexpr uint32_t kFormats[] = {0x811093A9, 0x811013AA, 0x811053AB, 0x811090A2, 0x81208790,
                                            0x81200791, 0x81204792, 0x8120848A, 0x80308286, 0x80300287,
                                            0x80304288, 0x81408082, 0x81400083, 0x81404084};
    for (uint32_t f : kFormats)
        if (f == format) return (format >> 18) & 31;
    return 0;
}

}  // namespace gs

HRESULT gs_buffer_resource::create_structured(gs_buffer_resource* r, const void* data, uint32_t count, uint32_t size,
                                              uint32_t bind, uint32_t extra)
{
    return create_elements(r, data, count, size, bind, extra, kViewStructured);
}

HRESULT gs_buffer_resource::create_append(gs_buffer_resource* r, const void* data, uint32_t count, uint32_t size,
                                          uint32_t bind, uint32_t extra)
{
    return create_elements(r, data, count, size, bind, extra, kViewAppend);
}

HRESULT gs_buffer_resource::create_counter(gs_buffer_resource* r, const void* data, uint32_t count, uint32_t size,
                                           uint32_t bind, uint32_t extra)
{
    return create_elements(r, data, count, size, bind, extra, kViewCounter);
}

HRESULT gs_buffer_resource::create_typed(gs_buffer_resource* r, const void* data, uint32_t format, uint32_t count,
                                         uint32_t bind, uint32_t extra)
{
    if (count == 0 || format == 0 || !(bind & kBindUnordered)) return rwb_refuse();
    // The element size comes out of the format itself, so the caller passes none. The lookup in
    // rwb_format_size is not repeated here; a format with zero in these bits is refused.
    const uint32_t size = (format >> 18) & 31;
    if (size == 0) return rwb_refuse();
    // The low seven bits of the format go on to create_views, which uses them as the DXGI format.
    return create_with_views(r, data, count, size, flags_word(bind, size, kViewTyped, extra), format & 0x7F);
}

HRESULT gs_buffer_resource::create_raw(gs_buffer_resource* r, const void* data, uint64_t size, uint32_t bind,
                                       uint32_t flags)
{
    // Tested in 64 bits before the count is narrowed: 0xFFFFFFFC is the largest size whose
    // rounded-up length still fits 32 bits.
    if (size == 0 || size > 0xFFFFFFFCull || !(bind & kBindUnordered)) return rwb_refuse();
    // Raw views address 32-bit words, so the size is rounded up to whole words: 10 bytes become 3
    // elements.
    const uint32_t count = uint32_t((size + 3) / 4);
    return create_with_views(r, data, count, 4, flags_word(bind, 4, kViewRaw, flags), DXGI_FORMAT_R32_TYPELESS);
}

HRESULT gs_buffer_resource::create_views(gs_buffer_resource* r, uint32_t first, uint32_t count, uint32_t format,
                                         uint32_t flags)
{
    ID3D11Device* device = vemo::device_binding().device;
    if (!device || !r->buffer) return rwb_refuse();
    const uint32_t view = (flags >> 27) & 15;
    HRESULT hr = S_OK;
    // Each view is made only if its bind bit is set, so a word without kBindUnordered leaves
    // r->uav untouched.
    if (flags & kBindUnordered) {
        D3D11_UNORDERED_ACCESS_VIEW_DESC desc{};
        desc.Format = DXGI_FORMAT(format);
        desc.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
        // The raw, append and counter kinds have the same values as Direct3D's unordered-access
        // buffer flags, so the kind doubles as the flag. The mask turns typed (8) into 0, since a
        // typed view takes no flag.
        desc.Buffer = {first, count, view & 7};
        hr = device->CreateUnorderedAccessView(r->buffer, &desc, &r->uav);
    }
    if (hr >= 0 && (flags & kBindShaderResource)) {
        D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
        desc.Format = DXGI_FORMAT(format);
        desc.ViewDimension = D3D11_SRV_DIMENSION_BUFFEREX;
        // Reading needs a flag only for raw buffers; append and counter buffers are read as plain
        // structured ones.
        desc.BufferEx = {first, count, view == kViewRaw ? 1u : 0u};
        hr = device->CreateShaderResourceView(r->buffer, &desc, &r->srv);
    }
    // Either both requested views exist or neither does: if the second fails, the first is
    // released too. The pointers are cleared because create_with_views calls release_views on the
    // same record afterwards.
    if (hr < 0) {
        vemo::debug_break();
        if (r->uav) r->uav->Release();
        if (r->srv) r->srv->Release();
        r->uav = nullptr;
        r->srv = nullptr;
    }
    return hr;
}

namespace {

HRESULT rwb_initialize(cgs_rwb* rwb, uint32_t count, uint32_t stride, uint32_t kind, uint32_t flags, const void* data)
{
    uint32_t size = stride;
    // With kRwbTyped the stride argument holds a format, not a byte count. The size is looked up
    // from it, and the original value is still needed below for create_typed and the view format.
    if (flags & gs::kRwbTyped) {
        const bool kind_ok = kind == gs::kRwbStructured || kind == gs::kRwbStaging || kind == gs::kRwbVertex ||
                             kind == gs::kRwbReadOnly;
        size = gs::rwb_format_size(stride);
        // Leaves before anything is stored, so the object has no buffer and rwb_destroy touches no
        // statistics.
        if (!kind_ok || size == 0) return E_FAIL;
    }
    rwb->kind = kind;
    // Stored before any buffer is made, because rwb_destroy must take the statistics entry back
    // with the same flags that rwb_create added it with.
    rwb->flags = flags;
    rwb->count = count;
    rwb->stride = size;
    // Multiplied in 64 bits so that an overflow can be seen: 0x40000000 elements of 4 bytes give
    // 0x100000000, which is refused instead of wrapping to 0.
    const uint64_t bytes = uint64_t(count) * size;
    if (bytes > 0xFFFFFFFFull) return rwb_refuse();
    rwb->byte_size = uint32_t(bytes);
    if (size & 3) sl::check_failed(sl::check_kind::ASSERT, kRwbPath, 88);
    gs_buffer_resource* r = &rwb->record;
    const bool typed = flags & gs::kRwbTyped;
    // Shifted by 28, a flag value of 8 lands on bit 31, the one bit of extra that flags_word
    // keeps.
    const uint32_t indirect = (flags & gs::kRwbDrawIndirect) << 28;
    switch (kind) {
    case gs::kRwbStructured:
        // 0x8820 contains both kBindUnordered and kBindShaderResource, so create_views makes a
        // view for writing and one for reading.
        return typed ? gs_buffer_resource::create_typed(r, data, stride, count, 0x8820, 0)
                     : gs_buffer_resource::create_structured(r, data, count, size, 0x8820, 0);
    case gs::kRwbCounter: return gs_buffer_resource::create_counter(r, data, count, size, 0x8820, 0);
    case gs::kRwbAppend: return gs_buffer_resource::create_append(r, data, count, size, 0x8820, 0);
    case gs::kRwbRaw: return gs_buffer_resource::create_raw(r, data, bytes, 0x8820, indirect);
    case gs::kRwbStaging: return gs_buffer_resource::create_staging(r, data, bytes, 0x3B);
    case gs::kRwbVertex:
        return typed ? gs_buffer_resource::create_typed(r, data, stride, count, 0x8920, 0)
                     : gs_buffer_resource::create_raw(r, data, bytes, 0x8920, indirect);
    case gs::kRwbReadOnly: {
        // Immutable: the initial data is the content for good, read through one view.
        if (!data || count == 0 || size == 0 || (size & 3) || size > 2048) return rwb_refuse();
        const uint32_t view = typed ? kViewTyped : kViewStructured;
        // 0x0801 lacks kBindUnordered, so create_elements and create_typed would refuse it. That
        // is why this case repeats their checks and calls create_with_views directly.
        return create_with_views(r, data, count, size, flags_word(0x0801, size, view, 0), typed ? stride & 0x7F : 0);
    }
    default: return rwb_refuse();
    }
}

void rwb_destroy(cgs_rwb* rwb)
{
    if (rwb->resource) {
        // Counted out before release_views, because the width is read from the buffer while it is
        // still there.
        if (rwb->resource->buffer) gs::buffer_stats_add(kStatsRwb, rwb->flags, -1, gs::buffer_device_width(*rwb->resource));
        gs_buffer_resource::release_views(rwb->resource);
        rwb->resource = nullptr;
    }
    // The object was built by placement new in memory from gs::alloc, so the destructor is called
    // by hand and the memory goes back through gs::free.
    rwb->~cgs_rwb();
    gs::free(rwb);
}

}  // namespace

namespace gs {

cgs_rwb* rwb_create(uint32_t count, uint32_t stride, uint32_t kind, uint32_t flags, const void* data, const char* name)
{
    void* memory = alloc(sizeof(cgs_rwb));
    if (!memory) return nullptr;
    std::memset(memory, 0, sizeof(cgs_rwb));
    auto* rwb = new (memory) cgs_rwb();
    // The caller starts with the one reference and gives it up through cgs_rwb::release.
    rwb->refcount = 1;
    // The key is the low 48 bits of the object's own address.
    rwb->key = reinterpret_cast<uint64_t>(rwb) & 0xFFFFFFFFFFFFull;
    rwb->reserved_minus_one = -1;
    rwb->resource = &rwb->record;
    const HRESULT hr = rwb_initialize(rwb, count, stride, kind, flags, data);
    gs_buffer_resource& r = rwb->record;
    // Runs before the result is tested, so a buffer that survived a failed setup is counted in
    // here and counted out again by rwb_destroy.
    if (r.buffer) {
        const char* label = name ? name : "<qel::rwb>";
        rwb_name(r.srv, label);
        rwb_name(r.buffer, label);
        rwb_name(r.uav, label);
        gs::buffer_stats_add(kStatsRwb, flags, 1, gs::buffer_device_width(r));
    }
    if (hr < 0) {
        rwb_destroy(rwb);
        return nullptr;
    }
    return rwb;
}

}  // namespace gs

int32_t cgs_rwb::add_ref(cgs_rwb* rwb)
{
    gs::shared_state* s = gs::current_state();
    if (s) EnterCriticalSection(&s->shader_lock);
    const int32_t n = gs::count_add(&rwb->refcount);
    if (s) LeaveCriticalSection(&s->shader_lock);
    return n;
}

int32_t cgs_rwb::release(cgs_rwb* rwb)
{
    // When the push accepts the object, the count is not dropped here and the returned 1 is not
    // the real count; it only says that the object is not gone yet.
    if (gs::deferred_release_push(rwb, 4)) return 1;
    gs::shared_state* s = gs::current_state();
    if (s) EnterCriticalSection(&s->shader_lock);
    const int32_t n = gs::count_drop(&rwb->refcount);
    // Destroyed while the lock is still held, so no add_ref that takes the same lock can run in
    // the middle of it. The object must not be touched after this.
    if (n == 0) rwb_destroy(rwb);
    if (s) LeaveCriticalSection(&s->shader_lock);
    return n;
}

}  // namespace qel
