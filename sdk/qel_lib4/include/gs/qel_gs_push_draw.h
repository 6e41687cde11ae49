// Push draw: small pieces of debug geometry collected into two CPU-side batches of the
// device context (triangles and lines), each drawn with one draw call when it fills up, when
// its key changes or when its outermost user closes it.
//
// Batch key: bits 0-15 vertex shader handle, 16-31 pixel shader handle, 32-47 vertex stride
// in bytes, 48-63 texture handle for pixel-shader slot 0 (0 leaves the textures alone).
#pragma once

#include <cstdint>

#include "gs/qel_gs_context.h"

namespace qel {

namespace gs {
constexpr uint64_t push_draw_key(uint32_t vs, uint32_t ps, uint32_t stride, uint32_t texture = 0)
{
    return uint64_t(vs & 0xFFFF) | uint64_t(ps & 0xFFFF) << 16 | uint64_t(stride & 0xFFFF) << 32 |
           uint64_t(texture & 0xFFFF) << 48;
}
}  // namespace gs

// Every operation works on the batches of the device context; vertices are arrays of the
// batch's stride, indices 16-bit (the vertex count of the indexed forms is not used).
class cgs_push_draw {
public:
    static void begin_triangles(cgs_device_context* context, uint64_t key);
    static void end_triangles(cgs_device_context* context);
    static void push_triangles(cgs_device_context* context, const void* vertices, uint32_t count);
    static void push_triangles_indexed(cgs_device_context* context, const void* vertices, uint32_t vertex_count,
                                       const uint16_t* indices, uint32_t index_count);
    static void push_triangle_strip(cgs_device_context* context, const void* vertices, uint32_t count);
    static void push_triangle_strip_indexed(cgs_device_context* context, const void* vertices,
                                            uint32_t vertex_count, const uint16_t* indices, uint32_t index_count);
    static void push_quads(cgs_device_context* context, const void* vertices, uint32_t count);
    static void push_quads_indexed(cgs_device_context* context, const void* vertices, uint32_t vertex_count,
                                   const uint16_t* indices, uint32_t index_count);
    static void begin_lines(cgs_device_context* context, uint64_t key);
    static void end_lines(cgs_device_context* context);
    static void push_lines(cgs_device_context* context, const void* vertices, uint32_t count);
    static void push_lines_indexed(cgs_device_context* context, const void* vertices, uint32_t vertex_count,
                                   const uint16_t* indices, uint32_t index_count);
    static void push_line_strip(cgs_device_context* context, const void* vertices, uint32_t count);
    static void push_line_strip_indexed(cgs_device_context* context, const void* vertices, uint32_t vertex_count,
                                        const uint16_t* indices, uint32_t index_count);
    // The world matrix (row-major 4x4) of everything flushed afterwards.
    static void set_matrix(cgs_device_context* context, const float matrix[16]);
};

}  // namespace qel
