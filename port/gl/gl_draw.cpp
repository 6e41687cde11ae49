// Attribute values, client arrays, uploads into the context's pools and the device draws.
#include <algorithm>
#include <bit>
#include <cstring>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_context.h"
#include "port/gl/gl_draw.h"
#include "port/gl/gl_internal.h"
#include "port/gl/gl_program.h"
#include "sl/qel_sl.h"
#include "sl/qel_sl_log.h"

namespace {

using ctx = qel::cgs_device_context;

constexpr uint32_t kInPrimitive = 2, kPrimitiveRestart = 1;
constexpr uint32_t kSlotPosition = 0, kSlotNormal = 2, kSlotColour = 3, kSlotTexture0 = 8;
constexpr uint32_t kRampVertices = 12;

// SDK topologies; 14 and 15 are the layer's fans and quads, drawn as indexed triangle lists.
enum : uint32_t { TOPO_POINTS = 1, TOPO_LINES = 2, TOPO_LINE_STRIP = 3, TOPO_TRIANGLES = 4, TOPO_STRIP = 5, TOPO_FAN = 14, TOPO_QUADS = 15 };
// Vertices the library's quad and fan index buffers cover.
constexpr uint32_t kQuadChunk = 768, kFanMax = 258;
enum : uint32_t { IB_QUAD, IB_FAN };

KtglContext* context() { return ktgl_current(); }

ctx* device(const KtglContext* c) { return c && c->device_context && c->device_context->d3d_context ? c->device_context : nullptr; }

void dev_print(const char* text)
{
#if KOVRA_OPTIMIZED
    qel::sl::print("%s", text);
#else
    (void)text;
#endif
}

// ---- uploads ----

// Copies bytes of data (then zeros up to count x stride) into one allocation of a pool; the
// allocation's offset, or false when the pool refuses.
bool upload(ctx* dc, qel::cgs_up_pool* pool, const void* data, uint64_t available, uint32_t count, uint32_t stride,
            uint32_t* offset)
{
    if (!pool || !pool->vb) return false;
    auto* p = static_cast<uint8_t*>(qel::cgs_up_pool::alloc_vertices(pool, dc, count, stride));
    if (!p) return false;
    const uint64_t bytes = uint64_t(count) * stride;
    const uint64_t copied = std::min(bytes, available);
    std::memcpy(p, data, copied);
    if (copied < bytes) std::memset(p + copied, 0, bytes - copied);
    dc->d3d_context->Unmap(pool->vb->record.buffer, 0);
    pool->vb->lock.unlock();
    *offset = pool->last_vertex_offset;
    return true;
}

// One value for every vertex: one vertex in attribute a's pool bound with stride 0.
void upload_constant(ctx* dc, uint32_t a, const float* values, uint32_t n)
{
    qel::cgs_up_pool* pool = ktgl_current()->attribute_pools[a];
    uint32_t offset;
    if (upload(dc, pool, values, uint64_t(n) * 4, 1, n * 4, &offset)) ctx::set_vb(dc, pool->vb, a, offset, 0);
}

// The user-memory arrays of a slot table, V vertices each. limits[j] caps the bytes read from
// slot j (immediate-mode collections); null reads V x stride. False when a pool refuses.
bool upload_arrays(ctx* dc, const KtglArraySlot* slots, uint32_t vertices, const uint64_t* limits)
{
    qel::cgs_up_pool* const* pools = ktgl_current()->attribute_pools;
    // The enabled slots, and those of them in user memory, as masks: the loops below visit
    // those slots only, in ascending order.
    uint32_t enabled = 0, user = 0;
    for (uint32_t j = 0; j < KTGL_ATTRIBUTES; ++j) {
        if (!slots[j].enabled) continue;
        enabled |= 1u << j;
        if (!slots[j].from_buffer) user |= 1u << j;
    }
    const KtglArraySlot& first = slots[kSlotPosition];
    bool interleaved = enabled & 1;
    for (uint32_t rest = enabled & ~1u; rest && interleaved; rest &= rest - 1) {
        const KtglArraySlot& s = slots[std::countr_zero(rest)];
        if (uint32_t(uint32_t(s.pointer) - uint32_t(first.pointer)) >= first.stride) interleaved = false;
    }
    if (interleaved) {
        if (first.from_buffer) return true;
        qel::cgs_up_pool* pool = pools[0];
        uint32_t offset;
        const uint64_t limit = limits ? limits[0] : ~uint64_t(0);
        if (!upload(dc, pool, reinterpret_cast<const void*>(first.pointer), limit, vertices, first.stride, &offset))
            return false;
        for (uint32_t rest = user; rest; rest &= rest - 1) {
            const uint32_t j = uint32_t(std::countr_zero(rest));
            ctx::set_vb(dc, pool->vb, j, offset + uint32_t(slots[j].pointer - first.pointer), slots[j].stride);
        }
        return true;
    }
    for (uint32_t rest = user; rest; rest &= rest - 1) {
        const uint32_t j = uint32_t(std::countr_zero(rest));
        const KtglArraySlot& s = slots[j];
        qel::cgs_up_pool* pool = pools[j];
        uint32_t offset;
        const uint64_t limit = limits ? limits[j] : ~uint64_t(0);
        if (!upload(dc, pool, reinterpret_cast<const void*>(s.pointer), limit, vertices, s.stride, &offset)) return false;
        ctx::set_vb(dc, pool->vb, j, offset, s.stride);
    }
    return true;
}

// ---- topology and submission ----

uint32_t topology_of(uint32_t mode, uint32_t count)
{
    switch (mode) {
    case GL_POINTS: return TOPO_POINTS;
    case GL_LINES: return TOPO_LINES;
    case GL_LINE_STRIP: return TOPO_LINE_STRIP;
    case GL_TRIANGLE_STRIP: return TOPO_STRIP;
    case GL_TRIANGLE_FAN: return TOPO_FAN;
    case GL_QUADS: return TOPO_QUADS;
    case GL_POLYGON: return count == 4 ? TOPO_QUADS : TOPO_TRIANGLES;
    default: return TOPO_TRIANGLES;
    }
}

uint64_t primitives(uint32_t topology, uint32_t c)
{
    switch (topology) {
    case TOPO_POINTS: return c;
    case TOPO_LINES: return c / 2;
    case TOPO_LINE_STRIP: return c ? c - 1 : 0;
    case TOPO_TRIANGLES: return c / 3;
    case TOPO_STRIP: return c > 2 ? c - 2 : 0;
    default: return 0;
    }
}

void set_topology(ctx* dc, uint32_t topology)
{
    if (dc->topology == topology) return;
    dc->topology = topology;
    dc->d3d_context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY(topology));
}

void count_draw(ctx* dc, uint64_t prims)
{
    ++dc->stats.draws;
    dc->stats.primitive_count += prims;
}

// A draw of c vertices from first; fans and quads through the prebuilt index buffers.
void submit(ctx* dc, uint32_t topology, uint32_t c, uint32_t first)
{
    ktgl_pre_draw();
    if (topology == TOPO_FAN || topology == TOPO_QUADS) {
        const bool quads = topology == TOPO_QUADS;
        // The fan index buffer covers 3 to 258 vertices: other fans draw nothing.
        if (!quads && (c < 3 || c > kFanMax)) return;
        qel::gs::shared_state* s = qel::gs::current_state();
        ctx::set_ib(dc, s ? static_cast<qel::cgs_ib*>(s->primitive_index_buffers[quads ? IB_QUAD : IB_FAN]) : nullptr);
        set_topology(dc, TOPO_TRIANGLES);
        ctx::dirty_update(dc);
        if (!quads) {
            count_draw(dc, c - 2);
            dc->d3d_context->DrawIndexed(3 * (c - 2), 0, int32_t(first));
            return;
        }
        count_draw(dc, (c + c / 2) / 3);
        // The quad index buffer covers 768 vertices: longer lists go in chunks.
        for (uint32_t done = 0; done < c; done += kQuadChunk) {
            const uint32_t chunk = std::min(c - done, kQuadChunk);
            if (chunk + chunk / 2 == 0) break;
            dc->d3d_context->DrawIndexed(chunk + chunk / 2, 0, int32_t(first + done));
        }
        return;
    }
    set_topology(dc, topology);
    ctx::dirty_update(dc);
    count_draw(dc, primitives(topology, c));
    dc->d3d_context->Draw(c, first);
}

void submit_indexed(ctx* dc, uint32_t topology, uint32_t count, uint32_t first_index)
{
    ktgl_pre_draw();
    if (topology == TOPO_FAN || topology == TOPO_QUADS) {
        // Indexed fans and quads have no index buffer to go through: nothing is drawn.
        qel::sl::call_host_break_callback();
        return;
    }
    set_topology(dc, topology);
    ctx::dirty_update(dc);
    count_draw(dc, primitives(topology, count));
    dc->d3d_context->DrawIndexed(count, first_index, 0);
}

// ---- arrays ----

uint32_t element_size(uint32_t type)
{
    // GL_BYTE to GL_FLOAT are consecutive ids; the two integer types between them are refused.
    static constexpr uint8_t kSizes[] = {1, 1, 2, 2, 0, 0, 4};
    static_assert(GL_FLOAT - GL_BYTE + 1 == sizeof kSizes);
    if (type - GL_BYTE < sizeof kSizes) return kSizes[type - GL_BYTE];
    return type == GL_HALF_FLOAT_ARB ? 2 : 0;
}

KtglBuffer* bound_buffer(KtglContext* c, uint32_t target) { return c->buffers.bound[target]; }

// The vertex source of an array draw: user arrays uploaded with the fixed-function format,
// or the bound array buffer with the format of the key (unless it carries its own layout).
bool choose_source(KtglContext* c, ctx* dc, uint32_t vertices)
{
    KtglBuffer* array = bound_buffer(c, KTGL_BIND_ARRAY);
    if (!array) {
        if (!upload_arrays(dc, c->client.slots, vertices, nullptr)) return false;
        ktgl_set_draw_vertex_format(c->fixed_formats[ktgl_fixed_format_index(c->client.slots)]);
    } else if (!(array->flags & KTGL_BUFFER_LAYOUT)) {
        ktgl_set_vertex_format_key(ktgl_vertex_format_key(c->client.slots));
    }
    return true;
}

// ---- attribute values ----

void ktgl_set_attribute(uint32_t a, const float* values, uint32_t n)
{
    KtglContext* c = context();
    if (!c || a >= KTGL_ATTRIBUTES) return;
    ktgl_set_attribute_constant(a, values, n);
    if (c->immediate.flags & kInPrimitive) {
        KtglCollection& col = c->immediate.collections[a];
        if (col.components != 0 && col.components != n) dev_print("incoherent vertex.\n");
        if (col.value_count + n > KTGL_COLLECTION_FLOATS) {
            dev_print("primitive stack overflow.\n");
            return;
        }
        std::memcpy(col.values + col.value_count, values, size_t(n) * 4);
        col.value_count += n;
        col.vertex_count += 1;
        col.components = n;
        return;
    }
    ctx* dc = device(c);
    if (c->client.slots[a].enabled || !dc) return;
    upload_constant(dc, a, values, n);
}

}  // namespace

// ---- slot tables ----

uint32_t ktgl_fixed_format_index(const KtglArraySlot* slots)
{
    const KtglArraySlot& colour = slots[kSlotColour];
    const uint32_t bytes = colour.enabled && colour.type == GL_UNSIGNED_BYTE ? 1 : 0;
    uint32_t sets = 0;
    for (uint32_t t = 0; t < 8; ++t)
        if (slots[kSlotTexture0 + t].enabled) sets = t + 1;
    return 9 * bytes + sets;
}

uint64_t ktgl_vertex_format_key(const KtglArraySlot* slots)
{
    uint64_t key = 0;
    if (slots[kSlotPosition].enabled) key |= 3;
    if (slots[kSlotNormal].enabled) key |= 1u << 10;
    if (slots[kSlotColour].enabled) key |= 0xE00000;
    uint32_t enabled = 0;
    for (uint32_t t = 0; t < 8; ++t) {
        const KtglArraySlot& s = slots[kSlotTexture0 + t];
        if (!s.enabled) continue;
        ++enabled;
        static constexpr uint8_t kCode[5] = {0, 3, 0, 1, 2};
        const uint32_t size = s.size <= 4 ? s.size : 0;
        key |= uint64_t(kCode[size]) << (32 + 4 * t);
        if (size != 2) key |= 1u << 27;
    }
    key |= uint64_t(enabled) << 28;
    // Sets below the last enabled one that are disabled are marked absent.
    for (uint32_t t = 0, passed = 0; t < 8 && passed < enabled; ++t) {
        if (slots[kSlotTexture0 + t].enabled) {
            ++passed;
        } else {
            key |= uint64_t(0xF) << (32 + 4 * t);
            key |= 1u << 27;
        }
    }
    return key;
}

// ---- attribute calls ----

void glVertex3f(float x, float y, float z)
{
    const float v[3] = {x, y, z};
    ktgl_set_attribute(kSlotPosition, v, 3);
}

void glNormal3f(float x, float y, float z)
{
    const float v[3] = {x, y, z};
    ktgl_set_attribute(kSlotNormal, v, 3);
}

void glColor4f(float r, float g, float b, float a)
{
    const float v[4] = {r, g, b, a};
    ktgl_set_attribute(kSlotColour, v, 4);
}

void glColor4fv(const float* v)
{
    if (v) ktgl_set_attribute(kSlotColour, v, 4);
}

void glColor4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const float v[4] = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    ktgl_set_attribute(kSlotColour, v, 4);
}

void glColor4ubv(const uint8_t* v)
{
    if (v) glColor4ub(v[0], v[1], v[2], v[3]);
}

void glTexCoord2f(float s, float t)
{
    const float v[2] = {s, t};
    ktgl_set_attribute(kSlotTexture0, v, 2);
}

void glTexCoord2fv(const float* v)
{
    if (v) ktgl_set_attribute(kSlotTexture0, v, 2);
}

void glMultiTexCoord2f(uint32_t unit, float s, float t)
{
    const float v[2] = {s, t};
    ktgl_set_attribute(unit - (GL_TEXTURE0 - kSlotTexture0), v, 2);
}

void glMultiTexCoord2fv(uint32_t unit, const float* v)
{
    if (v) ktgl_set_attribute(unit - (GL_TEXTURE0 - kSlotTexture0), v, 2);
}

void glVertexAttrib4fv(uint32_t index, const float* v)
{
    if (v) ktgl_set_attribute(index, v, 4);
}

void glVertexAttrib1s(uint32_t index, int16_t value)
{
    KtglContext* c = context();
    if (!c || index >= KTGL_ATTRIBUTES) return;
    if (uint16_t(value) < kRampVertices) {
        ctx* dc = device(c);
        if (!c->client.slots[index].enabled && dc && c->immediate.ramp_vertex_buffer)
            ctx::set_vb(dc, c->immediate.ramp_vertex_buffer, index, 16 * uint32_t(value), 0);
        return;
    }
    const float v = float(value);
    ktgl_set_attribute(index, &v, 1);
}

// ---- arrays and client state ----

namespace {

// Setting the layout and pointer of array slot `slot` (below 16) of a live context, and
// switching it on or off, with the buffer bound to GL_ARRAY_BUFFER and the frame's device
// context (neither changes while arrays are set): the bodies of ktgl_set_array and
// ktgl_set_array_enabled, which the client-array restore runs for all 16 slots with these
// looked up once.

// The layout and pointer of an array into its slot: false, the slot untouched, for a type the
// arrays do not take. *packed gets the bytes of one vertex's components.
inline bool lay_out_array(KtglArraySlot& s, int32_t size, uint32_t type, int32_t stride, uint64_t pointer,
                          uint32_t* packed)
{
    const uint32_t element = element_size(type);
    if (!element) return false;
    uint32_t components = uint32_t(size);
    if (type == GL_HALF_FLOAT_ARB) components = (components + 1) & ~1u;
    *packed = components * element;
    s.stride = stride ? uint32_t(stride) : *packed;
    s.size = components;
    s.type = type;
    s.pointer = pointer;
    return true;
}

// The vertex-slot binding of an array given while a buffer is bound. An interleaved array binds
// only through the position (slot 0) and slot 10 (slot 1); the others are reached through the
// vertex format's offsets.
inline void bind_array_buffer(ctx* dc, KtglBuffer* array, uint32_t slot, uint32_t stride, uint32_t packed)
{
    if (stride <= packed)
        ctx::set_vb(dc, array->vertex_buffer, slot, 0, stride);
    else if (slot == 0)
        ctx::set_vb(dc, array->vertex_buffer, 0, 0, stride);
    else if (slot == 10)
        ctx::set_vb(dc, array->vertex_buffer, 1, 0, stride);
}

inline void specify_array(KtglContext* c, KtglBuffer* array, ctx* dc, uint32_t slot, int32_t size, uint32_t type,
                          int32_t stride, const void* pointer)
{
    KtglArraySlot& s = c->client.slots[slot];
    uint32_t packed;
    if (!lay_out_array(s, size, type, stride, reinterpret_cast<uint64_t>(pointer), &packed)) return;
    ktgl_detach_attribute_constant(c, slot);
    s.from_buffer = array ? 1 : 0;
    if (array && dc) bind_array_buffer(dc, array, slot, s.stride, packed);
}

inline void switch_array(KtglContext* c, ctx* dc, uint32_t slot, bool enabled)
{
    c->client.slots[slot].enabled = enabled ? 1 : 0;
    // A disabled colour array reads white.
    if (!enabled && slot == kSlotColour && dc && c->white_vertex_buffer)
        ctx::set_vb(dc, c->white_vertex_buffer, kSlotColour, 0, 0);
}

}  // namespace

void ktgl_set_array(uint32_t slot, int32_t size, uint32_t type, int32_t stride, const void* pointer)
{
    KtglContext* c = context();
    if (!c || slot >= KTGL_ATTRIBUTES) return;
    specify_array(c, bound_buffer(c, KTGL_BIND_ARRAY), device(c), slot, size, type, stride, pointer);
}

void ktgl_set_array_enabled(uint32_t slot, bool enabled)
{
    KtglContext* c = context();
    if (!c || slot >= KTGL_ATTRIBUTES) return;
    switch_array(c, device(c), slot, enabled);
}

void ktgl_restore_client_arrays(const KtglClientArrays& record)
{
    glClientActiveTexture(GL_TEXTURE0 + record.active_unit);
    KtglContext* c = context();
    if (!c) return;
    KtglBuffer* array = bound_buffer(c, KTGL_BIND_ARRAY);
    ctx* dc = device(c);
    const uint32_t from_buffer = array ? 1 : 0;
    // Each specified slot drops its attribute constant (ktgl_detach_attribute_constant). The
    // constant mask is read once: nothing but this clearing changes it during the restore, and
    // a bit already clear is written only where the mask word would change.
    ctx* const constants = c->device_context;
    uint32_t mask = constants ? ctx::attribute_mask(constants) : 0;
    const auto detach = [&](uint32_t slot) {
        if (!constants) return;
        if (mask & (1u << slot)) {
            mask &= ~(1u << slot);
            ctx::set_attribute_mask(constants, mask);
        }
        c->programs.attribute_enabled[slot] = 0;
    };
    if (array && dc) {
        // Every slot binds as it is specified, in slot order.
        for (uint32_t slot = 0; slot < KTGL_ATTRIBUTES; ++slot) {
            const KtglArraySlot& a = record.slots[slot];
            KtglArraySlot& s = c->client.slots[slot];
            uint32_t packed;
            if (lay_out_array(s, int32_t(a.size), a.type, int32_t(a.stride), a.pointer, &packed)) {
                detach(slot);
                s.from_buffer = from_buffer;
                bind_array_buffer(dc, array, slot, s.stride, packed);
            }
            switch_array(c, dc, slot, a.enabled != 0);
        }
        return;
    }
    // Without a bound array buffer the only binding is the white colour of a disabled colour
    // array, and the constants are dropped after the slots are laid out.
    uint32_t specified = 0;
    for (uint32_t slot = 0; slot < KTGL_ATTRIBUTES; ++slot) {
        const KtglArraySlot& a = record.slots[slot];
        KtglArraySlot& s = c->client.slots[slot];
        uint32_t packed;
        if (a.stride && a.type != GL_HALF_FLOAT_ARB && element_size(a.type)) {
            // A layout with its stride given is taken as it stands: the slot is the record's
            // but for the two flags.
            s = a;
            specified |= 1u << slot;
            s.from_buffer = from_buffer;
        } else if (lay_out_array(s, int32_t(a.size), a.type, int32_t(a.stride), a.pointer, &packed)) {
            specified |= 1u << slot;
            s.from_buffer = from_buffer;
        }
        s.enabled = a.enabled ? 1 : 0;
    }
    if (constants) {
        for (uint32_t rest = mask & specified; rest; rest &= rest - 1) {
            mask &= ~(rest & (~rest + 1));
            ctx::set_attribute_mask(constants, mask);
        }
        if (specified == 0xFFFF) {
            std::memset(c->programs.attribute_enabled, 0, sizeof c->programs.attribute_enabled);
        } else {
            for (uint32_t rest = specified; rest; rest &= rest - 1)
                c->programs.attribute_enabled[std::countr_zero(rest)] = 0;
        }
    }
    switch_array(c, dc, kSlotColour, c->client.slots[kSlotColour].enabled != 0);
}

void glVertexPointer(int32_t size, uint32_t type, int32_t stride, const void* pointer)
{
    ktgl_set_array(kSlotPosition, size, type, stride, pointer);
}

void glNormalPointer(uint32_t type, int32_t stride, const void* pointer)
{
    ktgl_set_array(kSlotNormal, 3, type, stride, pointer);
}

void glColorPointer(int32_t size, uint32_t type, int32_t stride, const void* pointer)
{
    ktgl_set_array(kSlotColour, size, type, stride, pointer);
}

void glTexCoordPointer(int32_t size, uint32_t type, int32_t stride, const void* pointer)
{
    if (KtglContext* c = context()) ktgl_set_array(kSlotTexture0 + c->client.active_unit, size, type, stride, pointer);
}

void glVertexAttribPointer(int32_t index, int32_t size, int32_t type, bool, int32_t stride, const void* pointer)
{
    ktgl_set_array(uint32_t(index), size, uint32_t(type), stride, pointer);
}

void glClientActiveTexture(uint32_t unit)
{
    if (KtglContext* c = context()) c->client.active_unit = unit - GL_TEXTURE0;
}

namespace {

// The array slot of a client-state capability; false for the others.
bool client_slot(const KtglContext* c, uint32_t cap, uint32_t* slot)
{
    switch (cap) {
    case GL_VERTEX_ARRAY: *slot = kSlotPosition; return true;
    case GL_NORMAL_ARRAY: *slot = kSlotNormal; return true;
    case GL_COLOR_ARRAY: *slot = kSlotColour; return true;
    case GL_TEXTURE_COORD_ARRAY: *slot = kSlotTexture0 + c->client.active_unit; return true;
    default: return false;
    }
}

void client_state(uint32_t cap, bool enabled)
{
    KtglContext* c = context();
    if (!c) return;
    if (cap == GL_PRIMITIVE_RESTART_NV) {
        c->immediate.flags = enabled ? c->immediate.flags | kPrimitiveRestart : c->immediate.flags & ~kPrimitiveRestart;
        return;
    }
    uint32_t slot;
    if (client_slot(c, cap, &slot)) ktgl_set_array_enabled(slot, enabled);
}

}  // namespace

void glEnableClientState(uint32_t array) { client_state(array, true); }
void glDisableClientState(uint32_t array) { client_state(array, false); }
void glEnableVertexAttribArray(int32_t index) { ktgl_set_array_enabled(uint32_t(index), true); }
void glDisableVertexAttribArray(int32_t index) { ktgl_set_array_enabled(uint32_t(index), false); }
void glPrimitiveRestartIndexNV(uint32_t) {}

// ---- primitives ----

void glBegin(uint32_t mode)
{
    KtglContext* c = context();
    if (!c) return;
    c->immediate.flags |= kInPrimitive;
    c->immediate.begin_mode = mode;
    for (KtglCollection& col : c->immediate.collections) col.components = col.vertex_count = col.value_count = 0;
}

void glEnd()
{
    KtglContext* c = context();
    if (!c) return;
    ktgl_program_flush();
    c->immediate.flags &= ~kInPrimitive;
    ctx* dc = device(c);
    KtglArraySlot table[KTGL_ATTRIBUTES] = {};
    uint64_t limits[KTGL_ATTRIBUTES] = {};
    uint32_t vertices = 0;
    for (uint32_t i = 0; i < KTGL_ATTRIBUTES; ++i) {
        const KtglCollection& col = c->immediate.collections[i];
        if (col.vertex_count == 1) {
            // One value is a constant of the whole primitive.
            ktgl_set_attribute_constant(i, col.values, col.components);
            if (!c->client.slots[i].enabled && dc) upload_constant(dc, i, col.values, col.components);
        } else if (col.vertex_count >= 2) {
            KtglArraySlot& s = table[i];
            s.enabled = 1;
            s.size = col.components;
            s.type = GL_FLOAT;
            s.stride = col.components * 4;
            s.pointer = reinterpret_cast<uint64_t>(col.values);
            // Never past the collected values: a shorter attribute reads zeros.
            limits[i] = uint64_t(col.value_count) * 4;
            if (!vertices) vertices = col.vertex_count;
        }
    }
    if (vertices && dc && upload_arrays(dc, table, vertices, limits)) {
        ktgl_set_draw_vertex_format(c->fixed_formats[ktgl_fixed_format_index(table)]);
        submit(dc, topology_of(c->immediate.begin_mode, vertices), vertices, 0);
    }
    ktgl_program_post_draw();
}

void glDrawArrays(uint32_t mode, int32_t first, int32_t count)
{
    KtglContext* c = context();
    ctx* dc = device(c);
    if (!dc || count <= 0 || first < 0) return;
    // User arrays are copied from their start: first + count vertices.
    const uint64_t vertices = uint64_t(first) + uint64_t(count);
    if (vertices > 0xFFFFFFFFull || !choose_source(c, dc, uint32_t(vertices))) return;
    submit(dc, topology_of(mode, uint32_t(count)), uint32_t(count), uint32_t(first));
}

void glDrawElements(uint32_t mode, int32_t count, uint32_t type, const void* indices)
{
    KtglContext* c = context();
    ctx* dc = device(c);
    if (!dc || count <= 0 || type != GL_UNSIGNED_SHORT) return;
    const uint32_t topology = topology_of(mode, uint32_t(count));
    uint32_t first_index = 0;
    if (KtglBuffer* elements = bound_buffer(c, KTGL_BIND_ELEMENT)) {
        ctx::set_ib_at(dc, elements->index_buffer, 0);
        first_index = uint32_t(reinterpret_cast<uintptr_t>(indices) / 2);
    } else {
        qel::cgs_up_pool* pool = c->index_pool;
        if (!pool || !pool->ib || !indices) return;
        void* p = qel::cgs_up_pool::alloc_indices(pool, dc, uint32_t(count));
        if (!p) return;
        std::memcpy(p, indices, size_t(count) * 2);
        dc->d3d_context->Unmap(pool->ib->record.buffer, 0);
        pool->ib->lock.unlock();
        ctx::set_ib_at(dc, pool->ib, pool->last_index_offset);
    }
    if (!choose_source(c, dc, uint32_t(count))) return;
    submit_indexed(dc, topology, uint32_t(count), first_index);
}

void glDrawRangeElements(uint32_t mode, uint32_t, uint32_t, int32_t count, uint32_t type, const void* indices)
{
    glDrawElements(mode, count, type, indices);
}

void ktgl_use_array_buffer(bool use)
{
    KtglContext* c = context();
    if (!c) return;
    if (!use) {
        ktgl_set_draw_vertex_format(nullptr);
        return;
    }
    KtglBuffer* array = bound_buffer(c, KTGL_BIND_ARRAY);
    if (!array) return;
    if (c->client.slots[10].enabled) {
        ktgl_set_draw_vertex_format(array->two_stream_format);
        return;
    }
    uint64_t index[2];
    for (uint32_t k = 0; k < 2; ++k) {
        const KtglArraySlot& s = c->client.slots[kSlotTexture0 + k];
        index[k] = !s.enabled || s.size == 0 ? 1 : (s.pointer - array->prefix_size) / (uint64_t(s.size) * 4);
    }
    if (index[0] <= 1 && index[1] <= 1) ktgl_set_draw_vertex_format(array->layout_formats[index[0]][index[1]]);
}

// ---- life cycle ----

void ktgl_reset_client_arrays()
{
    KtglContext* c = context();
    if (!c) return;
    std::memset(static_cast<void*>(&c->client), 0, sizeof c->client);
    std::memset(static_cast<void*>(&c->client_stack), 0, sizeof c->client_stack);
    for (KtglArraySlot& s : c->client.slots) {
        s.size = 4;
        s.type = GL_FLOAT;
    }
    glClientActiveTexture(GL_TEXTURE0 + c->client.active_unit);
    for (uint32_t slot = 0; slot < KTGL_ATTRIBUTES; ++slot) {
        const KtglArraySlot& s = c->client.slots[slot];
        ktgl_set_array(slot, int32_t(s.size), s.type, int32_t(s.stride), reinterpret_cast<const void*>(s.pointer));
        ktgl_set_array_enabled(slot, s.enabled != 0);
    }
}

void ktgl_create_ramp_buffer()
{
    KtglContext* c = context();
    if (!c) return;
    float ramp[kRampVertices][4];
    for (uint32_t v = 0; v < kRampVertices; ++v) ramp[v][0] = ramp[v][1] = ramp[v][2] = ramp[v][3] = float(v);
    c->immediate.ramp_vertex_buffer = qel::gs::vb_create(4, kRampVertices, 0x120, 0xF0000000, ramp, nullptr);
}

void ktgl_release_client_state()
{
    KtglContext* c = context();
    if (!c) return;
    if (ctx* dc = device(c)) {
        for (uint32_t slot = 0; slot < 16; ++slot) {
            if (!dc->vb_key[slot]) continue;
            ID3D11Buffer* none = nullptr;
            const UINT zero = 0;
            dc->d3d_context->IASetVertexBuffers(slot, 1, &none, &zero, &zero);
            dc->vb_key[slot] = 0;
            dc->vb_offset[slot] = 0;
            dc->vb_stride[slot] = 0;
        }
    }
    if (c->immediate.ramp_vertex_buffer) qel::cgs_vb::release(c->immediate.ramp_vertex_buffer);
    c->immediate.ramp_vertex_buffer = nullptr;
}
