// Read-write buffers: reference-counted buffers that shaders read through a shader-resource
// view and, for most kinds, write through an unordered-access view.
#pragma once

#include <cstdint>

#include "gs/qel_gs_buffer.h"

namespace qel {

namespace gs {
// Kind codes ("RW" in the high 16 bits).
constexpr uint32_t kRwbStructured = 0x52570000;  // structured, or typed with the typed flag
constexpr uint32_t kRwbCounter = 0x52570001;
constexpr uint32_t kRwbAppend = 0x52570002;
constexpr uint32_t kRwbRaw = 0x52570003;
constexpr uint32_t kRwbStaging = 0x52570004;
constexpr uint32_t kRwbVertex = 0x52570005;    // typed or raw, also a vertex buffer
constexpr uint32_t kRwbReadOnly = 0x52570006;  // immutable, shader-resource view only
// Creation flags.
constexpr uint32_t kRwbTyped = 0x1;          // the stride argument is a format descriptor
constexpr uint32_t kRwbDrawIndirect = 0x8;   // draw-indirect arguments (raw kinds)
}  // namespace gs

class alignas(16) cgs_rwb {
public:
    int32_t refcount;
    rwspinlock_t lock;
    uint32_t kind;
    uint32_t byte_size;
    uint64_t key;
    gs_buffer_resource* resource;
    uint32_t count;
    uint32_t stride;
    uint32_t flags;
    int32_t reserved_minus_one;
    gs_buffer_resource record;

    // The new count.
    static int32_t add_ref(cgs_rwb* rwb);
    // The remaining count; 1 when the release was queued for the release thread.
    static int32_t release(cgs_rwb* rwb);
};

namespace gs {
// The element size of one of the 14 typed formats; 0 for any other descriptor.
uint32_t rwb_format_size(uint32_t format);
// count elements of stride bytes (or of a typed format); one reference; null on failure.
cgs_rwb* rwb_create(uint32_t count, uint32_t stride, uint32_t kind, uint32_t flags, const void* data,
                    const char* name);
}  // namespace gs

}  // namespace qel
