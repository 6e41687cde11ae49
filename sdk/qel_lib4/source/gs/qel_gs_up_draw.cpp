// Immediate drawing: geometry in the caller's memory is copied into the context's upload pool,
// bound from there and drawn; fans, quads and rectangles go through the shared index buffers
// of the state record.
#include <algorithm>
#include <cstring>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl_log.h"

namespace qel {
namespace {

constexpr const char* kUpDrawPath = "sdk/qel_lib4/source/gs/qel_gs_up_draw";
constexpr const char* kContextImplementPath = "sdk/qel_lib4/include/gs/implement/qel_cgs_device_context_implement";
constexpr const char* kVbImplementPath = "sdk/qel_lib4/include/gs/implement/qel_cgs_vb_implement";
constexpr const char* kIbImplementPath = "sdk/qel_lib4/include/gs/implement/qel_cgs_ib_implement";
// A multiple of 4, so a full chunk ends on a quad boundary: 768 vertices are 192 quads, drawn with
// 1152 indices.
constexpr uint32_t kQuadChunk = 768;  // vertices the quad index buffer covers
// A fan of n vertices becomes n - 2 triangles, so 258 vertices need 256 triangles and 768 indices.
constexpr uint32_t kFanMax = 258;     // vertices the fan index buffer covers
// Direct3D's own topology numbers; set_topology casts them straight to D3D11_PRIMITIVE_TOPOLOGY.
constexpr uint32_t kTriangleList = 4, kTriangleStrip = 5;
// The values index primitive_index_buffers in the shared state record, so their order must match
// the order of that array.
enum : uint32_t { IB_QUAD, IB_FAN, IB_RECT };

using ctx = cgs_device_context;

// Keeps the low 48 bits of a buffer's self value. The context stores these keys to recognise a
// buffer that is already bound, so every stored or compared key has to pass through here.
uint64_t key_of(uint64_t self) { return self & 0xFFFFFFFFFFFFull; }

// The Direct3D buffer of a pool buffer; a staging buffer is reported.
ID3D11Buffer* d3d_buffer(cgs_vb* vb)
{
    if (vb->kind == 59) sl::check_failed(sl::check_kind::ASSERT, kVbImplementPath, 52);
    return vb->record.buffer;
}
ID3D11Buffer* d3d_buffer(cgs_ib* ib)
{
    if (ib->kind == 59) sl::check_failed(sl::check_kind::ASSERT, kIbImplementPath, 48);
    return ib->record.buffer;
}

// Ends a reservation: the buffer is unmapped and its map lock given back (the unlock is a
// sequentially consistent store on the lock word, which orders the copies before it).
template <class B>
void close_reservation(ctx* c, B* buffer)
{
    // Unmapping comes first, while the lock is still held: once the lock is released another
    // thread may take the buffer, and Direct3D must not draw from a buffer that is still mapped.
    c->d3d_context->Unmap(d3d_buffer(buffer), 0);
    buffer->lock.unlock();
}

// Copies count x stride bytes into the pool; false (reported, nothing copied) without room.
bool upload_vertices(ctx* c, const void* data, uint32_t count, uint32_t stride, int line)
{
    // A successful reservation leaves the pool's buffer mapped and its lock held, so each path
    // that gets a pointer has to reach close_reservation. A null result leaves nothing to close.
    void* p = cgs_up_pool::alloc_vertices(c->up_pool, c, count, stride);
    if (!p) {
        sl::check_failed(sl::check_kind::ASSERT, kUpDrawPath, line);
        return false;
    }
    // The count is widened before multiplying, so a large count times stride does not wrap at 32
    // bits.
    std::memcpy(p, data, uint64_t(count) * stride);
    close_reservation(c, c->up_pool->vb);
    return true;
}

// Index counterpart of upload_vertices, with two bytes per index. It records the pool's key as the
// current index buffer but makes no bind call; bind_pool_indices does that with the offset of this
// reservation.
bool upload_indices(ctx* c, const uint16_t* indices, uint32_t count, int line)
{
    void* p = cgs_up_pool::alloc_indices(c->up_pool, c, count);
    if (!p) {
        sl::check_failed(sl::check_kind::ASSERT, kUpDrawPath, line);
        return false;
    }
    std::memcpy(p, indices, uint64_t(count) * 2);
    close_reservation(c, c->up_pool->ib);
    c->ib_key = key_of(c->up_pool->ib->self);
    return true;
}

// Touches just the context's record of what the slot holds; the Direct3D bind is left to
// bind_pool_vertices.
void set_pool_key(ctx* c, uint32_t slot) { c->vb_key[slot] = key_of(c->up_pool->vb->self); }

// Binds the pool's vertex buffer at its last offset to one input slot.
void bind_pool_vertices(ctx* c, uint32_t slot, uint32_t stride)
{
    set_pool_key(c, slot);
    ID3D11Buffer* buffer = d3d_buffer(c->up_pool->vb);
    // The offset belongs to the most recent vertex reservation, so bind after the upload and
    // before anything else reserves vertices from the pool.
    const UINT offset = c->up_pool->last_vertex_offset;
    // Bound without comparing keys: consecutive uploads can share one buffer and differ in offset,
    // so a matching key would not prove that the binding is current.
    c->d3d_context->IASetVertexBuffers(slot, 1, &buffer, &stride, &offset);
}

void bind_pool_indices(ctx* c)
{
    c->ib_key = key_of(c->up_pool->ib->self);
    c->d3d_context->IASetIndexBuffer(d3d_buffer(c->up_pool->ib), DXGI_FORMAT_R16_UINT, c->up_pool->last_index_offset);
}

// Turns a vertex or index count into a primitive count for the statistics. Six vertices make 2
// triangles as a list (4) and 4 as a strip (5). Counts too short for a strip give 0 instead of
// wrapping below zero, as do topologies not listed here.
uint64_t primitives(uint32_t topology, uint64_t n)
{
    switch (topology) {
    case 1: return n;
    case 2: return n / 2;
    case 3: return n ? n - 1 : 0;
    case 4: return n / 3;
    case 5: return n > 2 ? n - 2 : 0;
    default: return 0;
    }
}

void count_draw(ctx* c, uint64_t prims)
{
    ++c->stats.draws;
    c->stats.primitive_count += prims;
}

void set_topology(ctx* c, uint32_t topology)
{
    // The cached value spares a redundant call, which holds as long as topology changes on this
    // device context go through this cache.
    if (c->topology == topology) return;
    c->topology = topology;
    c->d3d_context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY(topology));
}

void bind_shape(ctx* c, uint32_t which)
{
    gs::shared_state* s = gs::current_state();
    // Without a current state record a null goes to set_ib, which reports it and leaves the
    // present index buffer bound.
    ctx::set_ib(c, s ? static_cast<cgs_ib*>(s->primitive_index_buffers[which]) : nullptr);
}

// The context can draw from its pool at all.
bool ready(const ctx* c) { return c->d3d_context && c->up_pool && c->up_pool->vb; }
bool ready_indexed(const ctx* c) { return ready(c) && c->up_pool->ib; }

// Fans need 3 to 258 vertices.
bool fan_fits(uint32_t count)
{
    // The lower bound also protects the callers' unsigned count - 2, which would wrap for 0 or 1.
    if (count >= 3 && count <= kFanMax) return true;
    sl::check_failed(sl::check_kind::ASSERT, kUpDrawPath, 160);
    return false;
}

// Draws quads written once into the pool: the chunks differ only in their base vertex.
void draw_quad_chunks(ctx* c, uint32_t count)
{
    // The quad index buffer covers 768 vertices, so longer runs are drawn in pieces that reuse the
    // same indices. For 1000 vertices, the first draw uses 1152 indices at base 0, the second 348
    // indices at base 768 for the remaining 232 vertices.
    int32_t base = 0;
    for (uint32_t done = 0; done < count;) {
        const uint32_t chunk = std::min(count - done, kQuadChunk);
        // Four vertices of a quad take six indices, hence n + n / 2.
        c->d3d_context->DrawIndexed(chunk + chunk / 2, 0, base);
        done += chunk;
        base += int32_t(chunk);
    }
}


// Closes the caller's reservation and binds it to slot 0 with the shape's index buffer (none
// for plain draws), then flushes; the pool, or null when the context cannot draw.
cgs_up_pool* close_and_bind(ctx* c, int shape)
{
    // The begin methods return null under this same condition, so no reservation of theirs is left
    // open here. Past this point the buffer is unmapped and unlocked without testing for a
    // reservation, so an end call must follow a begin that returned memory.
    if (!ready(c)) return nullptr;
    cgs_up_pool* pool = c->up_pool;
    close_reservation(c, pool->vb);
    // Stride and offset come from the pool's record of the last reservation, which is why the end
    // methods need no stride argument.
    bind_pool_vertices(c, 0, pool->last_stride);
    if (shape >= 0) bind_shape(c, uint32_t(shape));
    // Flushing comes after the bindings and before the caller's draw, so that pending context
    // state is in place when the draw is issued.
    ctx::dirty_update(c);
    return pool;
}
}  // namespace

// Binds a 16-bit index buffer at offset 0. If the key and offset already match, it returns early
// and ib_binds does not grow, so that counter reflects changes rather than requests.
void cgs_device_context::set_ib(cgs_device_context* c, cgs_ib* ib)
{
    if (!ib) {
        sl::check_failed(sl::check_kind::ASSERT, kContextImplementPath, 1181);
        return;
    }
    const uint64_t key = key_of(ib->self);
    if (c->ib_key == key && c->ib_offset == 0) return;
    c->ib_key = key;
    c->ib_offset = 0;
    ++c->stats.ib_binds;
    if (c->d3d_context) c->d3d_context->IASetIndexBuffer(d3d_buffer(ib), DXGI_FORMAT_R16_UINT, 0);
}

// Like set_ib but with a byte offset, and the same buffer at a different offset counts as a new
// binding.
void cgs_device_context::set_ib_at(cgs_device_context* c, cgs_ib* ib, uint32_t offset)
{
    if (!ib) {
        sl::check_failed(sl::check_kind::ASSERT, kContextImplementPath, 893);
        return;
    }
    ID3D11Buffer* buffer = d3d_buffer(ib);
    const uint64_t key = key_of(ib->self);
    if (c->ib_key == key && c->ib_offset == offset) return;
    // The bits of kind from bit 8 upward hold the Direct3D bind flags; the index buffer flag is 2,
    // so it sits at bit 9.
    if (!((ib->kind >> 8) & D3D11_BIND_INDEX_BUFFER)) sl::check_failed(sl::check_kind::DEBUG_BREAK, kContextImplementPath, 897);
    c->ib_key = key;
    c->ib_offset = offset;
    ++c->stats.ib_binds;
    if (c->d3d_context) c->d3d_context->IASetIndexBuffer(buffer, DXGI_FORMAT_R16_UINT, offset);
}

void cgs_device_context::set_vb(cgs_device_context* c, cgs_vb* vb, uint32_t slot, uint32_t offset, uint32_t stride)
{
    if (!vb) {
        sl::check_failed(sl::check_kind::ASSERT, kContextImplementPath, 810);
        return;
    }
    if (vb->kind == 59) sl::check_failed(sl::check_kind::ASSERT, kVbImplementPath, 30);
    // The context keeps 16 input slots.
    if (slot >= 16) {
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kContextImplementPath, 814);
        return;
    }
    const uint64_t key = key_of(vb->self);
    if (c->vb_key[slot] == key && c->vb_offset[slot] == offset) return;
    // The vertex buffer flag is 1, so this tests bit 8 of kind.
    if (!((vb->kind >> 8) & D3D11_BIND_VERTEX_BUFFER)) sl::check_failed(sl::check_kind::DEBUG_BREAK, kContextImplementPath, 815);
    c->vb_key[slot] = key;
    c->vb_offset[slot] = offset;
    c->vb_stride[slot] = stride;
    ++c->stats.vb_binds;
    // The record and the statistics are updated even when there is no device context to receive
    // the bind.
    if (!c->d3d_context) return;
    ID3D11Buffer* buffer = vb->record.buffer;
    const UINT s = stride, o = offset;
    c->d3d_context->IASetVertexBuffers(slot, 1, &buffer, &s, &o);
}

void cgs_device_context::draw_up(cgs_device_context* c, const void* vertices, uint32_t count, uint32_t stride)
{
    // Uploading has to precede binding, because the reservation determines the offset that gets
    // bound. On failure nothing is drawn or counted.
    if (!ready(c) || !upload_vertices(c, vertices, count, stride, 15)) return;
    bind_pool_vertices(c, 0, stride);
    dirty_update(c);
    count_draw(c, primitives(c->topology, count));
    c->d3d_context->Draw(count, 0);
}

// Both copies are made before the pool's buffers are bound and the draw issued. Indices are
// relative to the first uploaded vertex, since the vertex binding already carries the pool offset
// and the base vertex is 0.
void cgs_device_context::draw_indexed_up(cgs_device_context* c, const void* vertices, uint32_t vertex_count,
                                         const uint16_t* indices, uint32_t index_count, uint32_t stride)
{
    if (!ready_indexed(c) || !upload_vertices(c, vertices, vertex_count, stride, 38)) return;
    set_pool_key(c, 0);
    if (!upload_indices(c, indices, index_count, 41)) return;
    bind_pool_vertices(c, 0, stride);
    bind_pool_indices(c);
    dirty_update(c);
    count_draw(c, primitives(c->topology, index_count));
    c->d3d_context->DrawIndexed(index_count, 0, 0);
}

// Vertices stay in the caller's buffer, bound to slot 0 from offset 0 with the buffer's own
// stride; just the indices go through the pool. base_vertex is added to each index and may be
// negative.
void cgs_device_context::draw_indexed_up_indices(cgs_device_context* c, cgs_vb* vb, const uint16_t* indices,
                                                 uint32_t index_count, int32_t base_vertex)
{
    if (!vb) {
        sl::check_failed(sl::check_kind::ASSERT, kContextImplementPath, 1085);
        return;
    }
    if (!ready_indexed(c)) return;
    const uint64_t key = key_of(vb->self);
    if (c->vb_key[0] != key || c->vb_offset[0] != 0) {
        c->vb_key[0] = key;
        c->vb_offset[0] = 0;
        c->vb_stride[0] = vb->stride;
        ++c->stats.vb_binds;
        ID3D11Buffer* buffer = d3d_buffer(vb);
        const UINT stride = vb->stride, offset = 0;
        c->d3d_context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
    }
    if (!upload_indices(c, indices, index_count, 70)) return;
    bind_pool_indices(c);
    dirty_update(c);
    count_draw(c, primitives(c->topology, index_count));
    c->d3d_context->DrawIndexed(index_count, 0, base_vertex);
}

// Per-instance data is uploaded to slot 1, while slot 0 keeps whatever the caller bound for
// per-vertex data. The start instance is 0 because the slot's byte offset already points at the
// first uploaded instance.
void cgs_device_context::draw_instanced_up(cgs_device_context* c, const void* instances, uint32_t vertex_count,
                                           uint32_t instance_count, uint32_t instance_stride, uint32_t start_vertex)
{
    if (!ready(c) || !upload_vertices(c, instances, instance_count, instance_stride, 90)) return;
    bind_pool_vertices(c, 1, instance_stride);
    dirty_update(c);
    count_draw(c, primitives(c->topology, uint64_t(vertex_count) * instance_count));
    c->d3d_context->DrawInstanced(vertex_count, instance_count, start_vertex, 0);
}

// Index buffer and slot 0 are the caller's and must be bound beforehand. No indices are uploaded,
// so the pool needs no index buffer for this call.
void cgs_device_context::draw_indexed_instanced_up(cgs_device_context* c, const void* instances,
                                                   uint32_t index_count, uint32_t instance_count,
                                                   uint32_t instance_stride, uint32_t start_index,
                                                   int32_t base_vertex)
{
    if (!ready(c) || !upload_vertices(c, instances, instance_count, instance_stride, 110)) return;
    bind_pool_vertices(c, 1, instance_stride);
    dirty_update(c);
    count_draw(c, primitives(c->topology, uint64_t(index_count) * instance_count));
    c->d3d_context->DrawIndexedInstanced(index_count, instance_count, start_index, base_vertex, 0);
}

// Each chunk gets its own reservation, so the pool never has to hold the whole run at once. The
// bind moves to the new offset each time and the base vertex stays 0, unlike draw_quad_chunks,
// which advances the base within a single reservation.
void cgs_device_context::draw_quads_up(cgs_device_context* c, const void* vertices, uint32_t count, uint32_t stride)
{
    if (!ready(c)) return;
    // Quads are counted as one primitive each, not as two triangles, and the entire run is counted
    // before uploading.
    count_draw(c, count / 4);
    set_topology(c, kTriangleList);
    bind_shape(c, IB_QUAD);
    set_pool_key(c, 0);
    dirty_update(c);
    const auto* p = static_cast<const uint8_t*>(vertices);
    for (uint32_t done = 0; done < count;) {
        const uint32_t chunk = std::min(count - done, kQuadChunk);
        // Running out of room stops the loop: chunks already drawn stay drawn and the rest are
        // dropped.
        if (!upload_vertices(c, p, chunk, stride, 140)) break;
        bind_pool_vertices(c, 0, stride);
        c->d3d_context->DrawIndexed(chunk + chunk / 2, 0, 0);
        p += uint64_t(chunk) * stride;
        done += chunk;
    }
    set_pool_key(c, 0);
}

// The shared fan indices turn the fan into a triangle list: 5 vertices make 3 triangles, drawn
// with 9 indices.
void cgs_device_context::draw_fan_up(cgs_device_context* c, const void* vertices, uint32_t count, uint32_t stride)
{
    if (!fan_fits(count) || !ready(c)) return;
    count_draw(c, count - 2);
    set_topology(c, kTriangleList);
    bind_shape(c, IB_FAN);
    set_pool_key(c, 0);
    dirty_update(c);
    if (!upload_vertices(c, vertices, count, stride, 170)) return;
    bind_pool_vertices(c, 0, stride);
    c->d3d_context->DrawIndexed(3 * (count - 2), 0, 0);
}

// Reads exactly four vertices and draws them as a two-triangle strip, counted as one primitive.
// Their order must suit the shared rectangle indices.
void cgs_device_context::draw_rect_up(cgs_device_context* c, const void* vertices, uint32_t stride)
{
    if (!ready(c)) return;
    count_draw(c, 1);
    set_topology(c, kTriangleStrip);
    bind_shape(c, IB_RECT);
    set_pool_key(c, 0);
    dirty_update(c);
    if (!upload_vertices(c, vertices, 4, stride, 190)) return;
    bind_pool_vertices(c, 0, stride);
    c->d3d_context->DrawIndexed(4, 0, 0);
}

// Returns pool memory for the caller to fill with count x stride bytes, or null. The buffer stays
// mapped and locked until end_fan_up, so keep the span short and make no other pool upload in
// between. The draw is counted here, and end_fan_up does not count it again.
void* cgs_device_context::begin_fan_up(cgs_device_context* c, uint32_t count, uint32_t stride)
{
    if (!fan_fits(count) || !ready(c)) return nullptr;
    count_draw(c, count - 2);
    set_topology(c, kTriangleList);
    return cgs_up_pool::alloc_vertices(c->up_pool, c, count, stride);
}

// Takes no 768-vertex limit: the run is reserved in one piece and end_quads_up splits the drawing.
// All of it must therefore fit into one reservation.
void* cgs_device_context::begin_quads_up(cgs_device_context* c, uint32_t count, uint32_t stride)
{
    if (!ready(c)) return nullptr;
    count_draw(c, count / 4);
    set_topology(c, kTriangleList);
    return cgs_up_pool::alloc_vertices(c->up_pool, c, count, stride);
}

void* cgs_device_context::begin_rect_up(cgs_device_context* c, uint32_t stride)
{
    if (!ready(c)) return nullptr;
    count_draw(c, 1);
    set_topology(c, kTriangleStrip);
    // Room for exactly four vertices, to be finished with end_rect_up, which draws four indices.
    return cgs_up_pool::alloc_vertices(c->up_pool, c, 4, stride);
}

// Draws the reserved vertices unindexed with whatever topology the context currently has. Unlike
// the shaped end methods it counts the draw itself, using the vertex count recorded by the pool.
void cgs_device_context::end_up(cgs_device_context* c)
{
    cgs_up_pool* pool = close_and_bind(c, -1);
    if (!pool) return;
    count_draw(c, primitives(c->topology, pool->last_vertex_count));
    c->d3d_context->Draw(pool->last_vertex_count, 0);
}

void cgs_device_context::end_fan_up(cgs_device_context* c)
{
    cgs_up_pool* pool = close_and_bind(c, IB_FAN);
    if (!pool) return;
    const uint32_t n = pool->last_vertex_count;
    // The guard keeps n - 2 from wrapping when fewer than two vertices were reserved; the draw
    // then has zero indices.
    c->d3d_context->DrawIndexed(n > 2 ? 3 * (n - 2) : 0, 0, 0);
}

void cgs_device_context::end_quads_up(cgs_device_context* c)
{
    if (cgs_up_pool* pool = close_and_bind(c, IB_QUAD)) draw_quad_chunks(c, pool->last_vertex_count);
}

void cgs_device_context::end_rect_up(cgs_device_context* c)
{
    // The returned pool serves just as a sign that the context can draw, as the index count is
    // fixed.
    if (close_and_bind(c, IB_RECT)) c->d3d_context->DrawIndexed(4, 0, 0);
}

}  // namespace qel
