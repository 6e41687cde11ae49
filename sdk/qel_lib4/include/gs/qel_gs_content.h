// Utilities of the SDK's content objects and of the device source that the content loaders
// lean on: the run-time block size of a mesh, the 4-byte self-relative pointer, subtree
// sizes of depth-first node arrays and the byte order of vertex arrays.
#pragma once

#include <cstdint>

namespace qel {

class cgs_mesh {
public:
    // Bytes of a mesh's run-time block from its "GSGM" header (at least 256 bytes), the
    // second header (or null) and the creation flags; 0 when the size does not fit 32 bits.
    static uint64_t compute_size(const void* header, const void* second_header, uint32_t flags);
};

// A self-relative pointer: the distance from the field to its target in units of 4 bytes.
struct t_relative_ptr {
    int32_t offset;
    // Reports a target that is not 4-byte aligned or lies in another memory class (stack or
    // not); a distance that does not fit 32 bits is reported and nothing is stored.
    void set(const void* target);
};

namespace gs {

// A node of a depth-first node array (64 bytes).
struct node_t {
    uint16_t index;
    uint16_t sibling;  // 0xFFFF none
    uint16_t child;    // 0xFFFF none
    uint16_t block;
    uint8_t data[56];
};
static_assert(sizeof(node_t) == 64);

// The number of nodes in the subtree of node `index` of an array of `count` nodes, following
// only links to higher indices inside the array; 0 for an index outside it.
uint32_t node_subtree_size(const node_t* nodes, uint32_t count, uint32_t index);

// The bytes of one vertex that the byte-order conversion below walks for the FVF word.
uint32_t fvf_swap_bytes(uint64_t fvf);

// Swaps the byte order of `count` vertices of the given FVF word in place when the two
// platforms differ in endianness (1, 2, 3 and 6 are big-endian).
void fvf_swap_vertices(void* vertices, uint64_t fvf, uint32_t count, uint32_t source_platform,
                       uint32_t destination_platform);

}  // namespace gs
}  // namespace qel
