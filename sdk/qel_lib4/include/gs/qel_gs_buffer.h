// Buffers of the graphics library: the device record every SDK buffer embeds, vertex, index
// and constant buffers, the per-frame upload pool and the device context's constant-buffer
// pool.
//
// Buffer descriptor word (the kind): bits 0-2 usage (0 default, 1 immutable, 2 dynamic, 3
// staging), 3 CPU write, 4 CPU read, 8-15 bind flags, 16-26 element stride - 1, 27-30 view
// kind (0 structured, 1 raw, 8 typed), 31 draw-indirect arguments; read as a whole, bits 28-31
// are the statistics bucket. Kind 59 (0x3B) is a staging buffer.
//
// Byte sizes are 64-bit at the interface; a size past 32 bits is refused like any other
// invalid size.
#pragma once

#include <cstdint>

#include "platform/kovra_d3d11.h"
#include "sl/qel_sl_lock.h"

namespace qel {

class cgs_device_context;

struct gs_buffer_resource {
    ID3D11UnorderedAccessView* uav;
    ID3D11ShaderResourceView* srv;
    ID3D11Buffer* buffer;
    uint32_t byte_width;
    uint32_t descriptor;

    // Checked creators; E_INVALIDARG (after a debug break) when a check fails.
    static HRESULT create_vertex(gs_buffer_resource* r, const void* data, uint64_t size, uint32_t descriptor,
                                 uint32_t extra);
    static HRESULT create_index(gs_buffer_resource* r, const void* data, uint64_t size, uint32_t descriptor,
                                uint32_t extra);
    static HRESULT create_vertex_index(gs_buffer_resource* r, const void* data, uint64_t size, uint32_t descriptor,
                                       uint32_t extra);
    static HRESULT create_constant(gs_buffer_resource* r, const void* data, uint64_t size, uint32_t descriptor,
                                   uint32_t extra);
    static HRESULT create_staging(gs_buffer_resource* r, const void* data, uint64_t size, uint32_t descriptor);
    // The device buffer of count elements of stride bytes (checks of the common path).
    static HRESULT create(gs_buffer_resource* r, const void* data, uint64_t count, uint32_t stride, uint32_t descriptor);
    // Gives back the views and the buffer (every reference) and clears the record.
    static void release_views(gs_buffer_resource* r);

    // Unordered-access buffers (the bind word needs bit 15) with their views: structured,
    // append and counter buffers of count elements of size bytes (a multiple of 4, at most
    // 2048), typed buffers of a format descriptor, raw buffers of size bytes (extra bit 31
    // draw-indirect arguments). E_INVALIDARG (after a debug break) when a check fails.
    static HRESULT create_structured(gs_buffer_resource* r, const void* data, uint32_t count, uint32_t size,
                                     uint32_t bind, uint32_t extra);
    static HRESULT create_append(gs_buffer_resource* r, const void* data, uint32_t count, uint32_t size,
                                 uint32_t bind, uint32_t extra);
    static HRESULT create_counter(gs_buffer_resource* r, const void* data, uint32_t count, uint32_t size,
                                  uint32_t bind, uint32_t extra);
    static HRESULT create_typed(gs_buffer_resource* r, const void* data, uint32_t format, uint32_t count,
                                uint32_t bind, uint32_t extra);
    static HRESULT create_raw(gs_buffer_resource* r, const void* data, uint64_t size, uint32_t bind, uint32_t flags);
    // The views of the buffer by the flags word's bind bits and kind.
    static HRESULT create_views(gs_buffer_resource* r, uint32_t first, uint32_t count, uint32_t format,
                                uint32_t flags);
};
static_assert(sizeof(gs_buffer_resource) == 32);

class alignas(16) cgs_vb {
public:
    int32_t ref_count;
    spinlock_t lock;
    uint32_t kind;
    uint32_t byte_size;
    uint64_t self;  // own address, update counter in bits 48-63
    gs_buffer_resource* resource;
    uint64_t fvf;
    uint32_t count;
    uint32_t stride;
    gs_buffer_resource record;
    uint64_t reserved_0;
    int32_t reserved_minus_one;
    uint32_t reserved_1;

    static int32_t release(cgs_vb* vb);
    static int32_t add_ref(cgs_vb* vb);
    static void set_debug_name(cgs_vb* vb, const char* name);
};

class alignas(16) cgs_ib {
public:
    int32_t ref_count;
    spinlock_t lock;
    uint32_t kind;
    uint32_t byte_size;
    uint64_t self;
    gs_buffer_resource* resource;
    uint32_t count;
    int32_t reserved_minus_one;
    uint64_t reserved_0;
    gs_buffer_resource record;

    static int32_t release(cgs_ib* ib);
    static int32_t add_ref(cgs_ib* ib);
    static void set_debug_name(cgs_ib* ib, const char* name);
};

class alignas(16) cgs_cb {
public:
    int32_t ref_count;
    spinlock_t lock;
    uint32_t kind;
    uint32_t byte_size;
    uint64_t self;
    gs_buffer_resource* resource;
    gs_buffer_resource record;
    uint32_t reserved_0;
    uint32_t extra;  // bit 17 not counted, bits 28-31 statistics bucket
    uint16_t uses;   // pooled uploads
    uint16_t invalid;

    static HRESULT initialize(cgs_cb* cb, uint64_t size, uint32_t kind, uint32_t extra, const void* data,
                              const char* name);
    static int32_t release(cgs_cb* cb);
    // The device record; reported for a staging buffer.
    static gs_buffer_resource* get_buffer(cgs_cb* cb);
    // Raises the update counter in the self word's top 16 bits.
    void touch() { self += uint64_t(1) << 48; }
};

// Per-frame ring of a dynamic vertex buffer and a dynamic index buffer.
class alignas(16) cgs_up_pool {
public:
    uint32_t vertex_size;
    uint32_t index_size;
    uint32_t vertex_used;
    uint32_t index_used;
    uint32_t last_stride;
    uint32_t last_vertex_count;
    uint32_t last_vertex_offset;
    uint32_t last_index_count;
    uint32_t last_index_offset;
    int32_t vertex_frame;
    int32_t index_frame;
    uint64_t link;
    cgs_vb* vb;
    cgs_ib* ib;
    void* shadow;
    void* shadow_half;

    // Sizes rounded up to 64 bytes; 0 makes no buffer of that kind. Null without memory or
    // with a size past 32 bits.
    static cgs_up_pool* create(uint64_t vertex_bytes, uint64_t index_bytes);
    static HRESULT initialize(cgs_up_pool* pool, uint64_t vertex_bytes, uint64_t index_bytes, uint32_t shadow);
    static void clear(cgs_up_pool* pool);
    static void destroy(cgs_up_pool* pool);
    // Write pointers into the mapped buffer (left mapped with its lock held; the caller
    // copies, unmaps through the context and unlocks), or null.
    static void* alloc_vertices(cgs_up_pool* pool, cgs_device_context* context, uint64_t count, uint64_t stride);
    static void* alloc_indices(cgs_up_pool* pool, cgs_device_context* context, uint64_t count);
};

// Pooled dynamic constant buffers of one context: range x lane (96) x bucket (32).
class cgs_cb_pool {
public:
    uint64_t link;
    uint32_t count;
    uint32_t reserved;
    cgs_cb* table[3][96][32];

    static void init(cgs_cb_pool* pool);
    static void release_all(cgs_cb_pool* pool);
    // The buffer for a lane (0-95) and row count (1-800), made on first use; null (after the
    // check) outside those ranges or when it cannot be made.
    static cgs_cb* get(cgs_cb_pool* pool, uint32_t lane, uint32_t rows);
    // The rounded row count of a request (0 outside 1-800).
    static uint32_t bucket_rows(uint32_t rows);
};

namespace gs {

cgs_vb* vb_create(uint64_t fvf, uint64_t count, uint32_t kind, uint32_t extra, const void* data, const char* name);
cgs_ib* ib_create(uint64_t count, uint32_t kind, uint32_t extra, const void* data, const char* name);
cgs_cb* cb_create(uint64_t size, uint32_t kind, uint32_t extra, const void* data, const char* name);

// Lock-free tagged stacks of the state record (low 48 bits the top, high 16 a counter); an
// element links through the 64-bit word at link_offset.
void free_list_push(uint64_t* list, void* element, uint32_t link_offset);
void* free_list_pop(uint64_t* list, uint32_t link_offset);

}  // namespace gs
}  // namespace qel
