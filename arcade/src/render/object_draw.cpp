// Object drawing: the draw state and counters, the model matrix of a drawn record and the
// simple debug shapes' records.
#include "arcade/src/render/object_draw.h"

#include <cmath>
#include <cstring>

#include "arcade/src/objset/objset.h"
#include "arcade/src/render/draw_state.h"
#include "arcade/src/render/gpu_event.h"
#include "arcade/src/render/object_manager.h"
#include "arcade/src/render/shader.h"
#include "fw/prj/prj_assert.h"
#include "port/gl/ktgl.h"
#include "port/port_stubs.h"
#include "sdk/qel_lib4/include/gs/qel_gs_context.h"

namespace {

// Draws submeshes and debug shapes through GL and puts back most of the state each draw changes.
// begin_object_draw sets the base state and captures it in the GL state cache; the put_submesh
// variants then set up arrays and material, issue the indices and undo their setup, until
// end_object_draw closes the pass. The cache_ functions change GL and the cache together, so state
// they cover has to go through them in between, or the cached answers go stale. g_draw holds the
// arguments of the submesh being drawn and the counters of the current and previous frame.
struct ObjectDrawState {
    const SubmeshDrawArgs* args;
    uint8_t display_lists_enabled;
    int32_t counters[8];
    int32_t counters_prev[8];
};

ObjectDrawState g_draw = {};

// Also sizes the stack array in set_mtx_pal, at 12 floats per matrix.
constexpr int32_t kPaletteMax = 64;

// Four floats R, G, B, A of a 32-bit ARGB colour, each channel / 255.
void argb_to_color4(float* out, uint32_t argb)
{
    // Alpha sits in the top byte but comes last in the output: 0x80FF0000 becomes 1, 0, 0 and
    // about 0.502.
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

void put_param(EtcObject* shape, int32_t at, const void* value, size_t size)
{
    // params is used as raw bytes and at is a byte offset, so values of different types can sit
    // side by side without alignment rules. The range is not tested; at plus size has to stay
    // within params.
    std::memcpy(shape->params + at, value, size);
}

}  // namespace

void init_object_draw()
{
    // Resets the switches, object shader and filter as well, so callers have to make their own
    // settings after this.
    init_draw_settings();
    g_draw = {};
}

void object_draw_frame_begin()
{
    // The copy has to come before the clear. get_draw_stats reads the copy and so reports the last
    // finished frame, not the one being counted.
    std::memcpy(g_draw.counters_prev, g_draw.counters, sizeof(g_draw.counters));
    std::memset(g_draw.counters, 0, sizeof(g_draw.counters));
}

// Set while a submesh is being drawn, for instance during its draw callback, and null again
// afterwards. put_submesh_vectors does not set it.
const SubmeshDrawArgs* get_draw_args() { return g_draw.args; }

void get_draw_stats(int32_t* out)
{
    // Writes eight counters, so the destination must have room for all of them.
    if (out) std::memcpy(out, g_draw.counters_prev, sizeof(g_draw.counters_prev));
}

void set_object_matrix(const float* m)
{
    // The program sees the transpose (column-major) of the row-major matrix.
    static float transposed[16] = {};
    // Multiplies onto the matrix stack that is current on entry, while program matrix 6 is
    // replaced by m alone. GL_MODELVIEW is selected only afterwards.
    glMultTransposeMatrixf(m);
    // Element 3 of m, row 0 and column 3, ends up at index 12.
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c) transposed[c * 4 + r] = m[r * 4 + c];
    ktgl_set_program_matrix(6, transposed);
    glMatrixMode(GL_MODELVIEW);
}

void init_etc_object(EtcObject* shape, int32_t type)
{
    if (!shape) return;
    // The cases below write only values that are not 0 and rely on this clear for the rest. Byte
    // 12 of a type 3 shape, for example, must be 0 for put_obj_etc_exec to draw it.
    std::memset(shape, 0, sizeof(*shape));
    shape->type = type;
    shape->color = 0xFFFFFFFFu;
    const float one = 1.0f;
    const int32_t eight = 8;
    switch (type) {
    case 0: put_param(shape, 0, &one, 4); break;
    case 1: {
        const int32_t v[4] = {10, 10, 20, 20};
        put_param(shape, 0, v, sizeof(v));
        break;
    }
    case 3:
        // A float radius at 0, then slices at 4 and stacks at 8 as integers, the layout
        // put_obj_etc_exec reads back. The default is a sphere of radius 1 with 64 quads.
        put_param(shape, 0, &one, 4);
        put_param(shape, 4, &eight, 4);
        put_param(shape, 8, &eight, 4);
        break;
    case 4: {
        const int32_t v[2] = {10, 10};
        put_param(shape, 0, v, sizeof(v));
        break;
    }
    case 5:
        put_param(shape, 0, &one, 4);
        put_param(shape, 4, &one, 4);
        put_param(shape, 8, &eight, 4);
        put_param(shape, 12, &eight, 4);
        break;
    case 6: put_param(shape, 20, &one, 4); break;
    case 7: {
        const float tenth = 0.1f;
        put_param(shape, 0, &tenth, 4);
        break;
    }
    default: break;
    }
}

EtcObject* make_etc_object(EtcObject* shape, int32_t type)
{
    init_etc_object(shape, type);
    return shape;
}

void init_etc_sphere(EtcObject* shape) { init_etc_object(shape, 3); }

void obj_draw_nop(void*) {}

// ---- GL state through the cache ----

namespace {

GLStateCache& cache() { return *get_gl_state_cache(); }

void set_cap(uint32_t cap, bool on, uint8_t* cached)
{
    // GL is called even when the cached value already matches; callers that want to avoid the
    // extra call ask the cache first. The cached field passed in must be the one that belongs to
    // cap.
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
    *cached = on ? 1 : 0;
}

}  // namespace

int32_t material_shader_id(const MaterialRecord* material)
{
    if (!material) return kShaderNone;
    int32_t id = 0;
    // The id occupies the first four bytes of the name field as a native integer. Copying the
    // bytes avoids an aliased or misaligned read.
    std::memcpy(&id, material->shader_name, sizeof(id));
    return id;
}

uint32_t texture_slot_kind(const MaterialTextureSlot& slot) { return slot.kind & 0xF; }

void cache_set_cull_face(bool on) { set_cap(GL_CULL_FACE, on, &cache().cull_face_enabled); }
void cache_set_lighting(bool on) { set_cap(GL_LIGHTING, on, &cache().lighting_enabled); }
void cache_set_fog(bool on) { set_cap(GL_FOG, on, &cache().fog_enabled); }
void cache_set_two_side(bool on) { set_cap(GL_VERTEX_PROGRAM_TWO_SIDE, on, &cache().vertex_program_two_side_enabled); }
bool cache_cull_face_on() { return cache().cull_face_enabled != 0; }
bool cache_lighting_on() { return cache().lighting_enabled != 0; }
bool cache_fog_on() { return cache().fog_enabled != 0; }

void cache_set_texture_2d(bool on)
{
    GLStateCache& c = cache();
    // The flag is kept per texture unit, so it is filed under the unit last chosen through
    // cache_active_texture. The mask holds the index below 16.
    set_cap(GL_TEXTURE_2D, on, &c.texture_2d_enabled[c.active_unit & 15]);
}

void cache_active_texture(uint32_t unit)
{
    GLStateCache& c = cache();
    glActiveTexture(GL_TEXTURE0 + unit);
    c.active_texture = GL_TEXTURE0 + unit;
    // The bind functions use this as their index. Switching units with a bare glActiveTexture
    // would file later bindings under the wrong unit.
    c.active_unit = unit;
}

void cache_bind_texture_2d(uint32_t name)
{
    GLStateCache& c = cache();
    glBindTexture(GL_TEXTURE_2D, name);
    c.texture_2d_binding[c.active_unit & 15] = name;
}

void cache_bind_texture_cube(uint32_t name)
{
    GLStateCache& c = cache();
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    c.texture_cube_binding[c.active_unit & 15] = name;
}

void cache_bind_buffer(uint32_t target, uint32_t name)
{
    glBindBuffer(target, name);
    // Any target other than GL_ARRAY_BUFFER is recorded as the element array binding, so only
    // these two targets may be passed.
    if (target == GL_ARRAY_BUFFER)
        cache().array_buffer_binding = name;
    else
        cache().element_array_buffer_binding = name;
}

void cache_blend_func(uint32_t src_rgb, uint32_t dst_rgb, uint32_t src_alpha, uint32_t dst_alpha)
{
    GLStateCache& c = cache();
    glBlendFuncSeparate(src_rgb, dst_rgb, src_alpha, dst_alpha);
    c.blend_src_rgb = src_rgb;
    c.blend_dst_rgb = dst_rgb;
    c.blend_src_alpha = src_alpha;
    c.blend_dst_alpha = dst_alpha;
}

// ---- submesh drawing ----

namespace {

// put_indices relies on 4 being triangles and 5 being strips for its triangle count.
constexpr uint32_t kPrimitives[8] = {GL_POINTS,    GL_LINES,          GL_LINE_STRIP,   GL_LINE_LOOP,
                                     GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS};
// Only formats 1 and 2 name a GL index type. The cheap and no-material draws test for format 0 and
// issue no draw call for it.
constexpr uint32_t kIndexTypes[4] = {0, GL_UNSIGNED_SHORT, GL_UNSIGNED_INT, 0};

// Generic attributes of the vertex programs.
enum Attribute : int32_t {
    kAttrWeights = 1,
    kAttrMorphColor = 5,
    kAttrTangent = 6,
    kAttrExtra = 7,
    kAttrVectorSide = 8,
    kAttrMorphPosition = 10,
    kAttrMorphNormal = 11,
    kAttrMorphTangent = 12,
    kAttrMorphTexcoord0 = 13,
    kAttrMorphTexcoord1 = 14,
    kAttrBoneIndices = 15,
};

template <class T>
const T* rel_target(const int32_t& field)
{
    // The field stores a byte distance from its own address, with 0 for no target. It has to be
    // passed by reference, since a copy would sit at another address and lead elsewhere.
    if (field == 0) return nullptr;
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(&field) + field);
}

// GL takes buffer offsets through pointer parameters, hence the cast of a plain number.
const void* at(uint32_t offset) { return reinterpret_cast<const void*>(uintptr_t(offset)); }

uint32_t format_of(const SubmeshDrawArgs* args) { return args->mesh ? args->mesh->vertex_format : 0; }
// Needs format bit 10 or 11 and bone matrices as well. Setup and reset both ask this, so the
// arguments must not change between the two.
bool skinned(const SubmeshDrawArgs* args) { return (format_of(args) & 0xC00u) && args->bone_matrices; }
uint32_t attribute_flags(const SubmeshDrawArgs* args) { return args->material ? args->material->attribute_flags : 0; }

// The source of one vertex attribute: an offset into the bound buffer in buffer-object mode,
// else the mesh's de-interleaved stream of that kind (stride 0).
struct AttributeSource {
    bool buffers;
    const MeshRecord* mesh;
    int32_t stride;

    const void* pointer(int32_t kind, uint32_t offset) const
    {
        if (buffers || !mesh) return at(offset);
        return rel_target<uint8_t>(mesh->streams[kind]);
    }
    // A stride of 0 tells GL that the elements are tightly packed, as they are in a separate
    // stream.
    int32_t step() const { return buffers ? stride : 0; }
};

AttributeSource attribute_source(const SubmeshDrawArgs* args)
{
    return {get_draw_switch(0) != 0, args->mesh, args->mesh ? int32_t(args->mesh->vertex_stride) : 0};
}

void attribute(int32_t index, int32_t size, const AttributeSource& src, int32_t kind, uint32_t offset)
{
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, false, src.step(), src.pointer(kind, offset));
}

void texcoords(uint32_t unit, const AttributeSource& src, uint32_t offset, uint32_t set, const float* matrix)
{
    // The client unit selects the coordinate array and the server unit the texture matrix, so both
    // have to be switched. The caller must have GL_TEXTURE as matrix mode, or the load would
    // overwrite another matrix.
    glClientActiveTexture(GL_TEXTURE0 + unit);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // Coordinate sets 0 to 3 live in streams 4 to 7.
    glTexCoordPointer(2, GL_FLOAT, src.step(), src.pointer(4 + int32_t(set & 3), offset));
    cache_active_texture(unit);
    glLoadTransposeMatrixf(matrix);
}

// The skinning, morph and instance parts shared by the full and the cheap geometry state; c is
// the offset after the colours.
void set_skin_morph_instances(const SubmeshDrawArgs* args, const AttributeSource& src, uint32_t c)
{
    const uint32_t format = format_of(args);
    if (skinned(args)) {
        set_shader_param(32, 1);
        // Weights and bone indices take 16 bytes each, the 32 bytes set_geometry_state steps over
        // for a skinned mesh.
        attribute(kAttrWeights, 4, src, 10, c);
        attribute(kAttrBoneIndices, 4, src, 11, c + 16);
    }
    if (args->morph_vertex_buffer) {
        set_shader_param(23, 1);
        // Arrays set up earlier keep reading the base buffer, because GL records the bound buffer
        // at each pointer call.
        cache_bind_buffer(GL_ARRAY_BUFFER, args->morph_vertex_buffer);
        // Buffer mode is forced, since the morph data comes from a buffer object even when the
        // base mesh uses client streams.
        const AttributeSource morph{true, args->mesh, src.stride};
        attribute(kAttrMorphPosition, 3, morph, 0, 0);
        attribute(kAttrMorphNormal, 3, morph, 1, 12);
        uint32_t m = 24;
        if (format & 4u) {
            attribute(kAttrMorphTangent, 4, morph, 2, 24);
            m = 40;
        }
        if (format & 0x10u) {
            attribute(kAttrMorphTexcoord0, 2, morph, 4, m);
            m += 8;
        }
        if (format & 0x20u) {
            attribute(kAttrMorphTexcoord1, 2, morph, 5, m);
            m += 8;
        }
        if (format & 0x100u) {
            set_shader_param(22, 1);
            // Coordinate sets 2 and 3 have no morph attribute but still occupy 8 bytes each. For
            // format 0x1F4 the tangent and the first two sets bring m to 56, and the two skipped
            // sets put the colour at 72.
            attribute(kAttrMorphColor, 4, morph, 8, m + 8 * ((format >> 6) & 1) + 8 * ((format >> 7) & 1));
        }
        // The program gets both blend weights: 0.25 is uploaded as 0.25 and 0.75.
        glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 13, args->morph_weight, 1.0f - args->morph_weight, 0.0f,
                                   0.0f);
    }
    if (args->instance_count > 0) set_shader_param(19, 1);
    ktgl_use_array_buffer(true);
}

// Position and normal, and the buffers when buffer-object mode is on.
AttributeSource begin_arrays(const SubmeshDrawArgs* args)
{
    const AttributeSource src = attribute_source(args);
    if (src.buffers) {
        // The buffers must be bound before the pointer calls below, because GL reads those
        // pointers as offsets into the array buffer bound at that moment.
        if (args->vertex_buffer) cache_bind_buffer(GL_ARRAY_BUFFER, args->vertex_buffer);
        if (args->index_buffer) cache_bind_buffer(GL_ELEMENT_ARRAY_BUFFER, uint32_t(args->index_buffer));
    }
    glVertexPointer(3, GL_FLOAT, src.step(), src.pointer(0, 0));
    glNormalPointer(GL_FLOAT, src.step(), src.pointer(1, 12));
    return src;
}

// Colour 0 at c (colour 1 is skipped); the offset after the colours.
uint32_t colour_arrays(const SubmeshDrawArgs* args, const AttributeSource& src, uint32_t c)
{
    const uint32_t format = format_of(args);
    if (format & 0x100u) {
        glColorPointer(4, GL_FLOAT, src.step(), src.pointer(8, c));
        glEnableClientState(GL_COLOR_ARRAY);
        c += 16;
    }
    // The second colour is not bound but takes up 16 bytes, so later offsets have to step over it.
    // With format 0x300 and c at 48 the result is 80.
    if (format & 0x200u) c += 16;
    return c;
}

// Counts format bits 4 to 7, one per coordinate set: 0x30 gives 2, which is 16 bytes of
// coordinates.
uint32_t texcoord_set_count(uint32_t format) { return ((format >> 4) & 1) + ((format >> 5) & 1) + ((format >> 6) & 1) + ((format >> 7) & 1); }

// The index source of a submesh: a byte offset into the bound element buffer, or its indices.
const void* index_source(const SubmeshDrawArgs* args)
{
    if (args->index_buffer) return at(args->submesh->index_offset);
    return rel_target<uint8_t>(args->submesh->indices);
}

// Undoes the colour, skinning and morph arrays.
void reset_colour_skin_morph(const SubmeshDrawArgs* args)
{
    const uint32_t format = format_of(args);
    if (format & 0x100u) {
        glDisableClientState(GL_COLOR_ARRAY);
        // GL leaves the current colour undefined after drawing with a colour array, so white is
        // set again for draws without one.
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (skinned(args)) {
        glDisableVertexAttribArray(kAttrWeights);
        glDisableVertexAttribArray(kAttrBoneIndices);
        set_shader_param(32, 0);
    }
    if (args->morph_vertex_buffer) {
        set_shader_param(22, 0);
        set_shader_param(23, 0);
        // Disables all the morph arrays without asking which the format enabled; disabling an
        // array that is already off has no effect.
        for (int32_t a : {kAttrMorphPosition, kAttrMorphNormal, kAttrMorphTangent, kAttrMorphTexcoord0,
                          kAttrMorphTexcoord1, kAttrMorphColor})
            glDisableVertexAttribArray(a);
    }
}

void unbind_buffers(const SubmeshDrawArgs* args)
{
    if (!get_draw_switch(0)) return;
    if (args->vertex_buffer) cache_bind_buffer(GL_ARRAY_BUFFER, 0);
    if (args->index_buffer) cache_bind_buffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The texture word of the first slot of a kind, -1 when there is none.
int32_t first_slot_of_kind(const MaterialRecord* material, uint32_t kind)
{
    // The result is the slot's index, 0 to 7, with which the caller reads the texture word and
    // sampler flags. Empty slots are not skipped, so the word found there can still be 0xFFFFFFFF.
    for (int32_t k = 0; k < 8; ++k)
        if (texture_slot_kind(material->slots[k]) == kind) return k;
    return -1;
}

}  // namespace

void draw_indices(const SubmeshDrawArgs* args)
{
    const SubmeshRecord* s = args->submesh;
    // The smallest and largest index matter only for 16-bit strips, where put_indices hands them
    // to GL as the range.
    put_indices(int32_t(s->primitive), int32_t(s->index_count), s->min_index, s->max_index, int32_t(s->index_format),
                index_source(args));
}

void set_geometry_state(const SubmeshDrawArgs* args)
{
    GpuEvent event("set_geometry_state");
    const uint32_t format = format_of(args);
    const AttributeSource src = begin_arrays(args);
    // Offsets accumulate in the order of the vertex layout: 24 bytes of position and normal, 16
    // for a tangent, 8 per coordinate set, 16 per colour. For format 0x14 the tangent is at 24,
    // the coordinates at 40 and the colours would start at 48. A change to one part shifts all
    // that follow.
    uint32_t b = 24;
    if (format & 4u) {
        attribute(kAttrTangent, 4, src, 2, 24);
        b = 40;
    }
    glMatrixMode(GL_TEXTURE);
    if (args->material) {
        uint32_t colour_unit = 0;
        for (int32_t j = 0; j < 8; ++j) {
            const MaterialTextureSlot& slot = args->material->slots[j];
            if (slot.texture == 0xFFFFFFFFu) continue;
            int32_t unit = -1;
            // Coordinates need only two units: kinds 2 and 3 reuse those of the first colour slot,
            // 6 and 7 those of the second. When several slots map to one unit, the last of them
            // sets both its coordinates and its matrix.
            switch (texture_slot_kind(slot)) {
            case 1:
                if (colour_unit < 2) unit = int32_t(colour_unit);
                ++colour_unit;
                break;
            case 2:
            case 3: unit = 0; break;
            case 6:
            case 7: unit = 1; break;
            default: break;
            }
            if (unit < 0) continue;
            // The submesh picks a coordinate set per slot. With a tangent present, set 1 starts at
            // byte 48.
            const uint32_t set = args->submesh->uv_selectors[j];
            texcoords(uint32_t(unit), src, b + 8 * set, set, slot.texture_matrix);
        }
    }
    glMatrixMode(GL_MODELVIEW);
    const uint32_t c = colour_arrays(args, src, b + 8 * texcoord_set_count(format));
    const uint32_t after = c + (skinned(args) ? 32 : 0);
    set_skin_morph_instances(args, src, c);
    if (format & 0x1000u) attribute(kAttrExtra, 4, src, 12, after);
}

void set_geometry_state_cheap(const SubmeshDrawArgs* args)
{
    GpuEvent event("set_geometry_state_cheap");
    const uint32_t format = format_of(args);
    const AttributeSource src = begin_arrays(args);
    // The tangent is not bound here, but its 16 bytes still lie between the normal and the
    // coordinates.
    const uint32_t b = (format & 4u) ? 40 : 24;
    glMatrixMode(GL_TEXTURE);
    // Only slot 0 gets coordinates, on unit 0, and put_submesh_cheap resets just that unit.
    if (args->material && args->material->slots[0].texture != 0xFFFFFFFFu) {
        const uint32_t set = args->submesh->uv_selectors[0];
        texcoords(0, src, b + 8 * set, set, args->material->slots[0].texture_matrix);
    }
    glMatrixMode(GL_MODELVIEW);
    set_skin_morph_instances(args, src, colour_arrays(args, src, b + 8 * texcoord_set_count(format)));
}

void reset_geometry_state(const SubmeshDrawArgs* args)
{
    GpuEvent event("reset_geometry_state");
    const uint32_t format = format_of(args);
    if (format & 4u) glDisableVertexAttribArray(kAttrTangent);
    reset_colour_skin_morph(args);
    if (format & 0x1000u) glDisableVertexAttribArray(kAttrExtra);
    if (args->instance_count != 0) set_shader_param(19, 0);
    unbind_buffers(args);
    glMatrixMode(GL_TEXTURE);
    // set_geometry_state hands coordinates to units 0 and 1 only, so two passes cover whatever it
    // enabled. The client and server units are switched together, as in texcoords.
    for (uint32_t unit = 0; unit < 2; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        cache_active_texture(unit);
        glLoadIdentity();
    }
    glMatrixMode(GL_MODELVIEW);
    cache_active_texture(0);
}

void put_indices(int32_t primitive, int32_t count, uint32_t minimum, uint32_t maximum, int32_t format,
                 const void* source)
{
    GpuEvent event("put_indices");
    {
        GpuEvent begin("begin_shader");
        ktgl_program_flush();
    }
    // The masks keep values beyond the tables from reading past them; a primitive of 9 would draw
    // as 1, lines.
    const uint32_t mode = kPrimitives[uint32_t(primitive) & 7];
    const uint32_t type = kIndexTypes[uint32_t(format) & 3];
    if (primitive == 5 && format == 1)
        glDrawRangeElements(GL_TRIANGLE_STRIP, minimum, maximum, count, GL_UNSIGNED_SHORT, source);
    else
        glDrawElements(mode, count, type, source);
    // Counter 5 adds up indices and counter 6 triangles: 30 indices count as 10 triangles in a
    // list and 28 in a strip. Restart indices are counted like the others, so the figure for
    // strips that contain them is an estimate.
    g_draw.counters[5] += count;
    if (primitive == 4) g_draw.counters[6] += count / 3;
    if (primitive == 5) g_draw.counters[6] += count - 2;
    GpuEvent end("end_shader");
    ktgl_program_post_draw();
}

void begin_object_draw()
{
    // Six units cover everything slot_unit can return, whose highest unit is 5.
    for (uint32_t unit = 0; unit < 6; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 0.0f);
    }
    glActiveTexture(GL_TEXTURE0);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_VERTEX_PROGRAM_TWO_SIDE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    // Index 0xFFFF ends one strip and starts the next, so a single draw can hold several strips
    // and no vertex may use that number.
    glPrimitiveRestartIndexNV(0xFFFF);
    glEnableClientState(GL_PRIMITIVE_RESTART_NV);
    clear_material_shader_params();
    // Has to come last: the calls above go straight to GL, and the capture is what brings the
    // cache in line with them.
    capture_gl_state_cache(get_gl_state_cache());
}

void end_object_draw()
{
    clear_material_shader_params();
    unbind_shader();
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    ktgl_use_array_buffer(false);
    // One and zero mean that the source simply replaces the destination.
    glBlendFunc(GL_ONE, GL_ZERO);
    glClientActiveTexture(GL_TEXTURE0);
}

void put_submesh(const SubmeshDrawArgs* args)
{
    // Returns before any state is touched, so a rejected submesh is not counted either.
    if (!draw_filter_accepts(args)) return;
    GpuEvent event("put_submesh");
    g_draw.args = args;
    if (get_draw_switch(1)) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (args->has_color) {
        // The scale and offset outlive the draw, which is why both are set back to neutral values
        // near the end under the same has_color test.
        set_shader_color_scale(args->color[0], args->color[1], args->color[2], args->color[3]);
        set_shader_color_offset(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // A draw callback brings its own geometry, so the arrays are neither set up here nor reset
    // below.
    if (!args->draw_callback) set_geometry_state(args);
    set_material_state(args);
    if (args->instance_count == 0) {
        if (args->draw_callback)
            args->draw_callback(args->draw_callback_data, args->material);
        else
            draw_indices(args);
    } else {
        // Each instance is a draw call of its own. The four rows of its matrix are passed as
        // constant values in generic attributes 12 to 15, so the indices are submitted anew for
        // every instance. A negative count draws nothing.
        for (int32_t i = 0; i < args->instance_count; ++i) {
            const float* m = args->instance_matrices[i].m;
            for (uint32_t row = 0; row < 4; ++row) glVertexAttrib4fv(12 + row, m + 4 * row);
            draw_indices(args);
        }
    }
    {
        GpuEvent reset("reset_material_state");
        if (const MaterialRecord* material = args->material) {
            // A draw with a material ends with culling on and two-sided mode off, whatever was in
            // force before it.
            if (!cache_cull_face_on()) cache_set_cull_face(true);
            cache_set_two_side(false);
            const uint32_t a = material->attribute_flags;
            // The same test set_material_state uses before it changes the blend function. The two
            // have to stay alike, or a blend would leak into later draws.
            if ((a & 3u) && !(a & 4u)) cache_blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        }
        clear_material_shader_params();
    }
    if (!args->draw_callback) reset_geometry_state(args);
    if (args->has_color) {
        set_shader_color_scale(1.0f, 1.0f, 1.0f, 1.0f);
        set_shader_color_offset(0.0f, 0.0f, 0.0f, 0.0f);
    }
    if (get_draw_switch(1)) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Counter 0 is for full draws, 1 for draws without material state and 2 for cheap ones.
    ++g_draw.counters[0];
    g_draw.args = nullptr;
}

void put_submesh_cheap(const SubmeshDrawArgs* args)
{
    const int32_t shader = material_shader_id(args->material);
    // Shaders 10 and 11 take the full path. The object shader is cleared for that time so that the
    // material's own shader is chosen, then put back. These draws go through the draw filter,
    // which the cheap path does not ask, and they count in counter 0.
    if (shader == 10 || shader == 11) {
        const int32_t saved = get_object_shader();
        set_object_shader_id(kShaderNone);
        put_submesh(args);
        set_object_shader_id(saved);
        return;
    }
    GpuEvent event("put_submesh_cheap");
    g_draw.args = args;
    set_geometry_state_cheap(args);
    set_material_state_cheap(args);
    // Format 0 stands for a submesh without indices; only the event is marked and nothing is
    // drawn.
    if (args->submesh->index_format != 0)
        draw_indices(args);
    else
        GpuEvent vertices("put_vertices");
    {
        GpuEvent reset("reset_geometry_state_cheap");
        // set_material_state_cheap binds its texture on unit 0 alone, so this is the one unit to
        // clear.
        cache_active_texture(0);
        cache_bind_texture_2d(0);
        if (!cache_cull_face_on()) cache_set_cull_face(true);
        clear_material_shader_params();
        // Undoes less than reset_geometry_state, as the cheap setup enables neither the tangent
        // nor the extra attribute.
        reset_colour_skin_morph(args);
        unbind_buffers(args);
        glMatrixMode(GL_TEXTURE);
        glClientActiveTexture(GL_TEXTURE0);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        cache_active_texture(0);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
    }
    ++g_draw.counters[2];
    g_draw.args = nullptr;
}

void put_submesh_no_material(const SubmeshDrawArgs* args)
{
    GpuEvent event("put_submesh_no_material");
    g_draw.args = args;
    const MaterialRecord* material = args->material;
    const uint32_t attributes = attribute_flags(args);
    const int32_t object_shader = get_object_shader();
    // Without an object shader none is bound here and no material parameters are set, so the draw
    // uses the shader the caller left in place.
    if (object_shader != kShaderNone) {
        if (material) set_material_shader_params(material);
        // Overrides the value just derived from the material, so it has to follow that call.
        if (!(attributes & 1u)) set_shader_param(37, 0);
        GpuEvent bind("bind_shader");
        bind_shader(object_shader);
    }
    set_geometry_state(args);
    const uint32_t flags = args->submesh->submesh_flags;
    const uint32_t offset_step = (flags >> 4) & 7;
    float factor = 0.0f;
    float units = 0.0f;
    // Needs submesh flag bit 1 and a step other than 0 in bits 4 to 6. Flags of 0x32 give step 3
    // and therefore 30 units. The factor stays as it was, and both old values are read back from
    // GL to be restored after the draw.
    const bool offset = (flags & 2u) && offset_step != 0;
    if (offset) {
        glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
        glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
        glPolygonOffset(factor, 10.0f * float(offset_step));
    }
    if ((attributes & 8u) && cache_cull_face_on()) cache_set_cull_face(false);
    uint32_t bound = 0;
    // A texture is bound only for materials with attribute bit 0 set.
    if (material && (attributes & 1u)) {
        int32_t slot = -1;
        uint32_t unit = 0;
        // Shader flag bit 6 selects a slot of kind 7 on unit 4, otherwise kind 1 on unit 0, the
        // units slot_unit assigns as well. If the kind 7 slot is missing or disabled there is no
        // fallback to kind 1.
        if (material->shader_flags & 0x40u) {
            slot = first_slot_of_kind(material, 7);
            if (slot >= 0 && (material->slots[slot].sampler_flags & (1u << 29))) slot = -1;
            unit = 4;
        } else {
            slot = first_slot_of_kind(material, 1);
        }
        const uint32_t word = slot >= 0 ? material->slots[slot].texture : 0xFFFFFFFFu;
        if (word != 0xFFFFFFFFu) {
            const int32_t name = resolve_texture_name(args, word);
            // An unresolved name becomes 0, so the unit is unbound and an earlier texture is not
            // sampled by mistake.
            bound = name < 0 ? 0 : uint32_t(name);
            cache_active_texture(unit);
            cache_bind_texture_2d(bound);
        }
    }
    if (args->submesh->index_format != 0)
        draw_indices(args);
    else
        GpuEvent vertices("put_vertices");
    if (bound) {
        // A name bound on unit 4 stays bound there.
        cache_active_texture(0);
        cache_bind_texture_2d(0);
    }
    if (offset) glPolygonOffset(factor, units);
    if (!cache_cull_face_on()) cache_set_cull_face(true);
    reset_geometry_state(args);
    if (object_shader != kShaderNone) clear_material_shader_params();
    ++g_draw.counters[1];
    g_draw.args = nullptr;
}

void put_submesh_vectors(const SubmeshDrawArgs* args, int32_t kind)
{
    // All four buffers must exist, although the first pair is only tested and the drawing reads
    // the second pair.
    if (!draw_filter_accepts(args) || !args->vertex_buffer_2 || !args->vertex_buffer || !args->index_buffer_2 ||
        !args->index_buffer)
        return;
    cache_bind_buffer(GL_ARRAY_BUFFER, args->vertex_buffer_2);
    cache_bind_buffer(GL_ELEMENT_ARRAY_BUFFER, uint32_t(args->index_buffer_2));
    // One vertex is a position and a normal of 12 bytes each, a tangent of 16, a side of 8, and 16
    // each for weights and bone indices, 80 in all. The stride stays the same for meshes without
    // skinning.
    constexpr int32_t kStride = 80;
    glVertexPointer(3, GL_FLOAT, kStride, at(0));
    glNormalPointer(GL_FLOAT, kStride, at(12));
    const AttributeSource src{true, args->mesh, kStride};
    attribute(kAttrTangent, 4, src, 2, 24);
    attribute(kAttrVectorSide, 2, src, 0, 40);
    // Looks at the format alone; unlike skinned, it does not ask for bone matrices.
    const bool skin = format_of(args) & 0xC00u;
    if (skin) {
        attribute(kAttrWeights, 4, src, 10, 48);
        attribute(kAttrBoneIndices, 4, src, 11, 64);
    }
    set_shader_param(31, kind);
    bind_shader(44);
    // The line data holds two 16-bit entries for each index of the submesh, so count and byte
    // offset both double: 30 indices at offset 100 are drawn as 60 at offset 200.
    glDrawElements(GL_LINES, int32_t(2 * args->submesh->index_count), GL_UNSIGNED_SHORT,
                   at(2 * args->submesh->index_offset));
    unbind_shader();
    glDisableVertexAttribArray(kAttrTangent);
    glDisableVertexAttribArray(kAttrVectorSide);
    if (skin) {
        glDisableVertexAttribArray(kAttrWeights);
        glDisableVertexAttribArray(kAttrBoneIndices);
    }
    cache_bind_buffer(GL_ARRAY_BUFFER, 0);
    cache_bind_buffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void set_mtx_pal(const prj::vecmath::Matrix4f* matrices, int32_t count)
{
    GpuEvent event("set_mtx_pal");
    // Too many matrices are refused as a whole, not cut to 64, and the palette set before stays in
    // use. A count of 0 or less, or a null array, returns without a message.
    if (count > kPaletteMax) {
        prj::print("set_mtx_pal(): Upper bounds of the number of matrices were exceeded.\n");
        return;
    }
    if (count <= 0 || !matrices) return;
    float rows[kPaletteMax * 12];
    // Only the first twelve floats of a matrix, three rows of four, are packed; the last four are
    // dropped. 20 matrices therefore become 60 rows.
    for (int32_t i = 0; i < count; ++i) std::memcpy(rows + 12 * i, matrices[i].m, sizeof(float) * 12);
    const KtglContext* gl = ktgl_get_context();
    qel::cgs_device_context* context = gl ? gl->device_context : nullptr;
    if (!context) return;
    qel::cgs_cb* cb = qel::cgs_device_context::cb_create_from_rows(context, 10, uint32_t(3 * count), rows);
    if (cb) qel::cgs_device_context::set_vs_cb(context, cb, 10);
}

// ---- debug shapes ----

namespace {

// A sphere of quads about the origin; nothing beyond 1024 quads or without slices or stacks.
void draw_solid_sphere(float radius, int32_t slices, int32_t stacks)
{
    // The product is formed in 64 bits so that large counts cannot overflow past the limit. 32 by
    // 32 is exactly 1024 and is still drawn; 33 by 32 is not.
    if (slices <= 0 || stacks <= 0 || int64_t(slices) * stacks > 1024) return;
    constexpr float kPi = 3.14159265f;
    auto vertex = [radius](float theta, float phi) {
        const float x = std::sin(theta) * std::cos(phi);
        const float y = std::cos(theta);
        const float z = std::sin(theta) * std::sin(phi);
        // The normal is the unit direction before the radius is applied. It has to be set first,
        // because glVertex3f emits the vertex with the current normal.
        glNormal3f(x, y, z);
        glVertex3f(radius * x, radius * y, radius * z);
    };
    glBegin(GL_QUADS);
    for (int32_t i = 0; i < stacks; ++i) {
        // theta runs from 0 to pi along the y axis. In the first and last stack two corners of
        // each quad coincide at the pole, so those quads are really triangles.
        const float t0 = kPi * float(i) / float(stacks);
        const float t1 = kPi * float(i + 1) / float(stacks);
        for (int32_t j = 0; j < slices; ++j) {
            const float p0 = 2.0f * kPi * float(j) / float(slices);
            const float p1 = 2.0f * kPi * float(j + 1) / float(slices);
            vertex(t0, p0);
            vertex(t1, p0);
            vertex(t1, p1);
            vertex(t0, p1);
        }
    }
    glEnd();
}

template <class T>
T param(const EtcObject* shape, int32_t at)
{
    T v;
    // The reading counterpart of put_param. T has to match the type stored at that byte offset, as
    // nothing records it.
    std::memcpy(&v, shape->params + at, sizeof(v));
    return v;
}

}  // namespace

void put_obj_etc_exec(const EtcObject* shape)
{
    GpuEvent event("put_obj_etc_exec");
    cache_active_texture(0);
    cache_set_texture_2d(false);
    float saved[5][4] = {};
    const uint32_t names[5] = {GL_DIFFUSE, GL_AMBIENT, GL_SPECULAR, GL_EMISSION, GL_SHININESS};
    // The current material is read back from GL so that it can be restored at the end. Shininess
    // is a single value and fills only the first float of its row.
    for (int32_t i = 0; i < 5; ++i) glGetMaterialfv(GL_FRONT, names[i], saved[i]);
    float c[4];
    argb_to_color4(c, shape->color);
    // The ambient colour is half the shape's colour, with its alpha kept.
    const float ambient[4] = {c[0] * 0.5f, c[1] * 0.5f, c[2] * 0.5f, c[3]};
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, c);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT, GL_EMISSION, black);
    glMaterialf(GL_FRONT, GL_SHININESS, 0.0f);
    if (shape->unlit) {
        if (cache_lighting_on()) cache_set_lighting(false);
        glColor3f(c[0], c[1], c[2]);
    } else {
        if (!cache_lighting_on()) cache_set_lighting(true);
        glColor3f(1.0f, 1.0f, 1.0f);
    }
    uint8_t fog = 0;
    glGetBooleanv(GL_FOG, &fog);
    // Fog is switched off only when GL and the cache both report it on, and the same flag decides
    // whether it comes back.
    const bool fog_was_on = fog && cache_fog_on();
    if (fog_was_on) cache_set_fog(false);
    glNormal3f(0.0f, 1.0f, 0.0f);
    if (shape->unlit) {
        // An unlit shape passes its colour as the offset with a scale of 0; a lit one passes it as
        // the scale. Both are set back to neutral values after the draw.
        set_shader_color_scale(0.0f, 0.0f, 0.0f, 0.0f);
        set_shader_color_offset(c[0], c[1], c[2], c[3]);
    } else {
        set_shader_color_scale(c[0], c[1], c[2], c[3]);
    }
    bind_shader(13);
    switch (shape->type) {
    case 0: {
        // The GL layer's cube draws nothing; culling is still turned off around it.
        const bool cull = cache_cull_face_on();
        if (cull) cache_set_cull_face(false);
        if (cull) cache_set_cull_face(true);
        break;
    }
    case 3:
        // A byte other than 0 at offset 12 suppresses the sphere.
        if (!param<uint8_t>(shape, 12))
            draw_solid_sphere(param<float>(shape, 0), param<int32_t>(shape, 4), param<int32_t>(shape, 8));
        break;
    case 8: {
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        const float grey[4] = {0.2f, 0.2f, 0.2f, 1.0f};
        const float light[4] = {0.8f, 0.8f, 0.8f, 1.0f};
        glMaterialfv(GL_FRONT, GL_DIFFUSE, red);
        glMaterialfv(GL_FRONT, GL_AMBIENT, grey);
        // Type 8 ignores the shape's colour for diffuse and ambient and draws a small red sphere
        // of fixed size, with 64 quads.
        draw_solid_sphere(0.1f, 8, 8);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, light);
        glMaterialfv(GL_FRONT, GL_AMBIENT, grey);
        break;
    }
    default:  // cones (types 5) are empty calls of the GL layer; the other types draw nothing
        break;
    }
    unbind_shader();
    clear_material_shader_params();
    set_shader_color_scale(1.0f, 1.0f, 1.0f, 1.0f);
    set_shader_color_offset(0.0f, 0.0f, 0.0f, 0.0f);
    if (fog_was_on) cache_set_fog(true);
    // Lighting is on when this returns, whatever it was on entry.
    if (!cache_lighting_on()) cache_set_lighting(true);
    glColor3f(1.0f, 1.0f, 1.0f);
    for (int32_t i = 0; i < 4; ++i) glMaterialfv(GL_FRONT, names[i], saved[i]);
    glMaterialf(GL_FRONT, GL_SHININESS, saved[4][0]);
}
