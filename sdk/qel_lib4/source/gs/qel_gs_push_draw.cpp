// Push draw: debug geometry collected in the device context's triangle and line batches,
// staged in the upload pool's two CPU areas and drawn through draw_up one batch at a time.
//
// Every push writes whole primitives (3 vertices for triangles, 2 for lines). A primitive that
// names a vertex at or past the caller's vertex count is skipped, strips too short for one
// primitive push nothing, and what does not fit an empty batch is dropped after its ASSERT.
#include <cstring>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_push_draw.h"
#include "gs/vemo.h"
#include "sl/qel_sl_log.h"

namespace qel {
namespace {

constexpr const char* kPushPath = "sdk/qel_lib4/source/gs/qel_gs_push_draw";
constexpr uint32_t kTopologyLines = 2, kTopologyTriangles = 4;

using ctx = cgs_device_context;

uint32_t stride_of(uint64_t key) { return uint32_t(key >> 32) & 0xFFFF; }

bool is_triangles(const ctx* c, const gs::push_batch_t* b) { return b == &c->push_triangles; }

// The start of a batch's staging area (null when the pool keeps none).
uint8_t* staging(const ctx* c, const gs::push_batch_t* b)
{
    if (!c->up_pool) return nullptr;
    return static_cast<uint8_t*>(is_triangles(c, b) ? c->up_pool->shadow : c->up_pool->shadow_half);
}

void flush(ctx* c, gs::push_batch_t* b)
{
    if (b->count == 0) return;
    c->vs_id = uint16_t(b->key);
    c->gts_id = 0;
    c->ps_id = uint16_t(b->key >> 16);
    c->vertex_format = nullptr;
    c->dirty[0] |= 0xF0;
    if (const uint32_t texture = uint32_t(b->key >> 48)) ctx::set_texture(c, texture, 0);
    const uint32_t topology = is_triangles(c, b) ? kTopologyTriangles : kTopologyLines;
    if (c->topology != topology) {
        c->topology = topology;
        c->d3d_context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY(topology));
    }
    ctx::draw_up(c, staging(c, b), b->count, stride_of(b->key));
    b->count = 0;
    b->write_ptr = staging(c, b);
}

void begin(ctx* c, gs::push_batch_t* b, uint64_t key)
{
    if (key == b->key) {
        ++b->nesting;
        return;
    }
    const uint32_t stride = stride_of(key);
    if (stride == 0) {
        // The capacity divides by the stride: such a key opens nothing.
        sl::check_failed(sl::check_kind::ASSERT, kPushPath, 52);
        return;
    }
    flush(c, b);
    b->key = key;
    b->write_ptr = staging(c, b);
    b->capacity = b->write_ptr ? c->up_pool->vertex_size / stride : 0;
    ++b->nesting;
    b->count = 0;
}

void end(ctx* c, gs::push_batch_t* b)
{
    if (b->nesting <= 0) return;
    if (--b->nesting == 0) {
        flush(c, b);
        b->key = 0;
    }
}

// Writes the primitives a push produces: `n` vertices at most, in primitives of `size`
// vertices handed out by `produce(emit)`, where emit(vertex indices) answers false once the
// batch is full.
template <class Produce>
void push(ctx* c, gs::push_batch_t* b, uint32_t n, uint32_t size, const void* vertices, uint32_t vertex_count,
          Produce produce)
{
    if (n == 0 || b->key == 0 || !b->write_ptr) return;
    if (b->capacity < n + b->count) flush(c, b);
    if (b->capacity < n) sl::check_failed(sl::check_kind::ASSERT, kPushPath, 93);
    const uint32_t stride = stride_of(b->key);
    const auto* base = static_cast<const uint8_t*>(vertices);
    auto emit = [&](const uint32_t* at) {
        for (uint32_t i = 0; i < size; ++i)
            if (at[i] >= vertex_count) return true;  // skipped
        if (b->capacity - b->count < size) return false;
        for (uint32_t i = 0; i < size; ++i) {
            std::memcpy(b->write_ptr, base + uint64_t(at[i]) * stride, stride);
            b->write_ptr += stride;
        }
        b->count += size;
        return true;
    };
    produce(emit);
}

// Primitives of a list: consecutive groups of `size` positions.
template <class Index>
void list(ctx* c, gs::push_batch_t* b, uint32_t size, const void* v, uint32_t vertex_count, uint32_t count,
          Index index)
{
    const uint32_t whole = count / size * size;
    push(c, b, whole, size, v, vertex_count, [&](auto&& emit) {
        for (uint32_t i = 0; i < whole; i += size) {
            uint32_t at[3] = {};
            for (uint32_t k = 0; k < size; ++k) at[k] = index(i + k);
            if (!emit(at)) return;
        }
    });
}

template <class Index>
void triangle_strip(ctx* c, const void* v, uint32_t vertex_count, uint32_t count, Index index)
{
    if (count < 3) return;
    push(c, &c->push_triangles, 3 * (count - 2), 3, v, vertex_count, [&](auto&& emit) {
        for (uint32_t i = 2; i < count; ++i) {
            // Odd triangles swap their last two corners so that all keep the strip's winding.
            const uint32_t at[3] = {index(i - 2), index(i & 1 ? i : i - 1), index(i & 1 ? i - 1 : i)};
            if (!emit(at)) return;
        }
    });
}

template <class Index>
void quads(ctx* c, const void* v, uint32_t vertex_count, uint32_t count, Index index)
{
    const uint32_t whole = count / 4 * 4;
    push(c, &c->push_triangles, whole + whole / 2, 3, v, vertex_count, [&](auto&& emit) {
        for (uint32_t i = 0; i < whole; i += 4) {
            const uint32_t a = index(i), b = index(i + 1), cc = index(i + 2), d = index(i + 3);
            const uint32_t first[3] = {a, b, cc}, second[3] = {cc, d, a};
            if (!emit(first) || !emit(second)) return;
        }
    });
}

template <class Index>
void line_strip(ctx* c, const void* v, uint32_t vertex_count, uint32_t count, Index index)
{
    if (count < 2) return;
    push(c, &c->push_lines, 2 * (count - 1), 2, v, vertex_count, [&](auto&& emit) {
        for (uint32_t i = 0; i + 1 < count; ++i) {
            const uint32_t at[2] = {index(i), index(i + 1)};
            if (!emit(at)) return;
        }
    });
}

auto direct() { return [](uint32_t i) { return i; }; }
auto through(const uint16_t* indices) { return [indices](uint32_t i) { return uint32_t(indices[i]); }; }

}  // namespace

void cgs_push_draw::begin_triangles(ctx* c, uint64_t key) { begin(c, &c->push_triangles, key); }
void cgs_push_draw::end_triangles(ctx* c) { end(c, &c->push_triangles); }
void cgs_push_draw::begin_lines(ctx* c, uint64_t key) { begin(c, &c->push_lines, key); }
void cgs_push_draw::end_lines(ctx* c) { end(c, &c->push_lines); }

void cgs_push_draw::push_triangles(ctx* c, const void* vertices, uint32_t count)
{
    list(c, &c->push_triangles, 3, vertices, count, count, direct());
}

void cgs_push_draw::push_triangles_indexed(ctx* c, const void* vertices, uint32_t vertex_count,
                                           const uint16_t* indices, uint32_t index_count)
{
    list(c, &c->push_triangles, 3, vertices, vertex_count, index_count, through(indices));
}

void cgs_push_draw::push_triangle_strip(ctx* c, const void* vertices, uint32_t count)
{
    triangle_strip(c, vertices, count, count, direct());
}

void cgs_push_draw::push_triangle_strip_indexed(ctx* c, const void* vertices, uint32_t vertex_count,
                                                const uint16_t* indices, uint32_t index_count)
{
    triangle_strip(c, vertices, vertex_count, index_count, through(indices));
}

void cgs_push_draw::push_quads(ctx* c, const void* vertices, uint32_t count)
{
    quads(c, vertices, count, count, direct());
}

void cgs_push_draw::push_quads_indexed(ctx* c, const void* vertices, uint32_t vertex_count, const uint16_t* indices,
                                       uint32_t index_count)
{
    quads(c, vertices, vertex_count, index_count, through(indices));
}

void cgs_push_draw::push_lines(ctx* c, const void* vertices, uint32_t count)
{
    list(c, &c->push_lines, 2, vertices, count, count, direct());
}

void cgs_push_draw::push_lines_indexed(ctx* c, const void* vertices, uint32_t vertex_count, const uint16_t* indices,
                                       uint32_t index_count)
{
    list(c, &c->push_lines, 2, vertices, vertex_count, index_count, through(indices));
}

void cgs_push_draw::push_line_strip(ctx* c, const void* vertices, uint32_t count)
{
    line_strip(c, vertices, count, count, direct());
}

void cgs_push_draw::push_line_strip_indexed(ctx* c, const void* vertices, uint32_t vertex_count,
                                            const uint16_t* indices, uint32_t index_count)
{
    line_strip(c, vertices, vertex_count, index_count, through(indices));
}

void cgs_push_draw::set_matrix(ctx* c, const float matrix[16])
{
    gs::uniform_record_t* r = c->uniforms;
    if (!r) return;
    // What the batches hold was pushed under the matrix now in place: it is drawn with it
    // before a different one takes over. The batches stay open.
    if (std::memcmp(r->world, matrix, sizeof r->world) != 0) {
        flush(c, &c->push_triangles);
        flush(c, &c->push_lines);
    }
    std::memcpy(r->world, matrix, sizeof r->world);
    float rows[12];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) rows[j * 4 + i] = matrix[i * 4 + j];
    gs::uniform_write_rows3(r, gs::kBlockMatrixTable, rows);
}

}  // namespace qel
