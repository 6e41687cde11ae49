// The per-frame upload pool: a dynamic vertex buffer and a dynamic index buffer handed out in
// 64-byte slices, discarded at the first allocation of a frame and whenever a slice no
// longer fits.
#include <cstring>

#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_context.h"
#include "gs/vemo.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_poison.h"

namespace qel {
namespace {

constexpr const char* kUpPoolPath = "sdk/qel_lib4/source/gs/qel_gs_up_pool";
constexpr uint64_t kLimit = 0xFFFFFFFFull;

uint64_t round64(uint64_t n) { return (n + 63) & ~uint64_t(63); }

// In the sanitizer build the two halves of the shadow pair are kept apart by a poisoned red
// zone, so that a write running on from one half into the other is reported. Outside that
// build the halves touch.
constexpr uint64_t kShadowRedZone = sl::region_poisoning ? 64 : 0;

// One slice of an area: discard or append, map, and the write pointer. `live` of its `size`
// bytes are the caller's.
template <class B>
void* slice(B* buffer, cgs_device_context* context, uint64_t size, uint64_t live, uint32_t area, uint32_t* used,
            int32_t* frame, uint32_t* offset, int break_line, int assert_line)
{
    if (!buffer || size > area) {
        sl::check_failed(sl::check_kind::NRETAIL_BREAK, kUpPoolPath, break_line);
        return nullptr;
    }
    context->stats.upload_bytes += size;
    const int32_t now = int32_t(gs::get_frame_count());
    uint32_t map_type;
    buffer->lock.lock();
    buffer->self += uint64_t(1) << 48;
    if (now != *frame || *used + size > area) {
        *frame = now;
        ++context->stats.upload_discards;
        map_type = 0x34;
        *offset = 0;
        *used = uint32_t(size);
    } else {
        map_type = 0x35;
        *offset = *used;
        *used += uint32_t(size);
    }
    void* p = vemo::map_buffer(buffer->record.buffer, context->d3d_context, map_type);
    if (!p) {
        buffer->lock.unlock();
        sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kUpPoolPath, assert_line);
        return nullptr;
    }
    // In the sanitizer build the slice is all that is live of the mapped buffer while it is
    // mapped: not its rounding, not the frame's earlier slices, not the free rest. The
    // device's unmap makes the buffer's bytes its own again.
    char* slice_start = static_cast<char*>(p) + *offset;
    sl::region_poison(p, area < buffer->byte_size ? area : buffer->byte_size);
    sl::region_unpoison(slice_start, live);
    return slice_start;
}

}  // namespace

cgs_up_pool* cgs_up_pool::create(uint64_t vertex_bytes, uint64_t index_bytes)
{
    if (round64(vertex_bytes) > kLimit || round64(index_bytes) > kLimit) return nullptr;
    auto* pool = static_cast<cgs_up_pool*>(gs::alloc(sizeof(cgs_up_pool)));
    if (!pool) return nullptr;
    // The same buffers as an initialised pool, without the shadow copy.
    initialize(pool, vertex_bytes, index_bytes, 0);
    return pool;
}

HRESULT cgs_up_pool::initialize(cgs_up_pool* pool, uint64_t vertex_bytes, uint64_t index_bytes, uint32_t shadow)
{
    clear(pool);
    if (round64(vertex_bytes) > kLimit || round64(index_bytes) > kLimit) return E_INVALIDARG;
    pool->vertex_size = uint32_t(round64(vertex_bytes));
    pool->index_size = uint32_t(round64(index_bytes));
    if (pool->vertex_size) {
        pool->vb = gs::vb_create(0xE00003, pool->vertex_size / 16, 0x10A, 0, nullptr, nullptr);
        if (!pool->vb) sl::check_failed(sl::check_kind::ASSERT, kUpPoolPath, 69);
    }
    if (pool->index_size) {
        pool->ib = gs::ib_create(pool->index_size / 2, 0x20A, 0, nullptr, nullptr);
        if (!pool->ib) sl::check_failed(sl::check_kind::ASSERT, kUpPoolPath, 74);
    }
    if (shadow & 0xFF) {
        pool->shadow = gs::alloc(uint64_t(pool->vertex_size) * 2 + kShadowRedZone);
        pool->shadow_half =
            pool->shadow ? static_cast<char*>(pool->shadow) + pool->vertex_size + kShadowRedZone : nullptr;
        if (pool->shadow) sl::region_poison(static_cast<char*>(pool->shadow) + pool->vertex_size, kShadowRedZone);
    }
    return 0;
}

void cgs_up_pool::clear(cgs_up_pool* pool) { std::memset(static_cast<void*>(pool), 0, sizeof(cgs_up_pool)); }

void cgs_up_pool::destroy(cgs_up_pool* pool)
{
    if (pool->vb) cgs_vb::release(pool->vb);
    if (pool->ib) cgs_ib::release(pool->ib);
    // The shadow pair goes back as it came: every byte open.
    if (pool->shadow) sl::region_unpoison(static_cast<char*>(pool->shadow) + pool->vertex_size, kShadowRedZone);
    gs::free(pool->shadow);
    pool->vb = nullptr;
    pool->ib = nullptr;
    pool->shadow = nullptr;
    pool->shadow_half = nullptr;
}

void* cgs_up_pool::alloc_vertices(cgs_up_pool* pool, cgs_device_context* context, uint64_t count, uint64_t stride)
{
    pool->last_vertex_count = uint32_t(count);
    pool->last_stride = uint32_t(stride);
    // Products past 32 bits are refused as too large for any area.
    const uint64_t bytes = (count > kLimit || stride > kLimit) ? ~uint64_t(0) : round64(count * stride);
    return slice(pool->vb, context, bytes, count * stride, pool->vertex_size, &pool->vertex_used,
                 &pool->vertex_frame, &pool->last_vertex_offset, 95, 120);
}

void* cgs_up_pool::alloc_indices(cgs_up_pool* pool, cgs_device_context* context, uint64_t count)
{
    pool->last_index_count = uint32_t(count);
    const uint64_t bytes = count > kLimit ? ~uint64_t(0) : round64(count * 2);
    return slice(pool->ib, context, bytes, count * 2, pool->index_size, &pool->index_used, &pool->index_frame,
                 &pool->last_index_offset, 135, 158);
}

}  // namespace qel
