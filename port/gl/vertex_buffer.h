// The game's vertex buffers over GL buffer objects (up to three flip slots sharing one name),
// and the plain element buffers.
#pragma once

#include <cstdint>

struct VertexBuffer {
    uint32_t num_flip;  // 0 when empty, else 1 to 3
    uint32_t names[3];  // every used slot holds the same name
    uint32_t current;
    uint32_t target;

    void init();
    // 0, or -1 with a message for size 0 or flips outside 1 to 3.
    int32_t create(int32_t size, const void* data, uint32_t flips, uint32_t vertex_format);
    void release();
    void flip();
    uint32_t current_name() const;
    uint32_t flip_count() const { return num_flip; }
    // Bytes of slot 0's buffer, 0 without one.
    int32_t get_size() const;
};
static_assert(sizeof(VertexBuffer) == 24);

// Deletes the buffer's GL buffers.
void free_vertex_buffer(VertexBuffer& buffer);

// An element buffer holding size bytes of data; 0 after a GL error.
uint32_t create_index_buffer(int32_t size, const void* data);
void free_index_buffer(uint32_t name);
