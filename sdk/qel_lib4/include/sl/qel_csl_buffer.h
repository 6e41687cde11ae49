// SDK load buffers: a reference-counted block holding the whole contents of one file.
// Only what the compressed-container functions use is declared so far: the leading fields
// of the buffer, making a buffer around a new block, and releasing it.
#pragma once

#include <cstdint>

#include "sl/qel_sl.h"

namespace qel {

class isl_allocator;

// The load buffer's data fields (the buffer itself, with its deleting destructor and its
// load state, is not built yet).
class csl_buffer {
public:
    uint32_t size;             // bytes of data
    int32_t reference_count;   // 1 at creation
    uint32_t flags;            // load flags
    uint32_t result;           // 0 loading, 1 loaded, 2 failed
    char* name;                // the copy of the path behind the data, or null
    void* data;                // owned by the buffer, freed through its allocator
    isl_allocator* allocator;  // for the data
};

namespace sl {

// A loaded buffer around a new block of `size` bytes (alignment from the low 16 bits of
// the flags, zero-filled with 0x8000000), or null.
csl_buffer* buffer_create(uint32_t size, uint32_t flags, isl_allocator* allocator);
// Drops one reference; the remaining count, 0 when the buffer was destroyed.
int32_t buffer_release(csl_buffer* buffer);

}  // namespace sl
}  // namespace qel
