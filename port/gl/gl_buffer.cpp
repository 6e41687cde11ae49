// Buffer objects: 5000 records in the context, their names and four binding targets, storage
// in SDK vertex and index buffers (array and element buffers) or in plain memory (pixel
// buffers), sub-data updates, mapping, and the vertex layouts of array buffers. All memory the
// layer takes for buffers comes from the graphics library's allocator.
#include <cstring>

#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_context.h"
#include "gs/qel_gs_state.h"
#include "gs/qel_gs_vertex.h"
#include "gs/vemo.h"
#include "port/gl/gl_internal.h"
#include "port/gl/ktgl.h"
#include "sl/qel_sl_log.h"

namespace {


int32_t target_index(uint32_t target)
{
    switch (target) {
    case GL_ARRAY_BUFFER: return KTGL_BIND_ARRAY;
    case GL_ELEMENT_ARRAY_BUFFER: return KTGL_BIND_ELEMENT;
    case GL_PIXEL_PACK_BUFFER: return KTGL_BIND_PIXEL_PACK;
    case GL_PIXEL_UNPACK_BUFFER: return KTGL_BIND_PIXEL_UNPACK;
    default: return -1;
    }
}

KtglBuffer* bound(uint32_t target, int32_t* index = nullptr)
{
    KtglContext* gl = ktgl_current();
    const int32_t t = target_index(target);
    if (index) *index = t;
    return gl && t >= 0 ? gl->buffers.bound[t] : nullptr;
}

void release_formats(KtglBuffer* r)
{
    for (auto& pair : r->layout_formats)
        for (qel::cgs_vf*& f : pair) {
            if (f) qel::cgs_vf::release(f);
            f = nullptr;
        }
    if (r->two_stream_format) qel::cgs_vf::release(r->two_stream_format);
    r->two_stream_format = nullptr;
}

// The storage, formats and memory of a record (the record itself is kept).
void release_record(KtglBuffer* r)
{
    if (r->vertex_buffer) qel::cgs_vb::release(r->vertex_buffer);
    if (r->index_buffer) qel::cgs_ib::release(r->index_buffer);
    r->vertex_buffer = nullptr;
    r->index_buffer = nullptr;
    release_formats(r);
    qel::gs::free(r->memory);
    qel::gs::free(r->shadow);
    qel::gs::free(r->map_block);
    r->memory = r->shadow = r->map_block = nullptr;
}

void zero_record(KtglBuffer* r)
{
    release_record(r);
    std::memset(static_cast<void*>(r), 0, sizeof *r);
}

// UpdateSubresource of an SDK buffer under its lock: bytes offset..offset + size, or the
// whole buffer for size 0.
void device_update(qel::spinlock_t* lock, uint32_t kind, qel::gs_buffer_resource* resource, uint32_t offset,
                   uint32_t size, const void* data)
{
    KtglContext* gl = ktgl_current();
    qel::cgs_device_context* c = gl ? gl->device_context : nullptr;
    if (!c || !c->d3d_context || !resource || !resource->buffer) return;
    lock->lock();
    // Only updatable buffers, and constant buffers only as a whole.
    if (!(kind & 0x20) || ((kind & 0x400) && size)) {
        vemo::debug_break();
    } else {
        const D3D11_BOX box{offset, 0, 0, offset + size, 1, 1};
        c->d3d_context->UpdateSubresource(resource->buffer, 0, size ? &box : nullptr, data, 0, 0);
    }
    lock->unlock();
}

void update_vertex_buffer(qel::cgs_vb* vb, uint32_t offset, uint32_t size, const void* data)
{
    if (vb) device_update(&vb->lock, vb->kind, vb->resource, offset, size, data);
}

// A shadow of `size` bytes holding data (zeros past it, or all zeros without data).
void* make_shadow(uint32_t size, const void* data, uint32_t data_size)
{
    void* shadow = qel::gs::alloc(size ? size : 1);
    if (!shadow) return nullptr;
    std::memset(shadow, 0, size);
    if (data) std::memcpy(shadow, data, data_size < size ? data_size : size);
    return shadow;
}

// ---- vertex layouts ----

struct AttributeSlot {
    uint32_t bit;
    uint32_t size;
};
constexpr AttributeSlot kAttributes[] = {{0x1, 12},   {0x2, 12},   {0x4, 16},   {0x8, 12},    {0x10, 8},
                                         {0x20, 8},   {0x40, 8},   {0x80, 8},   {0x100, 16},  {0x200, 16},
                                         {0x400, 16}, {0x800, 16}, {0x1000, 16}};
constexpr uint32_t kTwoFloats = 0x3A1, kThreeFloats = 0x5A2, kFourFloats = 0x7A3;

uint32_t element(uint32_t semantic, uint32_t format, uint32_t offset, uint32_t slot = 0)
{
    return semantic | format << 7 | slot << 19 | (offset / 4) << 24;
}

struct Layout {
    uint32_t flags;
    uint32_t offset[13];
    bool has(uint32_t bit) const { return flags & bit; }
    uint32_t at(uint32_t bit) const { return offset[__builtin_ctz(bit)]; }
};

// Position, normal, tangent, two texture sets (a, b), colour, blend weights and indices,
// binormal; the count of elements written.
uint32_t base_elements(const Layout& l, uint32_t a, uint32_t b, qel::gs_vtx_element_t* e)
{
    uint32_t n = 0;
    if (l.has(0x1)) e[n++] = element(1, kThreeFloats, l.at(0x1));
    if (l.has(0x2)) e[n++] = element(13, kThreeFloats, l.at(0x2));
    if (l.has(0x4)) e[n++] = element(17, kFourFloats, l.at(0x4));
    if (l.has(0x10u << a)) e[n++] = element(33, kTwoFloats, l.at(0x10u << a));
    if (l.has(0x10u << b)) e[n++] = element(34, kTwoFloats, l.at(0x10u << b));
    // Without a colour the draw path's white vertex buffer in slot 3 gives COLOR0.
    e[n++] = l.has(0x100) ? element(25, kFourFloats, l.at(0x100)) : element(25, kFourFloats, 0, 3);
    if (l.has(0x400)) e[n++] = element(5, kFourFloats, l.at(0x400));
    if (l.has(0x800)) e[n++] = element(9, kFourFloats, l.at(0x800));
    if (l.has(0x1000)) e[n++] = element(21, kFourFloats, l.at(0x1000));
    return n;
}

}  // namespace

// ---- names ----

void KTGLtexture::gen_buffers(int32_t n, uint32_t* names)
{
    KtglContext* gl = ktgl_current();
    if (!gl || n <= 0 || !names) return;
    KtglBufferState& st = gl->buffers;
    const uint32_t start = st.hint < KTGL_BUFFER_MAX ? st.hint : 0;
    st.hint = 0;
    int32_t out = 0;
    uint32_t last = 0;
    // From the hint to the end, then the records below the hint, before giving up.
    for (uint32_t k = 0; k < KTGL_BUFFER_MAX && out < n; ++k) {
        const uint32_t i = (start + k) % KTGL_BUFFER_MAX;
        KtglBuffer* r = &st.records[i];
        if (r->flags & KTGL_BUFFER_ALLOCATED) continue;
        // A name bound and given storage without gen gives its storage back here.
        zero_record(r);
        r->flags = KTGL_BUFFER_ALLOCATED;
        names[out++] = i + 1;
        last = i;
    }
    if (out < n) {
        qel::sl::print("KTGLtexture::gen_buffers() can't gen buffer. KTGL_BUFFER_MAX=%d, n=%d\n", int(KTGL_BUFFER_MAX),
                       int(n));
        for (int32_t k = 0; k < out; ++k) std::memset(static_cast<void*>(&st.records[names[k] - 1]), 0, sizeof(KtglBuffer));
        for (int32_t k = 0; k < n; ++k) names[k] = 0;
        st.hint = 0;
        return;
    }
    for (uint32_t i = last + 1; i < KTGL_BUFFER_MAX; ++i) {
        if (!(st.records[i].flags & KTGL_BUFFER_ALLOCATED)) {
            st.hint = i;
            break;
        }
    }
}

void glDeleteBuffers(int32_t n, const uint32_t* names)
{
    KtglContext* gl = ktgl_current();
    if (!gl || !names) return;
    for (int32_t k = n - 1; k >= 0; --k) {
        const uint32_t name = names[k];
        if (name < 1 || name > KTGL_BUFFER_MAX) continue;
        // Records bound and filled without gen are freed too; bindings keep pointing here.
        zero_record(&gl->buffers.records[name - 1]);
    }
}

bool glIsBuffer(uint32_t name)
{
    KtglContext* gl = ktgl_current();
    return gl && name >= 1 && name <= KTGL_BUFFER_MAX && (gl->buffers.records[name - 1].flags & KTGL_BUFFER_ALLOCATED);
}

void glBindBuffer(uint32_t target, uint32_t name)
{
    KtglContext* gl = ktgl_current();
    const int32_t t = target_index(target);
    if (!gl || t < 0 || name > KTGL_BUFFER_MAX) return;
    KtglBuffer* r = name ? &gl->buffers.records[name - 1] : nullptr;
    gl->buffers.bound[t] = r;
    gl->buffers.last_bound = r;
}

// ---- storage ----

void glBufferData(uint32_t target, intptr_t size, const void* data, uint32_t)
{
    int32_t t;
    KtglBuffer* r = bound(target, &t);
    if (!r || size < 0 || uint64_t(size) > 0xFFFFFFFFull) return;
    const uint32_t bytes = uint32_t(size);
    if ((r->flags & KTGL_BUFFER_STORAGE) && r->size < bytes) {
        if (r->vertex_buffer) qel::cgs_vb::release(r->vertex_buffer);
        if (r->index_buffer) qel::cgs_ib::release(r->index_buffer);
        qel::gs::free(r->memory);
        r->vertex_buffer = nullptr;
        r->index_buffer = nullptr;
        r->memory = nullptr;
        r->flags &= ~KTGL_BUFFER_STORAGE;
    }
    // Storage of at least the size is kept as it is, contents and size.
    if (r->flags & KTGL_BUFFER_STORAGE) return;
    if (t == KTGL_BIND_ARRAY) {
        r->vertex_buffer = qel::gs::vb_create(0, bytes, 0x120, kGlObjectFlags, data, nullptr);
        // A shadow follows the storage's size (an upload of it reads the whole buffer).
        if (r->shadow) {
            qel::gs::free(r->shadow);
            r->shadow = make_shadow(bytes, data, bytes);
        }
    } else if (t == KTGL_BIND_ELEMENT) {
        r->index_buffer = qel::gs::ib_create(bytes / 2, 0x220, kGlObjectFlags, data, nullptr);
    } else {
        r->memory = qel::gs::alloc(bytes ? bytes : 1);
    }
    r->flags |= KTGL_BUFFER_STORAGE;
    r->size = bytes;
}

void glBufferSubData(uint32_t target, intptr_t offset, intptr_t size, const void* data)
{
    int32_t t;
    KtglBuffer* r = bound(target, &t);
    // Only bytes inside the storage: an empty or outlying range writes nothing.
    if (!r || !data || offset < 0 || size <= 0 || uint64_t(offset) + uint64_t(size) > r->size) return;
    const uint32_t o = uint32_t(offset), s = uint32_t(size);
    if (t == KTGL_BIND_ARRAY) {
        update_vertex_buffer(r->vertex_buffer, o, s, data);
    } else if (t == KTGL_BIND_ELEMENT) {
        if (r->index_buffer) device_update(&r->index_buffer->lock, r->index_buffer->kind, r->index_buffer->resource, o, s, data);
    } else if (r->memory) {
        std::memcpy(static_cast<uint8_t*>(r->memory) + o, data, s);
    }
}

void* glMapBuffer(uint32_t target, uint32_t)
{
    int32_t t;
    KtglBuffer* r = bound(target, &t);
    if (!r || (r->flags & KTGL_BUFFER_MAPPED)) return nullptr;
    void* p = nullptr;
    if (t == KTGL_BIND_ARRAY) {
        if (r->shadow) {
            p = r->shadow;
        } else if (r->vertex_buffer) {
            r->map_block = qel::gs::alloc(r->vertex_buffer->byte_size ? r->vertex_buffer->byte_size : 1);
            p = r->map_block;
        }
    } else if (t == KTGL_BIND_ELEMENT) {
        // Element buffers cannot be mapped.
        r->flags |= KTGL_BUFFER_MAPPED;
        ktgl_break_hook();
        return nullptr;
    } else {
        p = r->memory;
    }
    // Without memory to hand out the buffer stays unmapped.
    if (p) r->flags |= KTGL_BUFFER_MAPPED;
    return p;
}

bool glUnmapBuffer(uint32_t target)
{
    int32_t t;
    KtglBuffer* r = bound(target, &t);
    if (!r || !(r->flags & KTGL_BUFFER_MAPPED)) return false;
    r->flags &= ~KTGL_BUFFER_MAPPED;
    if (t == KTGL_BIND_ARRAY) {
        const void* source = r->shadow ? r->shadow : r->map_block;
        if (source && r->vertex_buffer) update_vertex_buffer(r->vertex_buffer, 0, r->vertex_buffer->byte_size, source);
        qel::gs::free(r->map_block);
        r->map_block = nullptr;
    } else if (t == KTGL_BIND_ELEMENT) {
        ktgl_break_hook();
    }
    return true;
}

void glGetBufferParameteriv(uint32_t target, uint32_t pname, int32_t* out)
{
    KtglBuffer* r = bound(target);
    if (r && out && pname == GL_BUFFER_SIZE) *out = int32_t(r->size);
}

void vertex_buffer_create_helper(uint32_t size, const void* data)
{
    KtglBuffer* r = bound(GL_ARRAY_BUFFER);
    if (!r) return;
    // The shadow is as large as the storage: unmapping uploads it as the whole buffer.
    const uint32_t shadow_size = (r->flags & KTGL_BUFFER_STORAGE) ? r->size : size;
    qel::gs::free(r->shadow);
    r->shadow = make_shadow(shadow_size, data, size);
}

void ktgl_buffer_set_layout(uint32_t attributes, uint32_t)
{
    KtglBuffer* r = bound(GL_ARRAY_BUFFER);
    if (!r) return;
    Layout l{attributes, {}};
    uint32_t offset = 0;
    for (uint32_t i = 0; i < 13; ++i) {
        if (!(attributes & kAttributes[i].bit)) continue;
        l.offset[i] = offset;
        offset += kAttributes[i].size;
    }
    // A layout given again replaces the formats of the earlier one.
    release_formats(r);
    for (uint32_t a = 0; a < 2; ++a) {
        for (uint32_t b = 0; b < 2; ++b) {
            qel::gs_vtx_element_t e[qel::gs::kMaxElements] = {};
            base_elements(l, a, b, e);
            r->layout_formats[a][b] = qel::gs::vf_create(e);
        }
    }
    qel::gs_vtx_element_t e[qel::gs::kMaxElements] = {};
    uint32_t n = base_elements(l, 0, 1, e);
    if (l.has(0x1)) e[n++] = element(2, kThreeFloats, l.at(0x1), 1);
    if (l.has(0x2)) e[n++] = element(14, kThreeFloats, l.at(0x2), 1);
    e[n++] = l.has(0x100) ? element(6, kFourFloats, l.at(0x100), 1) : element(6, kFourFloats, 0, 3);
    if (l.has(0x4)) e[n++] = element(37, kFourFloats, l.at(0x4), 1);
    if (l.has(0x10)) e[n++] = element(38, kTwoFloats, l.at(0x10), 1);
    if (l.has(0x20)) e[n++] = element(39, kTwoFloats, l.at(0x20), 1);
    r->two_stream_format = qel::gs::vf_create(e);
    r->flags |= KTGL_BUFFER_LAYOUT;
    r->prefix_size = (l.has(0x1) ? 12 : 0) + (l.has(0x2) ? 12 : 0) + (l.has(0x4) ? 16 : 0);
}

void ktgl_buffers_release()
{
    KtglContext* gl = ktgl_current();
    if (!gl) return;
    for (KtglBuffer& r : gl->buffers.records) release_record(&r);
}
