// The game's static vertex data in GL buffer objects: the flip vertex buffer with up to three
// slots, plain vertex and index buffer names with running byte counts, and the vertex size of
// the mesh files' component flags.
#pragma once

#include <cstdint>

struct VertexBuffer {
    uint32_t flip_count_;  // 0 when empty, else 1-3
    uint32_t names_[3];    // every used slot holds the same name
    uint32_t current_;
    uint32_t target_;  // GL_ARRAY_BUFFER

    // No buffers, slot 0, target GL_ARRAY_BUFFER.
    void init();
    // size bytes of data in one buffer name shared by num_flip slots, with the vertex formats
    // of the component flags; 0, or -1 with the buffer left empty.
    int32_t create(uint32_t size, const void* data, uint32_t num_flip, uint32_t flags);
    // free_vertex_buffer of this buffer.
    void release();
    // The next slot, back to 0 at the flip count.
    void flip();
    // The name of the current slot; 0 when the slot is not below the flip count.
    uint32_t current_name() const;
    uint32_t name(uint32_t slot) const;
    uint32_t flip_count() const;
    uint32_t target() const;
    // The storage bytes of slot 0's name (0 without one); the array-buffer binding is kept.
    int32_t get_size() const;
};

// Plain buffer names; 0 when the name cannot be made.
uint32_t create_vertex_buffer(uint32_t size, const void* data);
uint32_t create_index_buffer(uint32_t size, const void* data);
// Deletes the buffer's GL buffer and empties it.
void free_vertex_buffer(VertexBuffer& buffer);
void free_vertex_buffer(uint32_t name);
void free_index_buffer(uint32_t name);
// The vertex bytes held and their peak, each written when asked for; the held bytes.
int32_t get_vertex_buffer_bytes(int32_t* held, int32_t* peak);
// Bytes of one vertex of a component flag word.
uint32_t vertex_size_from_flags(uint32_t flags);
