// The game's vertex data in GL buffer objects: a handle of up to three flip slots.
#pragma once

#include <cstdint>

struct VertexBuffer {
    uint32_t flip_count;
    uint32_t names[3];
    uint32_t current;
    uint32_t target;

    // No buffers, slot 0, target GL_ARRAY_BUFFER.
    void init();
    // free_vertex_buffer of this buffer.
    void release();
    // The next slot, back to 0 at the flip count.
    void flip();
    // The name of the current slot; 0 when the slot is not below the flip count.
    uint32_t current_name() const;
};

// Deletes the buffer's GL buffers.
void free_vertex_buffer(VertexBuffer& buffer);
